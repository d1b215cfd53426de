/*
 * Test helpers that convert between lists of integer RGBA quadruples and Surface objects through a
 * PixelBlock of four bytes per pixel, and run one registered filter over a whole surface. The
 * Params overloads start from the filter's default settings and override only the given keys.
 * filteredPixel chains all of these through a one by one surface.
 */
#include "imaging_support.h"

#include "imaging/filter_engine.h"

#include <gtest/gtest.h>

namespace tc::test {

Surface surfaceOf(int w, int h, const std::vector<Rgba>& pixels)
{
    PixelBlock block(w, h);
    // Pixels past w*h are ignored, and missing ones keep whatever PixelBlock starts with. Values
    // are narrowed to uint8_t, so 256 wraps to 0.
    for (size_t i = 0; i < pixels.size() && i < size_t(w) * h; ++i)
        for (int c = 0; c < 4; ++c)
            block.data[i * 4 + c] = uint8_t(pixels[i][c]);
    Surface s(w, h);
    s.writePixels(block, 0, 0);
    return s;
}

std::vector<Rgba> pixelsOf(const Surface& s)
{
    const PixelBlock block = s.readPixels();
    std::vector<Rgba> out;
    for (size_t i = 0; i < block.data.size(); i += 4)
        out.push_back({block.data[i], block.data[i + 1], block.data[i + 2], block.data[i + 3]});
    return out;
}

Surface filtered(std::string_view type, const FilterSettings& settings, const Surface& source)
{
    FilterRun run;
    run.info = findFilter(type);
    EXPECT_NE(run.info, nullptr) << type;
    run.settings = settings;
    run.source = source;
    run.region = source.rect();
    Work work;
    FilterOutcome out = runFilter(run, work);
    // Any outcome other than Changed returns the source itself, so a filter that leaves the pixels
    // alone gives back the input.
    return out.kind == FilterOutcome::Kind::Changed ? out.pixels : source;
}

Surface filtered(std::string_view type, const Params& values, const Surface& source)
{
    FilterSettings s = defaultSettings(*findFilter(type));
    for (const auto& [k, v] : values)
        s.values[k] = v;
    return filtered(type, s, source);
}

Rgba filteredPixel(std::string_view type, const Params& values, Rgba pixel)
{
    return pixelsOf(filtered(type, values, surfaceOf(1, 1, {pixel})))[0];
}

} // namespace tc::test
