#include "core/blur.h"
#include "core/blur_strip.h"
#include "core/filter_string.h"
#include "core/surface.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <tuple>
#include <vector>

namespace tc {
namespace {

TEST(Blur, BoxSizeFollowsTheFilterEffectsFormula)
{
    EXPECT_EQ(boxBlurSize(10), 19); // floor(10 * 3 * sqrt(2 pi) / 4 + 0.5) = floor(19.299)
    EXPECT_EQ(boxBlurSize(1), 2);
    EXPECT_EQ(boxBlurSize(1.6), 3);
    EXPECT_EQ(boxBlurSize(0), 0);
}

std::vector<int> impulseResponse(double sigma)
{
    // A vertical line, so the vertical passes leave the middle row's horizontal profile alone.
    Surface s(21, 21);
    for (int y = 0; y < 21; ++y)
        s.row(y)[10] = 0xffffffff;
    gaussianBlur(s, sigma);
    std::vector<int> out;
    for (int x = 0; x < 21; ++x)
        out.push_back(int(alphaOf(s.pixel(x, 10))));
    return out;
}

TEST(Blur, ThreeBoxesGiveTheExpectedKernelForOddAndEvenSizes)
{
    // d = 3: three centred boxes, kernel [1 3 6 7 6 3 1] / 27.
    const auto odd = impulseResponse(1.6);
    const int oddKernel[] = {1, 3, 6, 7, 6, 3, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(odd[7 + i], 255.0 * oddKernel[i] / 27, 2) << i;
    EXPECT_EQ(odd[6], 0);
    EXPECT_EQ(odd[14], 0);
    // d = 2: boxes offset left then right, then one of 3: symmetric [1 3 4 3 1] / 12.
    const auto even = impulseResponse(1.0);
    const int evenKernel[] = {1, 3, 4, 3, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(even[8 + i], 255.0 * evenKernel[i] / 12, 2) << i;
    EXPECT_EQ(even[8], even[12]);
    EXPECT_EQ(even[9], even[11]);
}

// The three boxes are summed as integers and divided once per direction; rounding after each box
// drifts by a level or two. Alpha read back from a browser canvas: a white dot blurred by 1px and
// 1.6px, and the edge of a block 30 pixels wide blurred by 2px and 4px.
TEST(Blur, RoundsOncePerDirectionLikeABrowser)
{
    const std::vector<int> dot1 = {2, 5, 7, 5, 2,  5, 16, 21, 16, 5,  7, 21, 28, 21, 7,  5, 16, 21, 16, 5,  2, 5, 7, 5, 2};
    const std::vector<int> dot16 = {0, 1, 2, 2, 2, 1, 0,  1, 3, 6, 7, 6, 3, 1,  2, 6, 13, 15, 13, 6, 2,
                                    2, 7, 15, 17, 15, 7, 2,  2, 6, 13, 15, 13, 6, 2,  1, 3, 6, 7, 6, 3, 1,
                                    0, 1, 2, 2, 2, 1, 0};
    for (const auto& [sigma, expected] : {std::pair{1.0, dot1}, std::pair{1.6, dot16}}) {
        const int side = int(std::lround(std::sqrt(double(expected.size()))));
        const int from = 4 - side / 2;
        Surface s(9, 9);
        s.row(4)[4] = 0xffffffff;
        gaussianBlur(s, sigma);
        for (int i = 0; i < int(expected.size()); ++i)
            EXPECT_EQ(int(alphaOf(s.pixel(from + i % side, from + i / side))), expected[size_t(i)]) << sigma << " at " << i;
    }

    const std::vector<int> edge2 = {0, 3, 13, 32, 64, 105, 150, 191, 223, 242, 252, 255};     // x = 24..35
    const std::vector<int> edge4 = {2, 4, 9, 15, 25, 37, 53, 72, 93, 116, 139, 162, 183, 202, // x = 20..
                                    218, 230, 240, 246, 251, 253, 255};
    for (const auto& [sigma, first, expected] : {std::tuple{2.0, 24, edge2}, std::tuple{4.0, 20, edge4}}) {
        Surface s(120, 61);
        for (int y = 0; y < 61; ++y)
            std::fill_n(s.row(y) + 30, 30, 0xff000000u);
        gaussianBlur(s, sigma);
        for (int i = 0; i < int(expected.size()); ++i)
            EXPECT_EQ(int(alphaOf(s.pixel(first + i, 30))), expected[size_t(i)]) << sigma << " at x " << first + i;
    }
}

// The two vector widths must give the same integers, or a picture would depend on the processor.
TEST(Blur, BothVectorWidthsAgreeToTheBit)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 here";
    constexpr int steps = 300;
    std::vector<uint32_t> a(size_t(steps) * blur::kLanes);
    uint32_t seed = 7;
    for (uint32_t& p : a) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t alpha = seed >> 24;
        p = packArgb(alpha, ((seed >> 16) & 0xff) * alpha / 255, ((seed >> 8) & 0xff) * alpha / 255, (seed & 0xff) * alpha / 255);
    }
    for (int d : {2, 3, 8, 19, 254}) {
        const blur::ThreeBoxes k = blur::threeBoxesFor(d);
        struct alignas(32) Chunk {
            uint8_t bytes[32];
        };
        std::vector<Chunk> r1(size_t(d + 1) * blur::kLanes / 2), r2(size_t(d + 1) * blur::kLanes / 2);
        std::vector<uint32_t> sse = a, avx = a;
        blur::stripSse2(sse.data(), blur::kLanes, steps, k, r1.data(), r2.data());
        blur::stripAvx2(avx.data(), blur::kLanes, steps, k, r1.data(), r2.data());
        EXPECT_EQ(sse, avx) << "box size " << d;
        EXPECT_NE(sse, a) << "box size " << d;
    }
}

TEST(Blur, BlursBothDirectionsAndKeepsPremultipliedColour)
{
    Surface s(41, 41);
    for (int y = 15; y < 26; ++y)
        for (int x = 15; x < 26; ++x)
            s.row(y)[x] = packArgb(255, 255, 0, 0);
    gaussianBlur(s, 3);
    EXPECT_EQ(test::rgbaAt(s, 20, 8)[3], test::rgbaAt(s, 8, 20)[3]);
    EXPECT_GT(test::rgbaAt(s, 20, 12)[3], 0);
    // Colour survives unpremultiplication wherever there is alpha.
    const auto edge = test::rgbaAt(s, 20, 13);
    EXPECT_GT(edge[3], 0);
    EXPECT_NEAR(edge[0], 255, 3);
    EXPECT_EQ(edge[1], 0);
}

TEST(FilterString, ParsesTheFunctionsTheEditorWrites)
{
    auto chain = parseFilter("brightness(1.200) contrast(1.000) saturate(0.500)");
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->functions.size(), 3u);
    EXPECT_EQ(chain->functions[2].kind, FilterFunction::Kind::Saturate);
    EXPECT_DOUBLE_EQ(chain->functions[0].value, 1.2);

