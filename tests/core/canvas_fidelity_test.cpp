// Canvas results against reference values read back from a browser canvas doing the same.
#include "core/canvas2d.h"
#include "core/surface.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <vector>

namespace tc {
namespace {

using test::rgbaAt;

std::vector<int> alphaRow(const Surface& s, int x0, int y, int n)
{
    std::vector<int> out;
    for (int x = x0; x < x0 + n; ++x)
        out.push_back(int(alphaOf(s.pixel(x, y))));
    return out;
}

// A rectangle's shadow is a Gaussian of sigma = shadowBlur / 2 in closed form: a black step with
// shadowBlur 8 falls from 254 to 1 over 22 pixels.
TEST(CanvasShadow, OfARectangleIsAGaussianOfHalfTheBlur)
{
    Surface s(200, 40);
    Canvas2D c(s);
    c.setShadowBlur(8);
    c.setShadowColor("black");
    c.setShadowOffsetX(100);
    c.fillRect(-100, -100, 150, 1000);
    const std::vector<int> expected = {255, 254, 252, 248, 242, 233, 220, 205, 185, 163, 140, 116,
                                       93,  71,  51,  36,  23,  14,  8,   4,   2,   1,   1,   0};
    EXPECT_EQ(alphaRow(s, 139, 20, int(expected.size())), expected);
}

// A fractional rectangle filled at 60 % alpha: the corner is the closed form of a smaller
// rectangle whose middle row and column stretch, seams included, and the fill's alpha scales it.
TEST(CanvasShadow, OfAFractionalTranslucentRectangleKeepsItsCorner)
{
    Surface s(200, 100);
    Canvas2D c(s);
    c.setShadowBlur(3);
    c.setShadowColor("black");
    c.setShadowOffsetX(100);
    c.setFillStyle("rgba(0,0,255,0.6)");
    c.fillRect(-80.3, 15.6, 60.4, 50.2);
    const std::vector<std::vector<int>> corner = {
        {0, 0, 1, 1, 2, 3, 3, 3, 3},           {0, 1, 4, 7, 11, 13, 14, 13, 13},
        {1, 4, 10, 20, 29, 36, 38, 36, 36},    {1, 7, 20, 38, 56, 69, 73, 69, 69},
        {2, 11, 29, 56, 83, 102, 108, 102, 102}, {3, 13, 36, 69, 102, 124, 132, 124, 124},
        {3, 14, 38, 74, 110, 135, 142, 135, 135}, {3, 14, 40, 76, 112, 137, 145, 137, 137},
        {3, 14, 38, 74, 110, 135, 142, 153, 153},
    };
    for (int row = 0; row < int(corner.size()); ++row)
        EXPECT_EQ(alphaRow(s, 17, 13 + row, 9), corner[size_t(row)]) << "row " << 13 + row;
}

// Other drawings cast the filter's three-box blur, as in a browser: an image's shadow with
// shadowBlur 8 is blur(4px) of its alpha, coloured afterwards.
TEST(CanvasShadow, OfAnImageIsTheThreeBoxBlurOfItsAlpha)
{
    Surface step(60, 61);
    for (int y = 0; y < 61; ++y)
        std::fill_n(step.row(y), 30, 0xff000000u);
    Surface s(160, 61);
    Canvas2D c(s);
    c.setShadowBlur(8);
    c.setShadowColor("black");
    c.setShadowOffsetX(80);
    c.drawImage(step, 0, 0);
    const std::vector<int> expected = {0,   0,   2,   4,   9,   15,  25,  37,  53,  72,  93,  116,
                                       139, 162, 183, 202, 218, 230, 240, 246, 251, 253, 255, 255};
    EXPECT_EQ(alphaRow(s, 68, 30, int(expected.size())), expected);

    Surface image(20, 20);
    {
        Canvas2D ci(image);
        ci.setFillStyle("rgb(200,100,50)");
        ci.fillRect(0, 0, 20, 20);
        ci.clearRect(5, 5, 4, 4);
    }
    Surface coloured(60, 60);
    Canvas2D cc(coloured);
    cc.setShadowBlur(8);
    cc.setShadowColor("rgba(20,140,160,0.8)");
    cc.setShadowOffsetX(30);
    cc.setShadowOffsetY(25);
    cc.drawImage(image, 0, 0);
    EXPECT_EQ(rgbaAt(coloured, 40, 35), (std::array<int, 4>{21, 140, 159, 186}));
    EXPECT_EQ(rgbaAt(coloured, 36, 32), (std::array<int, 4>{21, 140, 159, 160}));
}

// Smoothing "low" samples bilinearly with weights in sixteenths, rounded down: at 2x that is
// exact bilinear of the premultiplied pixels at pixel centres, the border repeating.
TEST(CanvasSmoothing, LowEnlargesAsABrowserDoes)
{
    Surface source(3, 2);
    const std::array<std::array<int, 3>, 6> colours = {
        {{255, 0, 0}, {0, 0, 255}, {10, 200, 30}, {40, 40, 40}, {255, 255, 255}, {120, 60, 200}}};
    for (int i = 0; i < 6; ++i)
        source.row(i / 3)[i % 3] = packArgb(255, colours[size_t(i)][0], colours[size_t(i)][1], colours[size_t(i)][2]);

    using Row = std::vector<std::array<int, 3>>;
    const std::vector<Row> twice = {
        {{255, 0, 0}, {191, 0, 63}, {63, 0, 191}, {2, 50, 198}, {7, 150, 86}, {10, 200, 30}},
        {{201, 10, 10}, {166, 23, 71}, {98, 50, 193}, {57, 89, 209}, {44, 139, 118}, {37, 165, 72}},
        {{93, 30, 30}, {118, 70, 86}, {166, 150, 198}, {166, 167, 230}, {117, 119, 181}, {92, 95, 157}},
        {{40, 40, 40}, {93, 93, 93}, {201, 201, 201}, {221, 206, 241}, {153, 108, 213}, {120, 60, 200}},
    };
    const std::vector<Row> thrice = {
        {{255, 0, 0}, {255, 0, 0}, {175, 0, 79}, {95, 0, 159}, {0, 0, 255}, {3, 62, 184}, {6, 125, 114}, {10, 200, 30}, {10, 200, 30}},
        {{187, 12, 12}, {187, 12, 12}, {154, 33, 88}, {120, 54, 164}, {79, 79, 255}, {68, 103, 201}, {57, 127, 147}, {44, 156, 83}, {44, 156, 83}},
        {{120, 25, 25}, {120, 25, 25}, {132, 66, 96}, {144, 108, 168}, {159, 159, 255}, {134, 144, 217}, {108, 130, 180}, {78, 112, 136}, {78, 112, 136}},
    };
    for (const auto& [factor, expected, firstRow] : {std::tuple{2, twice, 0}, std::tuple{3, thrice, 1}}) {
        Surface s(3 * factor, 2 * factor);
        Canvas2D c(s);
        c.setImageSmoothingQuality(SmoothingQuality::Low);
        c.drawImage(source, 0, 0, 3 * factor, 2 * factor);
        for (int y = 0; y < int(expected.size()); ++y)
            for (int x = 0; x < 3 * factor; ++x) {
                const auto px = rgbaAt(s, x, firstRow + y);
                EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), expected[size_t(y)][size_t(x)])
                    << factor << "x at " << x << "," << firstRow + y;
            }
    }

