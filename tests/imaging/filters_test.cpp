/*
 * Checks the pixel filters against hand-worked numbers and, for the box blur, against
 * referenceBoxBlur on random opaque pixels. test::surfaceOf builds a surface from Rgba values,
 * test::filtered runs a filter by type with parameters or settings, and test::pixelsOf reads the
 * result back in row order. stackBlur and applyConvolution are also called directly on PixelBlock
 * data. The cases cover alpha weighting, edge repetition, radius limits, the reach of motion and
 * radial blurs, kernel sums, block copies, vignette falloff, chromatic aberration's red and blue
 * shifts, and seeded noise.
 */
#include "imaging/blur_filters.h"
#include "imaging/convolution_filters.h"
#include "imaging/pixel_math.h"
#include "imaging_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tc {
namespace {

using test::Rgba;

// The box blur as written out for opaque pixels: each pass averages the 2r + 1 window around a
// pixel directly (edges repeated) and stores the mean rounded to even, the vertical pass reading
// what the horizontal one stored.
std::vector<Rgba> referenceBoxBlur(const std::vector<Rgba>& in, int w, int h, int radius)
{
    // The radius is cut to the shorter side minus 1, so on 23 by 17 a radius of 40 becomes 16 and
    // the window 33 pixels.
    const int r = std::min(radius, std::min(w, h) - 1), n = 2 * r + 1;
    auto pass = [&](const std::vector<Rgba>& src, bool across) {
        std::vector<Rgba> out(src.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        // The horizontal pass clamps x and the vertical pass clamps y, repeating
                        // edge pixels past each border.
                        const int sx = across ? std::clamp(x + k, 0, w - 1) : x, sy = across ? y : std::clamp(y + k, 0, h - 1);
                        sum += src[size_t(sy) * w + sx][c];
                    }
                    // n is odd, so an integer sum over n never sits exactly half way and rounding
                    // never meets a tie.
                    out[size_t(y) * w + x][c] = int(std::nearbyint(double(sum) / n));
                }
        return out;
    };
    return pass(pass(in, true), false);
}

std::vector<Rgba> randomOpaque(int count, unsigned seed)
{
    // A fixed seed gives the same pixels on every run; alpha is always 255.
    std::mt19937 gen(seed);
    std::vector<Rgba> out;
    for (int i = 0; i < count; ++i)
        out.push_back({int(gen() % 256), int(gen() % 256), int(gen() % 256), 255});
    return out;
}

TEST(BoxBlur, OpaquePixelsGiveThePlainWindowMeansForEveryRadius)
{
    const int w = 23, h = 17;
    const auto in = randomOpaque(w * h, 7);
    const Surface source = test::surfaceOf(w, h, in);
    for (int radius : {1, 2, 5, 16, 40}) // 16 and 40 are cut to the shorter side minus 1
        EXPECT_EQ(test::pixelsOf(test::filtered("blur", {{"radius", radius}}, source)), referenceBoxBlur(in, w, h, radius))
            << radius;
}

