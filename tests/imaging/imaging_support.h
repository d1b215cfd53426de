#pragma once

#include "core/surface.h"
#include "imaging/filter_registry.h"

#include <array>
#include <string_view>
#include <vector>

namespace tc::test {

using Rgba = std::array<int, 4>;

// A w by h surface of the given unpremultiplied pixels, row by row.
Surface surfaceOf(int w, int h, const std::vector<Rgba>& pixels);
// Every pixel of a surface, unpremultiplied, row by row.
std::vector<Rgba> pixelsOf(const Surface& s);
// The whole surface through a filter of the table with these settings.
Surface filtered(std::string_view type, const FilterSettings& settings, const Surface& source);
Surface filtered(std::string_view type, const Params& values, const Surface& source);
// One pixel through a per-pixel filter.
Rgba filteredPixel(std::string_view type, const Params& values, Rgba pixel);

} // namespace tc::test