    // Premultiplied: alpha runs through transparency without a dark fringe in colour.
    Surface translucent(4, 1);
    const int alphas[] = {255, 0, 128, 37};
    for (int i = 0; i < 4; ++i)
        translucent.row(0)[i] = premultiply(255, 255, 255, uint8_t(alphas[i]));
    Surface s(8, 2);
    Canvas2D c(s);
    c.setImageSmoothingQuality(SmoothingQuality::Low);
    c.drawImage(translucent, 0, 0, 8, 2);
    EXPECT_EQ(alphaRow(s, 0, 0, 8), (std::vector<int>{255, 191, 63, 32, 96, 105, 59, 37}));
    EXPECT_EQ(rgbaAt(s, 3, 0)[0], 255);
}

TEST(CanvasCompositing, NormalIsSourceOver)
{
    Surface s(2, 1);
    s.fill(packArgb(255, 128, 128, 128));
    Canvas2D c(s);
    c.setFillStyle("#ff0000");
    EXPECT_TRUE(c.setGlobalCompositeOperation("multiply"));
    c.fillRect(0, 0, 1, 1);
    EXPECT_TRUE(c.setGlobalCompositeOperation("normal"));
    EXPECT_EQ(c.globalCompositeOperation(), CompositeOp::SourceOver);
    c.fillRect(1, 0, 1, 1);
    EXPECT_EQ(rgbaAt(s, 0, 0), (std::array<int, 4>{128, 0, 0, 255}));
    EXPECT_EQ(rgbaAt(s, 1, 0), (std::array<int, 4>{255, 0, 0, 255}));
}

} // namespace
} // namespace tc
