/*
 * Exercises the document-wide transforms (canvas resize with anchors, image resize, quarter-turn
 * rotation and flips) on an EditorFixture document, checking each layer's size, position, pixels
 * and mask together. Layers built by `marked` carry one red canvas pixel and one black mask pixel
 * at the same spot, so `expectMarkAt` can confirm that canvas and mask moved as one. Each
 * operation is called on the fixture's `state`; the document size, layer geometry and newest
 * history label are then read back. Invalid sizes, memory-budget overflows and edits made while
 * deferred resampling is pending must leave the document as it was.
 */
#include "core/canvas_transforms.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/memory_budget.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;

// Opaque words with alpha in the top byte; in masks, kWhite and kBlack are the two extremes.
constexpr uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff, kWhite = 0xffffffff, kBlack = 0xff000000;

class CanvasTransforms : public EditorFixture {
protected:
    // A layer with one red pixel at (px, py) on blue, and a white mask with one black pixel there.
    static Layer marked(const QString& name, int w, int h, int px, int py, double x = 0, double y = 0)
    {
        Layer l = solidLayer(name, w, h, kBlue, x, y);
        l.canvas.row(py)[px] = kRed;
        Surface mask(w, h);
        mask.fill(kWhite);
        mask.row(py)[px] = kBlack;
        // The mask is the layer's own size, so expectMarkAt can require every transform to keep
        // the two sizes equal.
        l.mask = mask;
        return l;
    }
};

void expectMarkAt(const Layer& l, int px, int py)
{
    EXPECT_EQ(l.canvas.pixel(px, py), kRed);
    // ASSERT rather than EXPECT, so a missing mask stops the check before it is dereferenced
    // below.
    ASSERT_TRUE(l.mask);
    EXPECT_EQ(l.mask->size(), l.canvas.size());
    EXPECT_EQ(l.mask->pixel(px, py), kBlack);
}

TEST_F(CanvasTransforms, CanvasSizeAnchorsGrowTheBackgroundAndMoveOtherLayers)
{
    struct Case {
        CanvasAnchor anchor;
        int ox, oy;
    };
    // Growing 100 x 100 to 200 x 150 adds 100 columns and 50 rows. Each anchor places the old
    // content at none, half or all of that, so MC puts the old origin at (50, 25).
    const Case cases[] = {{CanvasAnchor::TL, 0, 0},    {CanvasAnchor::TC, 50, 0},   {CanvasAnchor::TR, 100, 0},
                          {CanvasAnchor::ML, 0, 25},   {CanvasAnchor::MC, 50, 25},  {CanvasAnchor::MR, 100, 25},
                          {CanvasAnchor::BL, 0, 50},   {CanvasAnchor::BC, 50, 50},  {CanvasAnchor::BR, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.anchor));
        // Layers are listed top first, so index 1 is the document-sized background, which is
        // grown, and index 0 is a 10 x 10 layer that is only moved.
        makeDocument(100, 100, {marked("Small", 10, 10, 3, 4, 20, 30), marked("Background", 100, 100, 0, 0)});
        ASSERT_TRUE(resizeCanvas(state, 200, 150, c.anchor));
        EXPECT_EQ(QSize(state.docW, state.docH), QSize(200, 150));
        const Layer& bg = state.layers[1];
        EXPECT_EQ(bg.canvas.size(), QSize(200, 150));
        EXPECT_EQ(QPointF(bg.x, bg.y), QPointF(0, 0));
        expectMarkAt(bg, c.ox, c.oy);
        // The added area is empty and hidden by the mask until painted.
        const QPoint outside = c.ox ? QPoint(0, 0) : QPoint(199, 149);
        EXPECT_EQ(bg.canvas.pixel(outside.x(), outside.y()), 0u);
        EXPECT_EQ(bg.mask->pixel(outside.x(), outside.y()), kBlack);
        const Layer& small = state.layers[0];
        EXPECT_EQ(small.canvas.size(), QSize(10, 10));
        // Layers other than the background keep their pixels and shift by the same offset as the
        // content.
        EXPECT_EQ(QPointF(small.x, small.y), QPointF(20 + c.ox, 30 + c.oy));
        expectMarkAt(small, 3, 4);
        EXPECT_EQ(state.history.back().label, "Canvas Size");
    }

    // Shrinking from the left keeps a layer that lies in the kept part whole.
    makeDocument(1000, 100, {solidLayer("Right", 100, 100, kRed, 500, 0), solidLayer("Background", 1000, 100, kBlue)});
    // Keeping the right half of a 1000-wide document shifts everything by -500. The layer at x 500
    // lands at 0 and, lying wholly inside, is not cropped, while the background is cut to 500
    // wide.
    ASSERT_TRUE(resizeCanvas(state, 500, 100, CanvasAnchor::MR));
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(100, 100));
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(0, 0));
    EXPECT_EQ(state.layers[1].canvas.size(), QSize(500, 100));
    EXPECT_EQ(state.layers[1].canvas.pixel(0, 0), kBlue);
}

