#pragma once

#include "imaging/filter_registry.h"

namespace tc {

// Kernels of the "noise", "vignette" and "pixelate" rows.
PixelFn noiseKernel(const FilterSettings& settings, const PointSource& source);
PixelFn vignetteKernel(const FilterSettings& settings, const PointSource& source);
bool pixelateKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work);
int pixelateMargin(const FilterSettings& settings);

// A uniform number in [0, 1) for a seed and a counter: the same pixel draws the same number
// however the work is cut up, so a preview and its Apply agree.
double uniformAt(uint64_t seed, uint64_t counter);

} // namespace tc
