#pragma once

#include "imaging/filter_registry.h"

namespace tc {

// Stretches each channel to its own range, moves the mean luminance towards mid-grey and lifts
// saturation, over the pixels with alpha of at least 10. Nothing to change when there are none.
PixelFn autoEnhanceKernel(const FilterSettings& settings, const PointSource& source);

} // namespace tc