TEST(BoxBlur, WeightsColourByAlphaSoCutOutsGetNoDarkFringe)
{
    // Opaque red beside transparent black: the edge fades in alpha but stays pure red.
    const Surface s = test::surfaceOf(4, 2, {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0},
                                             {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // Radius 1: out[1] averages alphas 255, 255, 0 to 170 and out[2] 255, 0, 0 to 85, their
    // alpha-weighted colour staying red; out[3] sees only transparent pixels, its own repeated
    // past the edge.
    const auto out = test::pixelsOf(test::filtered("blur", {{"radius", 1}}, s));
    EXPECT_EQ(out[1], (Rgba{255, 0, 0, 170}));
    EXPECT_EQ(out[2], (Rgba{255, 0, 0, 85}));
    EXPECT_EQ(out[3], (Rgba{0, 0, 0, 0}));
    // Half-transparent blue between opaque whites: colour weighted 255 : 128 : 255.
    PixelBlock block(3, 3);
    for (int y = 0; y < 3; ++y) {
        // Every row is the same: white, blue at alpha 128, white.
        const uint8_t px[] = {255, 255, 255, 255, 0, 0, 255, 128, 255, 255, 255, 255};
        std::copy(std::begin(px), std::end(px), block.at(0, y));
    }
    stackBlur(block, 1);
    EXPECT_EQ(block.at(1, 1)[0], 204); // 255 * 255 * 2 / (255 * 2 + 128) = 203.8
    // Blue is 255 in all three pixels, so weighting leaves it at 255.
    EXPECT_EQ(block.at(1, 1)[2], 255);
    EXPECT_EQ(block.at(1, 1)[3], 213); // (255 + 128 + 255) / 3
}

TEST(BoxBlur, NarrowRegionsAndRadiusZeroAreLeftAlone)
{
    const auto in = randomOpaque(9, 3);
    const Surface column = test::surfaceOf(1, 9, in);
    // A 1-pixel-wide column cuts the radius to 0, so radius 10 changes nothing.
    EXPECT_EQ(test::pixelsOf(test::filtered("blur", {{"radius", 10}}, column)), in);
    PixelBlock block(3, 3);
    for (size_t i = 0; i < block.data.size(); ++i)
        block.data[i] = uint8_t(i * 7);
    const PixelBlock before = block;
    // Radius 0 leaves every byte as it was.
    stackBlur(block, 0);
    EXPECT_EQ(block.data, before.data);
}

TEST(MotionBlur, TrailsBackwardsAlongTheAngleOnly)
{
    // One white pixel in a black row: at 0 degrees its trail runs to the right of it (each pixel
    // averages itself and the pixels to its left), at 90 degrees downwards.
    std::vector<Rgba> row(9, {0, 0, 0, 255});
    row[3] = {255, 255, 255, 255};
    // At distance 3 each pixel averages itself and the two to its left, so x = 3, 4 and 5 each
    // hold 255 / 3 = 85 and x = 6 is past the trail.
    const auto across = test::pixelsOf(test::filtered("motionblur", {{"distance", 3}, {"angle", 0}}, test::surfaceOf(9, 1, row)));
    EXPECT_EQ(across[2][0], 0);
    for (int x : {3, 4, 5})
        EXPECT_EQ(across[x][0], 85) << x;
    EXPECT_EQ(across[6][0], 0);
    const auto down = test::pixelsOf(test::filtered("motionblur", {{"distance", 3}, {"angle", 90}}, test::surfaceOf(1, 9, row)));
    EXPECT_EQ(down[2][0], 0);
    EXPECT_EQ(down[5][0], 85);
    EXPECT_EQ(down[6][0], 0);
    // 180 degrees runs the other way; edge pixels repeat.
    const auto back = test::pixelsOf(test::filtered("motionblur", {{"distance", 3}, {"angle", 180}}, test::surfaceOf(9, 1, row)));
    EXPECT_EQ(back[1][0], 85);
    EXPECT_EQ(back[4][0], 0);
    std::vector<Rgba> edge(4, {0, 0, 0, 255});
    edge[0] = {255, 255, 255, 255};
    // With the default angle the window runs left as at 0 degrees: x = 1 averages its own 0 and x
    // = 0 twice, the second copy repeated past the edge, giving 510 / 3 = 170.
    EXPECT_EQ(test::pixelsOf(test::filtered("motionblur", {{"distance", 3}}, test::surfaceOf(4, 1, edge)))[1][0], 170);
}

TEST(RadialBlur, KeepsAlphaAndTheCentreAndBlursTowardsTheOutside)
{
    const int w = 41, h = 41;
    auto in = randomOpaque(w * h, 11);
    for (auto& p : in)
        p[3] = 200;
    const auto out = test::pixelsOf(test::filtered("radialblur", {{"amount", 30}}, test::surfaceOf(w, h, in)));
    // (20, 20) is the centre of the 41 by 41 surface; more than half of the other pixels must
    // change while each keeps alpha 200.
    const size_t centre = size_t(20) * w + 20;
    EXPECT_EQ(out[centre], in[centre]); // a single step at the centre samples only itself
    int changed = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out[i][3], 200);
        changed += out[i] != in[i];
    }
    EXPECT_GT(changed, w * h / 2);
}

TEST(Convolution, KernelsKeepFlatAreasAndRepeatEdges)
{
    const Surface flat = test::surfaceOf(5, 4, std::vector<Rgba>(20, {90, 120, 200, 255}));
    // Sharpen's weights sum to 1 and emboss's to 1: a flat area stays; find edges sums to 0: black.
    for (const char* type : {"sharpen", "emboss"})
        EXPECT_EQ(test::pixelsOf(test::filtered(type, Params{}, flat)), test::pixelsOf(flat)) << type;
    for (const Rgba& p : test::pixelsOf(test::filtered("edge", Params{}, flat)))
        EXPECT_EQ(p, (Rgba{0, 0, 0, 255}));
    // A bright dot: sharpen at 100 % gives 5 v - 4 neighbours, mixed half at 50 %.
    std::vector<Rgba> dot(9, {100, 100, 100, 255});
    dot[4] = {120, 100, 100, 255};
    const Surface s = test::surfaceOf(3, 3, dot);
    const auto full = test::pixelsOf(test::filtered("sharpen", {{"amount", 100}}, s));
    // At 100 % the centre is 5 * 120 - 4 * 100 = 200 and the top middle 5 * 100 - (100 + 100 + 100
    // + 120) = 80, its missing upper neighbour repeated from itself; at 50 % the centre is half
    // way from 120 to 200, 160.
    EXPECT_EQ(full[4], (Rgba{200, 100, 100, 255}));
    EXPECT_EQ(full[1], (Rgba{80, 100, 100, 255}));
    EXPECT_EQ(test::pixelsOf(test::filtered("sharpen", {{"amount", 50}}, s))[4], (Rgba{160, 100, 100, 255}));

    // The helper other features call, in place.
    PixelBlock block(3, 1);
    const uint8_t px[] = {10, 0, 0, 255, 20, 0, 0, 9, 40, 0, 0, 255};
    std::copy(std::begin(px), std::end(px), block.data.begin());
    // Twice the pixel minus its left neighbour: x = 0 repeats itself, 2 * 10 - 10 = 10, and x = 1
    // gives 2 * 20 - 10 = 30, its alpha of 9 kept.
    const double kernel[] = {0, 0, 0, -1, 2, 0, 0, 0, 0};
    applyConvolution(block.data.data(), 3, 1, kernel, 1);
    EXPECT_EQ(block.at(0, 0)[0], 10);
    EXPECT_EQ(block.at(1, 0)[0], 30);
    EXPECT_EQ(block.at(1, 0)[3], 9);
}