TEST_F(CanvasTransforms, ResizesOutsideTheFieldsRangeChangeNothing)
{
    makeDocument(100, 80, {solidLayer("Background", 100, 80, kBlue)});
    const auto entries = state.history.size();
    // Zero, negative and one-past-maximum sides must be refused by both resizes, with no history
    // entry.
    for (QSize s : {QSize(0, 50), QSize(50, 0), QSize(-5, 50), QSize(kMaxCanvasSide + 1, 50)}) {
        SCOPED_TRACE(QString("%1x%2").arg(s.width()).arg(s.height()).toStdString());
        EXPECT_FALSE(resizeCanvas(state, s.width(), s.height(), CanvasAnchor::MC));
        EXPECT_FALSE(resizeImage(state, s.width(), s.height()));
    }
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(100, 80));
    EXPECT_EQ(state.history.size(), entries);
}

TEST_F(CanvasTransforms, RotateTurnsLayersMasksAndPositionsWithTheDocument)
{
    struct Case {
        int degrees;
        QPointF position;
        QPoint mark; // where the layer's pixel (0, 0) lands in its turned surface
        const char* label;
    };
    // In the 1200 x 800 document, a 100 x 50 layer at the origin turns clockwise for 90: it lands
    // at x = 800 - 50 = 750, and its pixel (0, 0) goes to column 50 - 1 = 49 of the 50 x 100
    // result. -90 gives y = 1200 - 100 = 1100, and 180 gives (1100, 750).
    const Case cases[] = {
        {90, {750, 0}, {49, 0}, "Rotate 90\u00b0"},
        {-90, {0, 1100}, {0, 99}, "Rotate -90\u00b0"},
        {180, {1100, 750}, {99, 49}, "Rotate 180\u00b0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        makeDocument(1200, 800, {marked("L", 100, 50, 0, 0), solidLayer("Background", 1200, 800, kBlue)});
        rotateCanvas(state, c.degrees);
        // Only quarter turns swap the width and height of the document and of the layer.
        const bool odd = c.degrees != 180;
        EXPECT_EQ(QSize(state.docW, state.docH), odd ? QSize(800, 1200) : QSize(1200, 800));
        const Layer& l = state.layers[0];
        EXPECT_EQ(l.canvas.size(), odd ? QSize(50, 100) : QSize(100, 50));
        EXPECT_EQ(QPointF(l.x, l.y), c.position);
        expectMarkAt(l, c.mark.x(), c.mark.y());
        EXPECT_EQ(state.layers[1].canvas.size(), QSize(state.docW, state.docH));
        EXPECT_EQ(state.history.back().label, c.label);
    }

    // Four quarter turns give back the very same pixels and places.
    makeDocument(301, 203, {marked("Odd", 37, 18, 5, 7, 11, 13)});
    // Odd sizes and an off-origin layer make any off-by-one in position or pixel mapping build up
    // over four turns.
    const Surface before = state.layers[0].canvas;
    for (int i = 0; i < 4; ++i)
        rotateCanvas(state, 90);
    EXPECT_EQ(state.layers[0].canvas.image(), before.image());
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(11, 13));
}

