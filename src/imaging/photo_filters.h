#pragma once

#include "imaging/filter_registry.h"

namespace tc {

// Kernels of the whole-surface photo rows: warming and cooling filters, HDR toning and the
// chromatic-aberration fix.
PixelFn warmingKernel(const FilterSettings& settings, const PointSource& source);
PixelFn coolingKernel(const FilterSettings& settings, const PointSource& source);
PixelFn hdrToningKernel(const FilterSettings& settings, const PointSource& source);
bool chromaticAberrationKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work);
int chromaticAberrationMargin(const FilterSettings& settings);

} // namespace tc
