#pragma once

#include "core/surface.h"
#include "imaging/filter_registry.h"

#include <cstdint>

namespace tc {

// Box blur of an RGBA block of w by h in place: a window of 2r + 1 pixels, horizontally and then
// vertically, with r = min(radius, min(w, h) - 1) and edge pixels repeated; below radius 1
// nothing changes. Colour is averaged weighted by alpha, so transparent pixels lend no colour
// (no dark fringe round cut-outs); opaque pixels give plain box averages. Cost per pixel does
// not depend on the radius.
void stackBlur(uint8_t* data, int w, int h, int radius);
inline void stackBlur(PixelBlock& block, int radius)
{
    stackBlur(block.data.data(), block.width, block.height, radius);
}

// Kernels of the table's "blur", "motionblur" and "radialblur" rows.
bool boxBlurKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work);
bool motionBlurKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work);
bool radialBlurKernel(const FilterSettings& settings, const PixelBlock& src, OutputRows& dst, Work& work);
int boxBlurMargin(const FilterSettings& settings);
int motionBlurMargin(const FilterSettings& settings);
// Radial blur reaches up to a tenth of the way to the region's centre: the whole region.
int radialBlurMargin(const FilterSettings& settings);

// `sum` / `weight` rounded to nearest with ties to even, given inverse = 1.0 / weight: one
// multiplication instead of a division, with exact ties found in integers.
inline uint8_t weightedMean(uint64_t sum, uint64_t weight, double inverse)
{
    uint64_t q = uint64_t(double(sum) * inverse + 0.5);
    // Products of bytes keep the true quotient at least 1 / (2 weight) from any other half, far
    // beyond the multiplication's error: only exact halves need a second look.
    if (q > 0 && 2 * sum == (2 * q - 1) * weight) {
        if (q & 1)
            --q;
    } else if (2 * sum == (2 * q + 1) * weight && (q & 1)) {
        ++q;
    }
    return q > 255 ? 255 : uint8_t(q);
}

} // namespace tc
