#include "imaging/pixel_math.h"
#include "imaging/tone_adjustments.h"
#include "imaging_support.h"

#include <gtest/gtest.h>

#include <set>

namespace tc {
namespace {

using test::Rgba;

// One pixel in, one pixel out, with the numbers worked by hand from the formulas.
struct PixelCase {
    const char* type;
    Params values;
    Rgba in, out;
};

std::ostream& operator<<(std::ostream& os, const PixelCase& c)
{
    return os << c.type << " (" << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3] << ")";
}

class PerPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PerPixel, GivesTheWorkedValue)
{
    const PixelCase& c = GetParam();
    EXPECT_EQ(test::filteredPixel(c.type, c.values, c.in), c.out);
}

INSTANTIATE_TEST_SUITE_P(Adjustments, PerPixel, ::testing::Values(
    // Posterize: 4 levels, half up: 42 -> 0, 43 -> 85, 128 -> 170, 213 -> 255.
    PixelCase{"posterize", {}, {42, 43, 213, 255}, {0, 85, 255, 255}},
    PixelCase{"posterize", {}, {128, 0, 255, 255}, {170, 0, 255, 255}},
    // Threshold: a luminance of exactly 128 is black; just above it white.
    PixelCase{"threshold", {}, {128, 128, 128, 255}, {0, 0, 0, 255}},
    PixelCase{"threshold", {}, {129, 128, 128, 255}, {255, 255, 255, 255}},
    // Brightness / Contrast scales about 0: (v + 51) * 1.5 half up.
    PixelCase{"brightness", {{"brightness", 20}, {"contrast", 50}}, {100, 0, 255, 255}, {227, 77, 255, 255}},
    PixelCase{"brightness", {{"contrast", -100}}, {200, 100, 50, 255}, {0, 0, 0, 255}},
    PixelCase{"brightness", {{"brightness", 100}}, {0, 100, 50, 255}, {255, 255, 255, 255}},
    PixelCase{"invert", {}, {10, 20, 30, 255}, {245, 235, 225, 255}},
    PixelCase{"grayscale", {}, {10, 20, 30, 255}, {18, 18, 18, 255}},
    PixelCase{"sepia", {}, {100, 100, 100, 255}, {135, 120, 94, 255}},
    PixelCase{"colorbalance", {{"cyanred", 50}, {"maggreen", -100}, {"yelblue", 10}}, {100, 100, 100, 255}, {228, 0, 126, 255}},
    PixelCase{"channelmixer", {{"redred", 50}, {"greenred", 50}}, {100, 200, 50, 255}, {150, 200, 50, 255}},
    PixelCase{"channelmixer", {{"redgreen", -100}, {"greengreen", 200}}, {100, 100, 50, 255}, {100, 100, 50, 255}},
    // Hue / Saturation adds: red turned by 120 degrees is green; saturation -100 leaves the lightness.
    PixelCase{"huesat", {{"hue", 120}}, {255, 0, 0, 255}, {0, 255, 0, 255}},
    PixelCase{"huesat", {{"hue", -120}}, {255, 0, 0, 255}, {0, 0, 255, 255}},
    PixelCase{"huesat", {{"saturation", -100}}, {255, 0, 0, 255}, {128, 128, 128, 255}},
    PixelCase{"huesat", {{"lightness", 100}}, {10, 80, 200, 255}, {255, 255, 255, 255}},
    // Selective colour: red of saturation 1 loses all of its red to Cyan 100; saturation 0.2
    // loses 51; greys and saturation 0.1 or less never change; other bands are left.
    PixelCase{"selectivecolor", {{"cyan", 100}}, {255, 0, 0, 255}, {0, 0, 0, 255}},
    PixelCase{"selectivecolor", {{"cyan", 100}}, {150, 100, 100, 255}, {99, 100, 100, 255}},
    PixelCase{"selectivecolor", {{"cyan", 100}, {"magenta", 100}}, {120, 100, 100, 255}, {120, 100, 100, 255}},
    PixelCase{"selectivecolor", {{"cyan", 100}}, {128, 128, 128, 255}, {128, 128, 128, 255}},
    PixelCase{"selectivecolor", {{"target", 4}, {"yellow", -100}}, {0, 0, 200, 255}, {0, 0, 255, 255}},
    PixelCase{"selectivecolor", {{"target", 1}, {"cyan", 100}}, {255, 0, 0, 255}, {255, 0, 0, 255}},
    // Levels: midtone 2 maps 64 to 127.75, half up 128; input black = white is a hard step;
    // output black above output white inverts.
    PixelCase{"levels", {{"midtone", 2}}, {64, 0, 255, 255}, {128, 0, 255, 255}},
    PixelCase{"levels", {{"inputblack", 20}, {"inputwhite", 20}}, {20, 21, 0, 255}, {0, 255, 0, 255}},
    PixelCase{"levels", {{"outputblack", 255}, {"outputwhite", 0}}, {0, 255, 100, 255}, {255, 0, 155, 255}},
    PixelCase{"photoFilter", {}, {100, 100, 100, 255}, {120, 107, 75, 255}},
    PixelCase{"photoFilter", {}, {255, 255, 255, 255}, {255, 255, 207, 255}},
    PixelCase{"photoFilterCool", {}, {100, 100, 100, 255}, {80, 103, 130, 255}},
    PixelCase{"HDRTone", {}, {128, 128, 128, 255}, {141, 141, 141, 255}},
    PixelCase{"HDRTone", {}, {100, 150, 200, 255}, {101, 171, 251, 255}},
    PixelCase{"HDRTone", {}, {30, 60, 90, 255}, {42, 84, 119, 255}},
    // Gradient map, Normal: dark below mid luminance, light above; opacity mixes.
    PixelCase{"gradientmap", {{"dark", 0x000000}, {"mid", 0x444444}, {"light", 0xffffff}}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    PixelCase{"gradientmap", {{"dark", 0x000000}, {"mid", 0x444444}, {"light", 0xffffff}}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    PixelCase{"gradientmap", {{"dark", 0x000000}, {"mid", 0x444444}, {"light", 0xffffff}, {"opacity", 50}}, {255, 255, 255, 255},
              {255, 255, 255, 255}},
    PixelCase{"gradientmap", {{"dark", 0xff0000}, {"mid", 0xff0000}, {"light", 0xff0000}, {"opacity", 50}}, {0, 0, 255, 255},
              {128, 0, 128, 255}},
    // Multiply: white takes the mapped colour, a red pixel keeps only the mapped red.
    PixelCase{"gradientmap", {{"dark", 0x808080}, {"mid", 0x808080}, {"light", 0x808080}, {"blend", 1}}, {255, 0, 0, 255},
              {128, 0, 0, 255}}));

TEST(Adjustments, PosterizeGivesOnlyFourLevelsAndNoneChangesAlpha)
{
    std::vector<test::Rgba> ramp, translucent;
    for (int v = 0; v < 256; ++v) {
        ramp.push_back({v, 255 - v, v, 255});
        translucent.push_back({v, 255 - v, v, v});
    }
    std::set<int> levels;
    for (const test::Rgba& p : test::pixelsOf(test::filtered("posterize", Params{}, test::surfaceOf(256, 1, ramp))))
        levels.insert(p[0]);
    EXPECT_EQ(levels, (std::set<int>{0, 85, 170, 255}));
    // Every per-pixel row keeps every pixel's alpha.
    const Surface source = test::surfaceOf(256, 1, translucent);
    for (const FilterInfo& f : filterTable()) {
        if (!f.point || f.type == "autoenhance")
            continue;
        const auto out = test::pixelsOf(test::filtered(f.type, defaultSettings(f), source));
        for (int v = 1; v < 256; v += 17)
            EXPECT_EQ(out[v][3], v) << f.type;
    }
}

TEST(Adjustments, HslHelpersRoundTripAndFollowTheStandardForm)
{
    const Hsl orange = rgbToHsl(255, 128, 0);
    EXPECT_NEAR(orange.h, 30.117647 / 360, 1e-6);
    EXPECT_DOUBLE_EQ(orange.s, 1);
    EXPECT_DOUBLE_EQ(orange.l, 0.5);
    const Hsl grey = rgbToHsl(77, 77, 77);
    EXPECT_EQ(grey.h, 0);
    EXPECT_EQ(grey.s, 0);
    for (const auto& c : {std::array{12, 200, 99}, std::array{255, 255, 0}, std::array{1, 2, 3}, std::array{250, 10, 128}}) {
        const Hsl h = rgbToHsl(c[0], c[1], c[2]);
        const auto back = hslToRgb(h.h, h.s, h.l);
        EXPECT_EQ((std::array<int, 3>{back[0], back[1], back[2]}), c);
    }
    EXPECT_EQ(clamp(127.5), 128);
    EXPECT_EQ(clamp(-0.5), 0);
    EXPECT_EQ(storeByte(126.5), 126);
    EXPECT_EQ(storeByte(127.5), 128);
}

TEST(Curves, TablesEaseBetweenPointsAndHoldFlatBeyondTheEnds)
{
    const ByteTable identity = buildCurveLut({{0, 0}, {255, 255}});
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(identity[i], i);
    // Moving the white point to (255, 128) halves the highlights smoothly.
    EXPECT_EQ(buildCurveLut({{0, 0}, {255, 128}})[128], 64);
    EXPECT_EQ(buildCurveLut({{0, 0}, {255, 128}})[255], 128);
    EXPECT_EQ(buildCurveLut({{0, 0}, {255, 128}})[8], 0) << "flat at the point";
    // Points come in any order; an inner point is met flat.
    const ByteTable s = buildCurveLut({{255, 255}, {64, 128}, {0, 0}});
    EXPECT_EQ(s[32], 64);
    EXPECT_EQ(s[64], 128);
    EXPECT_EQ(s[160], 192);
    // The black point dragged to (100, 0): everything below stays black instead of turning white.
    const ByteTable lifted = buildCurveLut({{100, 0}, {255, 255}});
    EXPECT_EQ(lifted[0], 0);
    EXPECT_EQ(lifted[99], 0);
    const ByteTable lowered = buildCurveLut({{0, 0}, {200, 100}});
    EXPECT_EQ(lowered[230], 100);

    // The composite curve first, then the channel's own; untouched curves change nothing.
    FilterSettings settings = defaultSettings(*findFilter("curves"));
    settings.curves[0] = {{0, 0}, {255, 128}};
    EXPECT_EQ(test::pixelsOf(test::filtered("curves", settings, test::surfaceOf(1, 1, {{128, 255, 0, 255}})))[0],
              (test::Rgba{64, 128, 0, 255}));
    settings.curves[0] = {{0, 0}, {255, 128}};
    settings.curves[1] = {{0, 255}, {255, 0}};
    const auto out = test::pixelsOf(test::filtered("curves", settings, test::surfaceOf(1, 1, {{255, 255, 128, 255}})));
    EXPECT_EQ(out[0], (test::Rgba{127, 128, 64, 255}));
}

TEST(Curves, EditingGrabsAddsMovesAndRemovesOnlyInnerPoints)
{
    CurvesEditor e;
    EXPECT_EQ(CurvesEditor::toCurve(128, 128, 256, 256), (CurvePoint{128, 127}));
    EXPECT_EQ(CurvesEditor::toCurve(-5, 300, 256, 256), (CurvePoint{0, 0}));
    // Within 12 units of (0, 0): grabs it rather than adding.
    e.press({8, 8});
    EXPECT_EQ(e.dragging(), 0);
    e.move({20, 0});
    e.release();
    EXPECT_EQ(e.points().front(), (CurvePoint{20, 0}));
    e.press({128, 200});
    EXPECT_EQ(e.points().size(), 3u);
    e.release();
    // Outermost points are never removed, an inner one is.
    EXPECT_FALSE(e.removeAt({20, 0}));
    EXPECT_FALSE(e.removeAt({255, 255}));
    EXPECT_TRUE(e.removeAt({130, 195}));
    EXPECT_EQ(e.points().size(), 2u);
    // Channels keep their own lists.
    e.setChannel(CurveChannel::G);
    e.press({100, 50});
    EXPECT_EQ(e.curves()[2].size(), 3u);
    EXPECT_EQ(e.curves()[0].size(), 2u);
    e.reset();
    EXPECT_EQ(e.curves()[2].size(), 2u);
    EXPECT_EQ(e.channel(), CurveChannel::Rgb);
}

TEST(Levels, HistogramCountsRoundedLuminanceWithTransparentAsBlack)
{
    const Surface s = test::surfaceOf(4, 1, {{255, 255, 255, 255}, {0, 0, 0, 0}, {100, 100, 100, 255}, {128, 128, 128, 128}});
    const auto bins = luminanceHistogram(s, s.rect());
    EXPECT_EQ(bins[255], 1u);
    EXPECT_EQ(bins[0], 1u);
    EXPECT_EQ(bins[100], 1u);
    EXPECT_EQ(bins[128], 1u);
}

TEST(AutoEnhance, StretchesEachChannelAndLeavesNearlyTransparentPixels)
{
    // Channels already span 0..255 and the mean luminance is near 128: the stretch changes
    // nothing, only the saturation lift moves coloured pixels; greys stay.
    const Surface s = test::surfaceOf(4, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}, {200, 100, 100, 255}, {50, 60, 70, 5}});
    const auto out = test::pixelsOf(test::filtered("autoenhance", Params{}, s));
    EXPECT_EQ(out[0], (test::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(out[1], (test::Rgba{255, 255, 255, 255}));
    EXPECT_GT(out[2][0], 200);
    EXPECT_LT(out[2][1], 100);
    EXPECT_EQ(out[3], test::pixelsOf(s)[3]);
}

} // namespace
} // namespace tc