TEST_F(CanvasTransforms, FlipMirrorsPixelsMaskPositionAndQuickRotation)
{
    struct Case {
        FlipDirection direction;
        QPointF position;
        QPoint mark;
        const char* label;
    };
    // A 30 x 40 layer at (10, 20) in a 100-wide document mirrors to x = 100 - 10 - 30 = 60, and
    // its mark at column 2 moves to 30 - 1 - 2 = 27. Vertically, y = 100 - 20 - 40 = 40 and the
    // mark moves to row 37.
    const Case cases[] = {
        {FlipDirection::Horizontal, {60, 20}, {27, 2}, "Flip Horizontal"},
        {FlipDirection::Vertical, {10, 40}, {2, 37}, "Flip Vertical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Layer l = marked("L", 30, 40, 2, 2, 10, 20);
        // A flip must negate the layer's rotation effect, whichever axis is mirrored.
        l.fx.rotate = 15;
        makeDocument(100, 100, {l});
        flipCanvas(state, c.direction);
        const Layer& f = state.layers[0];
        EXPECT_EQ(QPointF(f.x, f.y), c.position);
        expectMarkAt(f, c.mark.x(), c.mark.y());
        EXPECT_EQ(f.fx.rotate, -15);
        EXPECT_EQ(state.history.back().label, c.label);
    }
}

TEST_F(CanvasTransforms, ImageSizeScalesLayersAndPositions)
{
    Layer offset = marked("Offset", 400, 300, 0, 0, 400, 250);
    // Halving 1200 x 800 halves every layer's size and position. The 400 x 300 layer at (400, 250)
    // becomes 200 x 150 at (200, 125), mask included, while the 1 x 1 dot at (10, 10) moves to (5,
    // 5).
    makeDocument(1200, 800, {solidLayer("Dot", 1, 1, kRed, 10, 10), offset, solidLayer("Background", 1200, 800, kBlue)});
    ASSERT_TRUE(resizeImage(state, 600, 400));
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(600, 400));
    const Layer& o = state.layers[1];
    EXPECT_EQ(o.canvas.size(), QSize(200, 150));
    EXPECT_EQ(o.mask->size(), QSize(200, 150));
    EXPECT_EQ(QPointF(o.x, o.y), QPointF(200, 125));
    // Never smaller than a pixel.
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(1, 1));
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(5, 5));
    EXPECT_EQ(state.layers[2].canvas.size(), QSize(600, 400));
    EXPECT_EQ(state.layers[2].canvas.pixel(300, 200), kBlue);
    EXPECT_EQ(state.history.back().label, "Resize");

    // A document that changed while the pixels were resampled is left as it now is.
    makeDocument(100, 100, {solidLayer("A", 50, 50, kRed), solidLayer("Background", 100, 100, kBlue)});
    // With tasks deferred, resizeImage returns true before resampling. Erasing a layer in the
    // meantime must make the later task drop its result, so the document and the remaining
    // background stay 100 x 100.
    hooks.deferTasks = true;
    ASSERT_TRUE(resizeImage(state, 50, 50));
    state.layers.erase(state.layers.begin());
    hooks.runDeferredTasks();
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(100, 100));
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(100, 100));
}

TEST_F(CanvasTransforms, ImageSizeOverTheMemoryBudgetIsRefusedBeforeAnything)
{
    // Enough document-sized layers that, at 8000 x 8000, together they pass the budget.
    const int64_t perLayer = int64_t(kMaxCanvasSide) * kMaxCanvasSide * 4;
    // One layer more than the budget holds at the largest size, so the scaled document cannot fit
    // even though the current 10 x 10 one does.
    const int count = int(memoryBudgetBytes() / perLayer) + 1;
    std::vector<Layer> layers;
    for (int i = 0; i < count; ++i)
        layers.push_back(solidLayer("L" + QString::number(i), 10, 10, kBlue));
    makeDocument(10, 10, layers);
    const auto entries = state.history.size();
    EXPECT_FALSE(resizeImage(state, kMaxCanvasSide, kMaxCanvasSide));
    ASSERT_FALSE(hooks.toasts.isEmpty());
    EXPECT_TRUE(hooks.toasts.back().contains("more than the memory available"));
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(10, 10));
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(10, 10));
    // The refusal comes before any change or history entry.
    EXPECT_EQ(state.history.size(), entries);
}

} // namespace
} // namespace tc
