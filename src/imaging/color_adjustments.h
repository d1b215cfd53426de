#pragma once

#include "imaging/filter_registry.h"

namespace tc {

// Per-pixel kernels of the colour rows: hue and saturation, colour balance, channel mixer,
// selective colour, grayscale and sepia. Alpha is untouched.
PixelFn hueSaturationKernel(const FilterSettings& settings, const PointSource& source);
PixelFn colorBalanceKernel(const FilterSettings& settings, const PointSource& source);
PixelFn channelMixerKernel(const FilterSettings& settings, const PointSource& source);
PixelFn selectiveColorKernel(const FilterSettings& settings, const PointSource& source);
PixelFn grayscaleKernel(const FilterSettings& settings, const PointSource& source);
PixelFn sepiaKernel(const FilterSettings& settings, const PointSource& source);

// The selective-colour targets, in the order of the dialog's choice.
inline constexpr ChoiceOption kSelectiveColorTargets[] = {
    {"reds", "Reds"}, {"yellows", "Yellows"}, {"greens", "Greens"},
    {"cyans", "Cyans"}, {"blues", "Blues"}, {"magentas", "Magentas"},
};

} // namespace tc
