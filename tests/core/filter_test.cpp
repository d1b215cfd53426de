#include "core/blur.h"
#include "core/filter_string.h"
#include "core/surface.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <numeric>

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

TEST(FilterString, ColourFunctionsUseTheCssFormulas)
{
    struct Case {
        const char* filter;
        std::array<int, 4> in, out;
    };
    const Case cases[] = {
        {"brightness(2)", {100, 50, 200, 255}, {200, 100, 255, 255}},
        {"contrast(2)", {100, 200, 128, 255}, {73, 255, 128, 255}}, // (c - 127.5) * 2 + 127.5
        {"saturate(0)", {255, 0, 0, 255}, {54, 54, 54, 255}},      // 0.213 * 255
        {"brightness(0.5) contrast(2)", {200, 200, 200, 255}, {73, 73, 73, 255}},
        {"brightness(2)", {100, 50, 25, 128}, {200, 100, 50, 128}}, // on unpremultiplied values
    };
    for (const auto& c : cases) {
        Surface s(1, 1);
        PixelBlock b(1, 1);
        for (int i = 0; i < 4; ++i)
            b.data[i] = uint8_t(c.in[i]);
        s.writePixels(b, 0, 0);
        applyFilterChain(s, *parseFilter(c.filter));
        EXPECT_TRUE(test::rgbaNear(test::rgbaAt(s, 0, 0), c.out, 2)) << c.filter;
    }
}

} // namespace
} // namespace tc