TEST(Pixelate, CopiesEachBlocksTopLeftColourAndCutsEdgeBlocksShort)
{
    std::vector<Rgba> in;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            in.push_back({x, y, 7, 255});
    // With default settings blocks are 8 pixels, so each pixel takes the colour at (x - x % 8, y -
    // y % 8); edge blocks cover only x = 16 to 19 and y = 8 to 9.
    const auto out = test::pixelsOf(test::filtered("pixelate", Params{}, test::surfaceOf(20, 10, in)));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const Rgba expected{x - x % 8, y - y % 8, 7, 255};
            ASSERT_EQ(out[size_t(y) * 20 + x], expected) << x << "," << y;
        }
    // Each pixel keeps its own alpha.
    EXPECT_EQ(test::pixelsOf(test::filtered("pixelate", Params{}, test::surfaceOf(2, 1, {{9, 9, 9, 255}, {1, 1, 1, 0}})))[1][3], 0);
}

TEST(Vignette, DarkensOutsideTheSizeAndNothingAtSize100OrAmount0)
{
    const Surface grey = test::surfaceOf(10, 10, std::vector<Rgba>(100, {200, 200, 200, 255}));
    const auto out = test::pixelsOf(test::filtered("vignette", Params{}, grey));
    EXPECT_EQ(out[0][0], 100);  // corner: e = 1, v = 1 - 1 * 0.5
    EXPECT_EQ(out[99][0], 165); // (9, 9): e = 0.8
    EXPECT_EQ(out[55][0], 200); // near the centre
    // Size 100 or amount 0 leaves every pixel as it was.
    EXPECT_EQ(test::pixelsOf(test::filtered("vignette", {{"size", 100}}, grey)), test::pixelsOf(grey));
    EXPECT_EQ(test::pixelsOf(test::filtered("vignette", {{"amount", 0}}, grey)), test::pixelsOf(grey));
}

TEST(ChromaticAberration, ShiftsRedAndBlueApartAwayFromTheCentre)
{
    const int w = 41, h = 21;
    const auto in = randomOpaque(w * h, 5);
    const auto out = test::pixelsOf(test::filtered("chromaticAberration", Params{}, test::surfaceOf(w, h, in)));
    // Distance is measured from (20.5, 10.5) and divided by the centre-to-corner distance, so it
    // runs from 0 to 1.
    const double cx = w / 2.0, cy = h / 2.0, corner = std::hypot(cx, cy);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - cx, y - cy) / corner;
            // At (0, 0) r is 1, so the shift is 2: red comes from x = max(0, -2) = 0 and blue from
            // x = 2.
            const int shift = r < 0.25 ? 0 : r < 0.75 ? 1 : 2;
            const Rgba& o = out[size_t(y) * w + x];
            ASSERT_EQ(o[0], in[size_t(y) * w + std::max(0, x - shift)][0]) << x << "," << y;
            ASSERT_EQ(o[1], in[size_t(y) * w + x][1]);
            ASSERT_EQ(o[2], in[size_t(y) * w + std::min(w - 1, x + shift)][2]);
        }
}

TEST(Noise, IsTheSameForOneSeedAndDrawsOneOffsetPerPixelWhenMonochrome)
{
    const Surface grey = test::surfaceOf(16, 8, std::vector<Rgba>(128, {128, 128, 128, 77}));
    FilterSettings s = defaultSettings(*findFilter("noise"));
    // The seed is set on the settings; the same seed repeats the noise exactly and another seed
    // changes it.
    s.seed = 42;
    const auto a = test::pixelsOf(test::filtered("noise", s, grey));
    EXPECT_EQ(a, test::pixelsOf(test::filtered("noise", s, grey)));
    s.seed = 43;
    EXPECT_NE(a, test::pixelsOf(test::filtered("noise", s, grey)));
    bool colourful = false;
    for (const Rgba& p : a) {
        EXPECT_EQ(p[3], 77);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(p[c] - 128), 29); // Amount 25, plus what storing at alpha 77 rounds
        // One pixel with red different from green is enough to show the default noise is not
        // monochrome.
        colourful |= p[0] != p[1];
    }
    EXPECT_TRUE(colourful);
    // With monochrome on, red, green and blue must come out equal in every pixel of an opaque
    // grey.
    s.values["monochrome"] = 1;
    for (const Rgba& p : test::pixelsOf(test::filtered("noise", s, test::surfaceOf(16, 8, std::vector<Rgba>(128, {128, 128, 128, 255})))))
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
}

} // namespace
} // namespace tc
