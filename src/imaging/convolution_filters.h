#pragma once

#include "imaging/filter_registry.h"

#include <cstdint>
#include <span>

namespace tc {

// Convolves R, G and B of an RGBA block of w by h in place with a square kernel (side the square
// root of its length, edge pixels repeated), each result mixed with the unchanged value by
// `amount` (0..1) and rounded half up; alpha is untouched.
void applyConvolution(uint8_t* data, int w, int h, std::span<const double> kernel, double amount);

// Kernels of the table's "sharpen", "emboss" and "edge" rows.
bool sharpenKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work);
bool embossKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work);
bool edgeKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work);
int convolutionMargin(const FilterSettings& settings);

} // namespace tc
