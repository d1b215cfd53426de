/*
 * Tests the crop tool's geometry and its effect on an editor state. The first two tests call the
 * free functions directly: ratio parsing and fitting, drag clamping and handle hit-testing. The
 * rest build a document with makeDocument on EditorFixture and check each applyCrop, applyPenCrop
 * or applyStraighten call through the document size, the layers' canvases and offsets, the label
 * of the history entry it pushes, and the toasts collected in hooks.
 */
#include "core/crop.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tc {
namespace {

using test::EditorFixture;

// Opaque ARGB colours; a pixel cut away or turned off the layer reads back as 0, with alpha 0.
constexpr uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff, kWhite = 0xffffffff;

TEST(CropRatio, EachRatioFitsTheLargestCentredBoxInTheCurrentOne)
{
    const QSize doc(1200, 1200);
    const QRectF box(100, 100, 1000, 1000);
    struct Case {
        const char* ratio;
        QRectF expected;
    };
    // Each ratio keeps the full side that fits and centres the other: 4:3 gives height 1000 × 3 /
    // 4 = 750 at y = 100 + (1000 − 750) / 2 = 225, and 9:16 turns this round to width 562.5 at x =
    // 318.75.
    const Case cases[] = {
        {"1:1", QRectF(100, 100, 1000, 1000)},
        {"4:3", QRectF(100, 225, 1000, 750)},
        {"16:9", QRectF(100, 318.75, 1000, 562.5)},
        {"3:2", QRectF(100, 100 + (1000 - 1000 / 1.5) / 2, 1000, 1000 / 1.5)},
        {"9:16", QRectF(318.75, 100, 562.5, 1000)},
    };
    for (const Case& c : cases) {
        const auto ratio = parseCropRatio(c.ratio);
        // The outer optional is empty for refused text and the inner one empty for Free, so a
        // fixed ratio needs both set.
        ASSERT_TRUE(ratio && *ratio) << c.ratio;
        const QRectF fitted = fitCropRatio(box, **ratio, doc);
        EXPECT_NEAR(fitted.x(), c.expected.x(), 1e-9) << c.ratio;
        EXPECT_NEAR(fitted.y(), c.expected.y(), 1e-9) << c.ratio;
        EXPECT_NEAR(fitted.width(), c.expected.width(), 1e-9) << c.ratio;
        EXPECT_NEAR(fitted.height(), c.expected.height(), 1e-9) << c.ratio;
    }
    // Every offered ratio parses; Free clears; nonsense is refused.
    for (const CropRatioInfo& info : kCropRatios)
        EXPECT_TRUE(parseCropRatio(info.label)) << info.label;
    EXPECT_EQ(parseCropRatio("Free"), std::optional<std::optional<QSizeF>>(std::optional<QSizeF>()));
    for (const char* bad : {"0:1", "16-9", "a:b", "1:0", ""})
        EXPECT_FALSE(parseCropRatio(bad)) << bad;

    // On a 1000 × 500 document the starting box is inset by 25 on every side.
    EXPECT_EQ(initialCropBox(QSize(1000, 500)), QRectF(25, 25, 950, 450));
    EXPECT_EQ(cropDimsText(QRectF(0, 0, 1000, 562.5)), "1000 \u00d7 563");
}

TEST(CropRatio, DragsKeepTheBoxInTheDocumentAndOnItsRatio)
{
    const QSize doc(400, 300);
    const CropCorners start{100, 100, 200, 200};
    const QSizeF wide(2, 1);
    struct Case {
        const char* what;
        CropHandle handle;
        double dx, dy;
        std::optional<QSizeF> ratio;
        CropCorners expected;
    };
    // Move clamps to x1 = 400 − 100 = 300 and y1 = 0. L would reach 250 but stops at x2 − 10 =
    // 190. New keeps the first corner and moves the far one by the delta, to 200 + 30 and 200 +
    // 40.
    const Case cases[] = {
        {"move stops at the edge, same size", CropHandle::Move, 500, -150, {}, {300, 0, 400, 100}},
        {"a side stays 10 from the other", CropHandle::L, 150, 0, {}, {190, 100, 200, 200}},
        {"a corner stops at the document", CropHandle::BR, 500, 500, {}, {100, 100, 400, 300}},
        {"new box follows the pointer", CropHandle::New, 30, 40, {}, {100, 100, 230, 240}},
        // 2:1 from a 150 × 100 drag: the height follows the width, the top-left stays.
        {"ratio anchored opposite br", CropHandle::BR, 50, 0, wide, {100, 100, 250, 175}},
        // Dragging the top-left: the bottom-right stays.
        {"ratio anchored opposite tl", CropHandle::TL, -50, 0, wide, {50, 125, 200, 200}},
    };
    for (const Case& c : cases) {
        const CropCorners got = dragCropBox(start, c.handle, c.dx, c.dy, doc, c.ratio);
        EXPECT_DOUBLE_EQ(got.x1, c.expected.x1) << c.what;
        EXPECT_DOUBLE_EQ(got.y1, c.expected.y1) << c.what;
        EXPECT_DOUBLE_EQ(got.x2, c.expected.x2) << c.what;
        EXPECT_DOUBLE_EQ(got.y2, c.expected.y2) << c.what;
    }
    const QRectF box(100, 100, 100, 100);
    // With a reach of 10, a point 5 outside a corner picks that corner, one 5 below an edge's
    // middle picks that side, any point inside picks Move, and one far off starts a New box.
    EXPECT_EQ(cropHandleAt(box, QPointF(105, 95), 10), CropHandle::TL);
    EXPECT_EQ(cropHandleAt(box, QPointF(150, 205), 10), CropHandle::B);
    EXPECT_EQ(cropHandleAt(box, QPointF(150, 150), 10), CropHandle::Move);
    EXPECT_EQ(cropHandleAt(box, QPointF(20, 20), 10), CropHandle::New);
}

class Crop : public EditorFixture {};

// The document is cut when the background (or the only layer) is active, else the active layer
// alone; quick scales are baked first; a box under 2 pixels changes nothing.
TEST_F(Crop, CutsTheDocumentOrTheActiveLayer)
{
    Layer top = solidLayer("top", 40, 40, kRed, 30, 20);
    makeDocument(100, 80, {top, solidLayer("Background", 100, 80, kBlue)});
    state.activeLayerIdx = 0;
    // A box 1 pixel wide is refused and leaves only the history entry the document started with.
    EXPECT_FALSE(applyCrop(state, QRectF(10, 10, 1, 500)));
    EXPECT_EQ(state.history.size(), 1u);

    ASSERT_TRUE(applyCrop(state, QRectF(40, 30, 50, 10)));
    EXPECT_EQ(state.history.back().label, "Crop Layer");
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(100, 80));
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(50, 10));
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(40, 30));
    // Only what the layer had inside the box: its own pixels up to x = 70.
    EXPECT_EQ(state.layers[0].canvas.pixel(29, 5), kRed);
    EXPECT_EQ(state.layers[0].canvas.pixel(30, 5), 0u);
    EXPECT_EQ(state.layers[1].canvas.size(), QSize(100, 80));

    state.layers[0].fx.scale = 200;
    // Activating the background switches to a document crop; the fractional box still gives 60 ×
    // 60, and every layer is cut to it at (0, 0).
    state.activeLayerIdx = 1;
    ASSERT_TRUE(applyCrop(state, QRectF(QPointF(20.4, 10.4), QPointF(80.4, 70.6))));
    EXPECT_EQ(state.history.back().label, "Crop Document");
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(60, 60));
    for (const Layer& l : state.layers) {
        EXPECT_EQ(l.canvas.size(), QSize(60, 60)) << l.name.toStdString();
        EXPECT_EQ(QPointF(l.x, l.y), QPointF(0, 0)) << l.name.toStdString();
    }
    // The top layer was 50 × 10 at (40, 30), shown at 200 %: 100 × 20 at (15, 25) once baked.
    EXPECT_EQ(state.layers[0].fx.scale, 100);
    // With the cut starting at row 10, the baked layer's top at y = 25 lands on row 15, so row 20
    // is red and row 12 empty.
    EXPECT_EQ(state.layers[0].canvas.pixel(0, 20), kRed);
    EXPECT_EQ(state.layers[0].canvas.pixel(0, 12), 0u);
}

