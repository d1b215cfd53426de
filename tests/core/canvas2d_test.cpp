/*
 * Tests the Canvas2D drawing context on small Surfaces by checking chosen pixels after each
 * operation. The tests cover state save and restore, rejection of bad values, compositing
 * operators, the three drawImage forms and downscaling, path fill and stroke, transforms,
 * clipping, shadows and filters. They also cover gradients, patterns, text, and drawing a surface
 * onto itself. Each test builds its own surface and context, and rgbaNear allows small differences
 * where rounding may vary.
 */
#include "core/canvas2d.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tc {
namespace {

using test::rgbaAt;
using test::rgbaNear;
using Px = std::array<int, 4>;

// Makes an opaque backdrop for the compositing tests by filling the whole surface through a
// temporary context.
Surface filled(int w, int h, const char* colour)
{
    Surface s(w, h);
    Canvas2D c(s);
    c.setFillStyle(colour);
    c.fillRect(0, 0, w, h);
    return s;
}

// Counts pixels whose alpha is at least atLeast; with the default of 1, any ink counts.
int countAlpha(const Surface& s, int atLeast = 1)
{
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            n += int(alphaOf(s.pixel(x, y))) >= atLeast;
    return n;
}

TEST(Canvas2D, StateStackRestoresEveryItem)
{
    Surface s(4, 4);
    Canvas2D c(s);
    // Every property is changed after save, so restore must put back each one to the defaults
    // checked below.
    c.save();
    c.translate(3, 4);
    c.setGlobalAlpha(0.25);
    c.setGlobalCompositeOperation("multiply");
    c.setFilter("blur(2px)");
    c.setShadowBlur(5);
    c.setShadowColor("red");
    c.setShadowOffsetX(2);
    c.setFillStyle("#123456");
    c.setStrokeStyle(Canvas2D::createLinearGradient(0, 0, 1, 1));
    c.setLineWidth(7);
    c.setLineJoin(LineJoin::Round);
    c.setLineCap(LineCap::Round);
    c.setLineDash({1, 2});
    c.setLineDashOffset(3);
    c.setFont("bold 48px Inter, sans-serif");
    c.setTextAlign(TextAlign::Center);
    c.setTextBaseline(TextBaseline::Middle);
    c.setLetterSpacing(2);
    c.setImageSmoothingEnabled(false);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    c.restore();
    EXPECT_TRUE(c.getTransform().isIdentity());
    EXPECT_EQ(c.globalAlpha(), 1.0);
    EXPECT_EQ(c.globalCompositeOperation(), CompositeOp::SourceOver);
    EXPECT_EQ(c.filter(), "none");
    EXPECT_EQ(c.shadowBlur(), 0);
    EXPECT_TRUE(c.shadowColor().isTransparent());
    EXPECT_EQ(c.shadowOffsetX(), 0);
    // The default fill is opaque black.
    EXPECT_EQ(std::get<Rgba>(c.fillStyle()), (Rgba{0, 0, 0, 1.0}));
    EXPECT_TRUE(std::holds_alternative<Rgba>(c.strokeStyle()));
    EXPECT_EQ(c.lineWidth(), 1);
    EXPECT_EQ(c.lineJoin(), LineJoin::Miter);
    EXPECT_EQ(c.lineCap(), LineCap::Butt);
    EXPECT_TRUE(c.lineDash().empty());
    EXPECT_EQ(c.lineDashOffset(), 0);
    EXPECT_EQ(c.font(), "10px sans-serif");
    EXPECT_EQ(c.textAlign(), TextAlign::Start);
    EXPECT_EQ(c.textBaseline(), TextBaseline::Alphabetic);
    EXPECT_EQ(c.letterSpacing(), 0);
    EXPECT_TRUE(c.imageSmoothingEnabled());
    EXPECT_EQ(c.imageSmoothingQuality(), SmoothingQuality::Low);
}

TEST(Canvas2D, InvalidValuesAreIgnored)
{
    Surface s(4, 4);
    Canvas2D c(s);
    // Out-of-range numbers are ignored silently, while string setters report a parse failure by
    // returning false.
    c.setGlobalAlpha(2);
    c.setLineWidth(-1);
    EXPECT_FALSE(c.setFillStyle("nonsense"));
    EXPECT_FALSE(c.setGlobalCompositeOperation("plus-darker"));
    EXPECT_FALSE(c.setFilter("blur(3)"));
    EXPECT_FALSE(c.setFont("Inter"));
    EXPECT_EQ(c.globalAlpha(), 1);
    EXPECT_EQ(c.lineWidth(), 1);
    EXPECT_EQ(c.filter(), "none");
    EXPECT_EQ(c.font(), "10px sans-serif");
}

TEST(Canvas2D, GlobalAlphaAndOperatorsApplyToFills)
{
    struct Case {
        const char* op;
        double alpha;
        Px inside, outside;
    };
    // Backdrop: opaque blue; a red square is filled over its middle.
    const Case cases[] = {
        {"source-over", 0.5, {128, 0, 127, 255}, {0, 0, 255, 255}},
        {"multiply", 1.0, {0, 0, 0, 255}, {0, 0, 255, 255}},
        {"source-in", 0.5, {255, 0, 0, 128}, {0, 0, 0, 0}},   // clears outside the source
        {"destination-in", 1.0, {0, 0, 255, 255}, {0, 0, 0, 0}},
        {"destination-out", 0.5, {0, 0, 255, 127}, {0, 0, 255, 255}},
        {"destination-over", 1.0, {0, 0, 255, 255}, {0, 0, 255, 255}},
        {"source-atop", 1.0, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"screen", 1.0, {255, 0, 255, 255}, {0, 0, 255, 255}},
    };
    // Worked numbers: source-over at 0.5 gives red 0.5·255 ≈ 128 and blue 127, and multiply of red
    // by blue is black. Screen gives 1 − (1 − s)(1 − d) per channel, which is magenta here.
    // Destination-out at 0.5 halves the backdrop's alpha to 127. Destination-over leaves an opaque
    // backdrop unchanged, and source-in and destination-in clear everything outside the square.
    for (const auto& c : cases) {
        Surface s = filled(10, 10, "#0000ff");
        Canvas2D ctx(s);
        ctx.setGlobalCompositeOperation(c.op);
        ctx.setGlobalAlpha(c.alpha);
        ctx.setFillStyle("#ff0000");
        // Pixel (5,5) lies inside the 3..7 square, and (0,0) lies outside it.
        ctx.fillRect(3, 3, 4, 4);
        EXPECT_TRUE(rgbaNear(rgbaAt(s, 5, 5), c.inside, 1)) << c.op;
        EXPECT_TRUE(rgbaNear(rgbaAt(s, 0, 0), c.outside, 1)) << c.op;
    }
}

TEST(Canvas2D, DrawImageInItsThreeForms)
{
    Surface src(2, 2);
    src.row(0)[0] = 0xffff0000;
    src.row(0)[1] = 0xff00ff00;
    src.row(1)[0] = 0xff0000ff;
    src.row(1)[1] = 0xffffffff;

    Surface a(4, 4);
    // Unscaled, each source pixel lands one step right and one step down.
    Canvas2D(a).drawImage(src, 1, 1);
    EXPECT_EQ(a.pixel(1, 1), 0xffff0000u);
    EXPECT_EQ(a.pixel(2, 2), 0xffffffffu);
    EXPECT_EQ(a.pixel(0, 0), 0u);

    Surface b(4, 4);
    Canvas2D cb(b);
    cb.setImageSmoothingEnabled(false);
    // With smoothing off, the 2x scale-up copies each source pixel into a 2x2 block, so (2,0)
    // shows the green top-right pixel.
    cb.drawImage(src, 0, 0, 4, 4);
    EXPECT_EQ(b.pixel(1, 1), 0xffff0000u);
    EXPECT_EQ(b.pixel(2, 0), 0xff00ff00u);
    EXPECT_EQ(b.pixel(3, 3), 0xffffffffu);

    Surface c(4, 4);
    Canvas2D cc(c);
    // The source rectangle (1,0,1,2) is the right column, green over white. It lands unscaled at
    // (2,2) and leaves (1,2) empty.
    cc.drawImage(src, 1, 0, 1, 2, 2, 2, 1, 2);
    EXPECT_EQ(c.pixel(2, 2), 0xff00ff00u);
    EXPECT_EQ(c.pixel(2, 3), 0xffffffffu);
    EXPECT_EQ(c.pixel(1, 2), 0u);
}

TEST(Canvas2D, DrawImageWithBlendModeAndAlphaMatchesTheKernel)
{
    Surface dst = filled(8, 8, "#ffffff");
    Surface layer(4, 4);
    Canvas2D(layer).fillRect(0, 0, 4, 4); // black
    Canvas2D c(dst);
    c.setGlobalAlpha(0.5);
    c.setGlobalCompositeOperation("multiply");
    c.drawImage(layer, 2, 2);
    // 50 % multiply of black over white darkens only where the layer has pixels.
    EXPECT_TRUE(rgbaNear(rgbaAt(dst, 3, 3), {127, 127, 127, 255}, 1));
    EXPECT_EQ(rgbaAt(dst, 0, 0), (Px{255, 255, 255, 255}));
}

TEST(Canvas2D, DownscalingAveragesInsteadOfSkippingPixels)
{
    // A fine checkerboard reduced 8x in high quality is an even grey, not one of its colours.
    Surface board(64, 64);
    // Each 8x8 block of the board holds 32 black and 32 white pixels, so averaging gives about
    // 128, while skipping pixels would give 0 or 255.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            board.row(y)[x] = ((x + y) & 1) ? 0xffffffff : 0xff000000;
    Surface small(8, 8);
    Canvas2D c(small);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    c.drawImage(board, 0, 0, 8, 8);
    const auto px = rgbaAt(small, 4, 4);
    EXPECT_NEAR(px[0], 128, 8);
    EXPECT_EQ(px[3], 255);
}

TEST(Canvas2D, PathsFillNonZeroAndStrokeWithTheirWidth)
{
    Surface s(40, 40);
    Canvas2D c(s);
    c.beginPath();
    c.arc(20, 20, 10, 0, 2 * std::numbers::pi);
    c.fill();
    // Radius 10 gives an area of π·100 ≈ 314 pixels, and the tolerance absorbs the partly covered
    // edge pixels.
    const int area = countAlpha(s, 128);
    EXPECT_NEAR(area, std::numbers::pi * 100, 12);
    EXPECT_EQ(alphaOf(s.pixel(20, 20)), 255u);
    EXPECT_EQ(alphaOf(s.pixel(5, 5)), 0u);

    Surface line(20, 20);
    Canvas2D l(line);
    l.setLineWidth(4);
    l.beginPath();
    l.moveTo(0, 10);
    l.lineTo(20, 10);
    l.stroke();
    // A width-4 line centred on y = 10 covers rows 8 to 11; rows 7 and 12 lie just outside.
    for (int y = 8; y < 12; ++y)
        EXPECT_EQ(alphaOf(line.pixel(10, y)), 255u) << y;
    EXPECT_EQ(alphaOf(line.pixel(10, 7)), 0u);
    EXPECT_EQ(alphaOf(line.pixel(10, 12)), 0u);
}

TEST(Canvas2D, ArcToRoundsTheCornerBetweenTwoLines)
{
    Surface s(40, 40);
    Canvas2D c(s);
    c.beginPath();
    c.moveTo(0, 0);
    // The arc of radius 10 replaces the corner at (30,0) with a quarter circle centred at (20,10).
    // Pixel (29,1) is about 12.7 from that centre and stays empty, while (25,2) is about 9.3 away
    // and is filled.
    c.arcTo(30, 0, 30, 30, 10);
    c.lineTo(30, 30);
    c.lineTo(0, 30);
    c.closePath();
    c.fill();
    EXPECT_EQ(alphaOf(s.pixel(15, 15)), 255u);
    EXPECT_EQ(alphaOf(s.pixel(29, 1)), 0u);  // the corner is cut by the arc
    EXPECT_EQ(alphaOf(s.pixel(25, 2)), 255u);
}

TEST(Canvas2D, TransformsMovePathsAndScaleLineWidth)
{
    Surface s(40, 40);
    Canvas2D c(s);
    c.translate(20, 20);
    // A quarter turn after the translation maps (x, y) to (20 − y, 20 + x), so the rectangle
    // covers x 18..20 and y 20..30.
    c.rotate(std::numbers::pi / 2);
    c.fillRect(0, 0, 10, 2); // after a quarter turn it points down, left of x = 20
    EXPECT_EQ(alphaOf(s.pixel(19, 25)), 255u);
    EXPECT_EQ(alphaOf(s.pixel(25, 21)), 0u);
}

TEST(Canvas2D, ClipLimitsDrawingAndClearRectClearsInsideIt)
{
    Surface s = filled(20, 20, "#00ff00");
    Canvas2D c(s);
    c.save();
    c.beginPath();
    c.rect(5, 5, 10, 10);
    // The clip holds until restore, and clearRect obeys it too, so only 5..8 is cleared and (2,2)
    // keeps its green.
    c.clip();
    c.setFillStyle("#ff0000");
    c.fillRect(0, 0, 20, 20);
    c.clearRect(0, 0, 8, 8);
    c.restore();
    EXPECT_EQ(rgbaAt(s, 10, 10), (Px{255, 0, 0, 255}));
    EXPECT_EQ(rgbaAt(s, 6, 6), (Px{0, 0, 0, 0}));
    EXPECT_EQ(rgbaAt(s, 2, 2), (Px{0, 255, 0, 255}));
    EXPECT_EQ(rgbaAt(s, 17, 17), (Px{0, 255, 0, 255}));
}

TEST(Canvas2D, SourceInWithAClipClearsOnlyInsideTheClip)
{
    Surface s = filled(20, 20, "#0000ff");
    Canvas2D c(s);
    c.beginPath();
    c.rect(0, 0, 10, 20);
    c.clip();
    c.setGlobalCompositeOperation("source-in");
    // Source-in clears the rest of the clipped half but nothing outside the clip, and the default
    // black fill replaces the blue inside the small square.
    c.fillRect(2, 2, 3, 3);
    EXPECT_EQ(rgbaAt(s, 8, 8)[3], 0);
    EXPECT_EQ(rgbaAt(s, 15, 8), (Px{0, 0, 255, 255}));
    EXPECT_EQ(rgbaAt(s, 3, 3), (Px{0, 0, 0, 255}));
}

TEST(Canvas2D, ShadowIsDrawnUnderTheShape)
{
    Surface s(30, 30);
    Canvas2D c(s);
    c.setShadowColor("#ff0000");
    // The offset shadow covers 10..20 on both axes, so (17,17) shows the shadow and (10,10) shows
    // the shape drawn over it.
    c.setShadowOffsetX(5);
    c.setShadowOffsetY(5);
    c.setFillStyle("#0000ff");
    c.fillRect(5, 5, 10, 10);
    EXPECT_EQ(rgbaAt(s, 10, 10), (Px{0, 0, 255, 255}));  // shape on top
    EXPECT_EQ(rgbaAt(s, 17, 17), (Px{255, 0, 0, 255}));  // shadow beyond it
    EXPECT_EQ(rgbaAt(s, 3, 3)[3], 0);

    // Blurred shadows fade out; a transparent shadow colour draws none.
    Surface b(40, 40);
    Canvas2D cb(b);
    cb.setShadowColor("#ff0000");
    cb.setShadowBlur(8);
    cb.fillRect(15, 15, 10, 10);
    // Pixel (20,12) is three pixels above the shape's top edge, within the blur's reach.
    const auto halo = rgbaAt(b, 20, 12);
    EXPECT_EQ(halo[0], 255);
    EXPECT_GT(halo[3], 0);
    EXPECT_LT(halo[3], 255);
    Surface none(40, 40);
    Canvas2D cn(none);
    cn.setShadowColor("rgba(0,0,0,0)");
    cn.setShadowOffsetX(10);
    cn.fillRect(5, 5, 10, 10);
    // Pixel (20,10) would fall inside the shadow at offset 10.
    EXPECT_EQ(rgbaAt(none, 20, 10)[3], 0);
}

TEST(Canvas2D, FilterBlursWhatIsDrawn)
{
    Surface s(60, 60);
    Canvas2D c(s);
    c.setFilter("blur(3px)");
    c.fillRect(15, 15, 30, 30);
    // Pixel (12,30) lies three pixels left of the rectangle.
    EXPECT_GT(rgbaAt(s, 12, 30)[3], 0);   // spread outside the rectangle
    EXPECT_LT(rgbaAt(s, 15, 30)[3], 255); // edge softened
    EXPECT_EQ(rgbaAt(s, 30, 30)[3], 255);

    // On the widest surface the blur's reach past the edges no longer fits a temporary surface;
    // the drawing still appears, and so does a shadow.
    Surface wide(kMaxSurfaceSide, 8);
    Canvas2D cw(wide);
    cw.setFilter("blur(2px)");
    cw.fillRect(0, 0, kMaxSurfaceSide, 8);
    EXPECT_GT(rgbaAt(wide, kMaxSurfaceSide / 2, 4)[3], 200);
    // clear empties the pixels but keeps the context's state, so the filter is reset explicitly.
    wide.clear();
    cw.setFilter("none");
    cw.setShadowColor("#ff0000");
    cw.setShadowBlur(6);
    cw.setShadowOffsetY(4);
    cw.fillRect(0, 0, kMaxSurfaceSide, 2);
    EXPECT_GT(rgbaAt(wide, kMaxSurfaceSide / 2, 5)[3], 0);
}

TEST(Canvas2D, GradientsAndPatterns)
{
    Surface s(101, 4);
    Canvas2D c(s);
    auto g = Canvas2D::createLinearGradient(0, 0, 100, 0);
    g->addColorStop(0, "#000000");
    g->addColorStop(1, "#ffffff");
    c.setFillStyle(g);
    c.fillRect(0, 0, 101, 4);
    EXPECT_LT(rgbaAt(s, 1, 1)[0], 10);
    // The pixel centre at 50.5 sits half way along 0..100, which gives about 128.
    EXPECT_NEAR(rgbaAt(s, 50, 1)[0], 128, 4);
    EXPECT_GT(rgbaAt(s, 99, 1)[0], 245);
    // Stops interpolate colour and alpha apart, not premultiplied: red fading out stays red.
    auto fade = Canvas2D::createLinearGradient(0, 0, 100, 0);
    fade->addColorStop(0, "#ff0000");
    fade->addColorStop(1, "transparent");
    s.clear();
    c.setFillStyle(fade);
    c.fillRect(0, 0, 101, 4);
    const auto middle = rgbaAt(s, 50, 1);
    EXPECT_NEAR(middle[0], 128, 4);
    EXPECT_NEAR(middle[3], 128, 4);

    Surface tile(2, 1);
    tile.row(0)[0] = 0xffff0000;
    tile.row(0)[1] = 0xff0000ff;
    Surface p(6, 2);
    Canvas2D cp(p);
    cp.setFillStyle(Canvas2D::createPattern(tile));
    cp.fillRect(0, 0, 6, 2);
    // The 2-pixel tile repeats from the origin: even columns take its first pixel and odd columns
    // its second, on every row.
    EXPECT_EQ(p.pixel(4, 1), 0xffff0000u);
    EXPECT_EQ(p.pixel(5, 0), 0xff0000ffu);
}

TEST(Canvas2D, TextIsDrawnAndMeasured)
{
    Surface s(200, 60);
    Canvas2D c(s);
    c.setFont("bold 32px Inter, sans-serif");
    const double w = c.measureText("Hello");
    EXPECT_GT(w, 40);
    EXPECT_LT(w, 150);
    c.setLetterSpacing(4);
    // Spacing is added after each of the five letters, making the text 5 × 4 = 20 wider.
    EXPECT_NEAR(c.measureText("Hello"), w + 5 * 4, 1.5);
    c.setLetterSpacing(0);
    c.setTextBaseline(TextBaseline::Top);
    // With a top baseline at y = 10, rows 0..7 must stay empty, which leaves two pixels of slack.
    c.fillText("Hello", 10, 10);
    EXPECT_GT(countAlpha(s), 100);
    // Nothing above the top baseline's box or left of the start.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(alphaOf(s.pixel(x, y)), 0u) << x << "," << y;

    Surface centred(200, 60);
    Canvas2D cc(centred);
    cc.setFont("32px sans-serif");
    cc.setTextAlign(TextAlign::Center);
    cc.fillText("WWW", 100, 40);
    int left = 200, right = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (alphaOf(centred.pixel(x, y)) > 0)
                left = std::min(left, x), right = std::max(right, x);
    // With centre alignment, the ink's midpoint must fall within 3 pixels of x = 100.
    EXPECT_NEAR((left + right) / 2.0, 100, 3);
}

TEST(Canvas2D, DrawingASurfaceOntoItselfReadsTheOldPixels)
{
    Surface s(4, 1);
    s.row(0)[0] = 0xffff0000;
    Canvas2D c(s);
    // The first draw copies red from x 0 to x 1. The second copies x 0 and x 1 to x 2 and x 3, so
    // x 3 is red only if it sees the first draw's result.
    c.drawImage(s, 1, 0);
    c.drawImage(s, 2, 0);
    EXPECT_EQ(s.pixel(1, 0), 0xffff0000u);
    EXPECT_EQ(s.pixel(3, 0), 0xffff0000u);
}

} // namespace
} // namespace tc