    chain = parseFilter("blur(10px)");
    ASSERT_TRUE(chain);
    EXPECT_DOUBLE_EQ(chain->functions[0].value, 10);
    EXPECT_TRUE(parseFilter("none")->isNone());
    EXPECT_DOUBLE_EQ(parseFilter("brightness(150%)")->functions[0].value, 1.5);

    for (const char* bad : {"", "blur(10)", "blur(-1px)", "contrast(-0.5)", "sepia(1)", "brightness(1.2", "brightness(x)"})
        EXPECT_FALSE(parseFilter(bad)) << bad;
}

// Reference values read back from a browser canvas drawing the input with the filter.
TEST(FilterString, ColourFunctionsMatchABrowserToTheLevel)
{
    struct Case {
        const char* filter;
        std::array<int, 4> in, out;
    };
    const Case cases[] = {
        // brightness() and contrast() truncate: contrast(0.5) of 200 is 163.75, read as 163.
        {"brightness(0.8)", {102, 153, 202, 255}, {81, 122, 161, 255}},
        {"brightness(0.8)", {10, 245, 70, 255}, {8, 196, 56, 255}},
        {"contrast(0.5)", {200, 55, 120, 255}, {163, 91, 123, 255}},
        {"contrast(0.5)", {10, 245, 70, 255}, {68, 186, 98, 255}},
        // One table after the other, in single precision: 1.3 x 90 is just below 117.
        {"brightness(1.3) contrast(0.7)", {90, 165, 118, 255}, {119, 188, 145, 255}},
        {"brightness(1.3) contrast(0.7)", {10, 245, 70, 255}, {47, 216, 101, 255}},
        // saturate() in float, rounded once; the quick-effect chain.
        {"saturate(1.7)", {102, 153, 202, 255}, {71, 158, 241, 255}},
        {"saturate(1.7)", {200, 55, 120, 255}, {255, 30, 141, 255}},
        {"brightness(1.200) contrast(1.000) saturate(0.500)", {90, 165, 118, 255}, {141, 186, 158, 255}},
        {"brightness(1.200) contrast(1.000) saturate(0.500)", {200, 55, 120, 255}, {174, 87, 126, 255}},
        // On unpremultiplied values.
        {"contrast(0.5)", {90, 165, 118, 128}, {108, 145, 122, 128}},
        {"saturate(0.5)", {102, 153, 202, 128}, {124, 149, 173, 128}},
    };
    for (const auto& c : cases) {
        Surface s(1, 1);
        PixelBlock b(1, 1);
        for (int i = 0; i < 4; ++i)
            b.data[i] = uint8_t(c.in[i]);
        s.writePixels(b, 0, 0);
        applyFilterChain(s, *parseFilter(c.filter));
        EXPECT_TRUE(test::rgbaNear(test::rgbaAt(s, 0, 0), c.out, 0)) << c.filter << " on " << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

} // namespace
} // namespace tc