TEST_F(Crop, PenCropKeepsWhatLiesInsideThePolygon)
{
    makeDocument(100, 100, {solidLayer("Background", 100, 100, kWhite)});
    // Fewer than three points, or a triangle under a pixel wide, crop nothing.
    EXPECT_FALSE(applyPenCrop(state, QPolygonF({QPointF(0, 0), QPointF(50, 50)})));
    EXPECT_FALSE(applyPenCrop(state, QPolygonF({QPointF(10.2, 10), QPointF(10.9, 10), QPointF(10.2, 60)})));
    // The triangle's 49.5 × 49.5 bounds give a 50 × 50 document; (45, 45) lies beyond the slanted
    // side, so it is cleared.
    ASSERT_TRUE(applyPenCrop(state, QPolygonF({QPointF(10.5, 10), QPointF(60, 10), QPointF(10.5, 59.5)})));
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(50, 50));
    EXPECT_EQ(state.history.back().label, "Free Crop Document");
    EXPECT_EQ(hooks.toasts.back(), "Free crop applied");
    EXPECT_EQ(state.layers[0].canvas.pixel(5, 5), kWhite);
    EXPECT_EQ(state.layers[0].canvas.pixel(45, 45), 0u);

    struct Case {
        int points;
        bool closed;
        const char* count;
        const char* hint;
    };
    // The hint counts down the 3 − n points still needed, then asks for the shape to be closed.
    const Case cases[] = {
        {0, false, "0 points", "Click to place points around the area you want to keep"},
        {1, false, "1 point", "Keep clicking to add more points (2 more needed)"},
        {2, false, "2 points", "Keep clicking to add more points (1 more needed)"},
        {3, false, "3 points", "Click near the first point (green) to close the shape"},
        {4, true, "4 points", "Shape closed \u2014 click Apply to crop, or Esc to cancel"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(penCropCountText(c.points), c.count);
        EXPECT_EQ(penCropHintText(c.points, c.closed), c.hint);
    }
}

// 1000 × 500 turned by 10°: 1072 × 667, and a 100 × 100 layer at the top-left corner turns about
// the document's centre with it: its centre (50, 50) goes to C′ + R(−10°)(c − C).
TEST_F(Crop, StraightenTurnsEveryLayerAboutTheDocumentCentre)
{
    Layer corner = solidLayer("corner", 100, 100, kRed);
    makeDocument(1000, 500, {corner, solidLayer("Background", 1000, 500, kBlue)});
    const double rad = 10 * std::numbers::pi / 180;
    // The turned bounds are rounded up: 1000 cos 10° + 500 sin 10° ≈ 1071.6 gives 1072, and 1000
    // sin 10° + 500 cos 10° ≈ 666.05 gives 667.
    ASSERT_TRUE(applyStraighten(state, 0, 0, 100 * std::cos(rad), 100 * std::sin(rad)));
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(1072, 667));
    EXPECT_EQ(state.history.back().label, "Straighten 10.0\u00b0");
    EXPECT_EQ(hooks.toasts.back(), "Straightened by 10.0\u00b0");
    const Layer& turned = state.layers[0];
    // The layer's own bounds grow to 100 (cos 10° + sin 10°) ≈ 115.8, so 116, with its centre at
    // (58, 58) and its corners transparent.
    EXPECT_EQ(turned.canvas.size(), QSize(116, 116));
    // C′ is the new centre (536, 333.5), and c − C = (50 − 500, 50 − 250) = (−450, −200).
    const double cx = 536 + (-450 * std::cos(rad) - 200 * std::sin(rad));
    const double cy = 333.5 + (450 * std::sin(rad) - 200 * std::cos(rad));
    EXPECT_EQ(QPointF(turned.x, turned.y), QPointF(std::round(cx - 58), std::round(cy - 58)));
    EXPECT_EQ(turned.canvas.pixel(58, 58), kRed);
    EXPECT_EQ(turned.canvas.pixel(1, 1), 0u);
    const Layer& background = state.layers[1];
    EXPECT_EQ(background.canvas.size(), QSize(1072, 667));
    EXPECT_EQ(background.canvas.pixel(536, 333), kBlue);

    // A line that is already level, or nearly plumb, folds to a small turn.
    struct Case {
        double angle;
        const char* toast;
    };
    // 90.3° is 0.3° off plumb and counts as straight, like 0.4°; 89° is 1° off plumb, so it turns
    // by −1°. Each case runs on the document the one before left.
    const Case cases[] = {{0.4, "Already straight"}, {90.3, "Already straight"}, {89, "Straightened by -1.0\u00b0"}};
    for (const Case& c : cases) {
        const double r = c.angle * std::numbers::pi / 180;
        applyStraighten(state, 10, 10, 10 + 200 * std::cos(r), 10 + 200 * std::sin(r));
        EXPECT_EQ(hooks.toasts.back(), c.toast) << c.angle;
    }
}

} // namespace
} // namespace tc
