#include "core/compositing.h"
#include "selection/color_select.h"
#include "selection/coverage_mask.h"
#include "selection/selection_ops.h"
#include "selection/selection_refine.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;

int covered(const QImage& mask)
{
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            n += mask.constScanLine(y)[x] != 0;
    return n;
}

// A row of pixels whose straight RGBA differ from the first by 96, 97 and 4 (alpha only).
Surface differenceRow()
{
    PixelBlock b(4, 1);
    const uint8_t px[4][4] = {{100, 100, 100, 255}, {132, 132, 132, 255}, {132, 133, 132, 255}, {100, 100, 100, 251}};
    for (int i = 0; i < 4; ++i)
        std::copy(px[i], px[i] + 4, b.at(i, 0));
    Surface s(4, 1);
    s.writePixels(b, 0, 0);
    return s;
}

TEST(FloodFill, ToleranceBoundsTheSumOfTheFourChannelDifferences)
{
    // Seeded at the first pixel: 0 joins only exact RGBA; 32 joins sums up to 96, so the 97
    // pixel stops the fill (and hides the alpha-only pixel beyond it); 33 joins all.
    struct Case {
        int tolerance;
        int joined;
    };
    const Surface row = differenceRow();
    for (const Case c : {Case{0, 1}, Case{32, 2}, Case{33, 4}}) {
        QRect bounds;
        const QImage mask = floodFillRegion(row, QPoint(0, 0), 3 * c.tolerance, bounds);
        EXPECT_EQ(covered(mask), c.joined) << c.tolerance;
        EXPECT_EQ(bounds, QRect(0, 0, c.joined, 1)) << c.tolerance;
    }
    QRect off;
    EXPECT_TRUE(floodFillRegion(row, QPoint(4, 0), 96, off).isNull());
    EXPECT_TRUE(off.isEmpty());
}

TEST(FloodFill, StaysContiguousThroughWindingRegions)
{
    // A spiral-like comb: transparent teeth joined at the bottom, separated by opaque walls.
    Surface s(9, 6);
    s.fill(0);
    for (int x = 1; x < 9; x += 2)
        for (int y = 0; y < 5; ++y)
            s.image().setPixel(x, y, 0xff000000);
    s.image().setPixel(8, 5, 0xff000000); // the last column is cut off below, too
    QRect bounds;
    const QImage mask = floodFillRegion(s, QPoint(0, 0), 0, bounds);
    // Teeth at x 0, 2, 4, 6 (5 rows each) plus the bottom row up to x 7.
    EXPECT_EQ(covered(mask), 4 * 5 + 8);
    EXPECT_EQ(bounds, QRect(0, 0, 8, 6));
    EXPECT_EQ(mask.constScanLine(0)[8], 0);
}

TEST(QuickSelectStep, TakesTheOuterFifthWithoutSpreadingFromIt)
{
    // A uniform picture at Size 20: only pixels closer than 16 to the seed spread, so the fill
    // takes their neighbours at 16 and stops there, and nothing reaches past a wall.
    Surface picture(100, 100);
    picture.fill(0xff808080);
    for (int y = 0; y < 100; ++y)
        picture.image().setPixel(67, y, 0xffff0000); // a wall 17 to the right of the seed
    QImage mask(100, 100, QImage::Format_Alpha8);
    mask.fill(0);
    QRect bounds;
    quickSelectStep(mask, bounds, picture, QPoint(0, 0), QPoint(50, 50), 20, 80, QuickSelectMode::Add);
    EXPECT_EQ(mask.constScanLine(50)[66], 255); // 16 away: taken, does not spread
    EXPECT_EQ(mask.constScanLine(50)[67], 0);   // the wall's colour is too far
    EXPECT_EQ(mask.constScanLine(50)[68], 0);   // beyond the wall: nothing spread there
    EXPECT_EQ(mask.constScanLine(50)[34], 255); // 16 away
    EXPECT_EQ(mask.constScanLine(50)[33], 0);   // 17 away, beside a pixel that does not spread
    EXPECT_EQ(bounds, QRect(QPoint(34, 34), QPoint(66, 66)));
    // Subtracting the middle keeps the box; subtracting everything empties it.
    quickSelectStep(mask, bounds, picture, QPoint(0, 0), QPoint(50, 50), 5, 80, QuickSelectMode::Subtract);
    EXPECT_EQ(bounds, QRect(QPoint(34, 34), QPoint(66, 66)));
    quickSelectStep(mask, bounds, picture, QPoint(0, 0), QPoint(50, 50), 30, 80, QuickSelectMode::Subtract);
    EXPECT_TRUE(bounds.isEmpty());
}

TEST(ColorRange, FuzzinessBoundsTheRgbDistanceAndThePreviewFitsItsBox)
{
    Surface s(4, 1);
    const uint32_t px[4] = {0xff646464, 0xff8c8c8c, 0xff8c8c8d, 0x00000000};
    for (int i = 0; i < 4; ++i)
        s.image().setPixel(i, 0, px[i]);
    const QImage mask = colorRangeMask(s, {100, 100, 100}, 3 * 40);
    EXPECT_EQ(mask.constScanLine(0)[0], 255);
    EXPECT_EQ(mask.constScanLine(0)[1], 255); // 120
    EXPECT_EQ(mask.constScanLine(0)[2], 0);   // 121
    EXPECT_EQ(mask.constScanLine(0)[3], 0);

    struct Case {
        int w, h;
        QSize preview;
    };
    for (const Case c : {Case{1200, 800, {200, 133}}, Case{400, 800, {200, 400}}, Case{100, 1000, {40, 400}},
                         Case{16000, 1, {200, 1}}}) {
        EXPECT_EQ(colorRangePreviewSize(c.w, c.h), c.preview) << c.w << "x" << c.h;
    }
}

class SelectionRefine : public EditorFixture {
protected:
    void SetUp() override { makeDocument(200, 150, {solidLayer("Background", 200, 150, 0xffffffff)}); }
    QRectF rect() const { return state.selection->bounds(); }
};

TEST_F(SelectionRefine, GrowShrinkAndContractExpandMoveTheRectangle)
{
    struct Case {
        const char* what;
        QRectF before;
        void (*run)(EditorState&);
        QRectF after;
    };
    const Case cases[] = {
        {"grow", {2, 2, 50, 50}, growSelection, {0, 0, 60, 60}},
        {"grow at the far edge", {150, 100, 50, 50}, growSelection, {145, 95, 55, 55}},
        {"shrink", {0, 0, 6, 6}, shrinkSelection, {5, 5, 1, 1}},
        {"expand", {10, 10, 100, 100}, [](EditorState& s) { applyRefineEdge(s, {2, 1, 5, RefineOutput::Selection}); },
         {5, 5, 110, 110}},
        {"contract", {10, 10, 100, 100}, [](EditorState& s) { applyRefineEdge(s, {2, 1, -5, RefineOutput::Selection}); },
         {15, 15, 90, 90}},
        {"contract below one", {10, 10, 6, 30}, [](EditorState& s) { applyRefineEdge(s, {0, 0, -20, RefineOutput::Selection}); },
         {30, 30, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool asMask : {false, true}) {
            Selection s = Selection::of(Selection::Type::Rect, c.before.x(), c.before.y(), c.before.width(), c.before.height());
            if (asMask) // the same rectangle as coverage
                s = *selectionFromMask(selectionMask(s, state.docW, state.docH), 0);
            state.selection = s;
            c.run(state);
            ASSERT_TRUE(state.selection);
            EXPECT_EQ(rect(), c.after) << (asMask ? "mask" : "rect");
        }
    }
}

TEST_F(SelectionRefine, GrowAndShrinkFollowTheCoverageOfOtherShapes)
{
    state.selection = Selection::of(Selection::Type::Ellipse, 50, 50, 40, 40);
    growSelection(state);
    ASSERT_TRUE(state.selection && state.selection->isMask());
    const QImage grown = selectionMask(*state.selection, state.docW, state.docH);
    EXPECT_EQ(grown.constScanLine(70)[46], 255); // 4 outside the circle's left edge
    EXPECT_EQ(grown.constScanLine(47)[47], 0);   // the square's corner is not the circle's
    shrinkSelection(state);
    const QImage back = selectionMask(*state.selection, state.docW, state.docH);
    EXPECT_EQ(back.constScanLine(70)[46], 0);
    EXPECT_EQ(back.constScanLine(70)[70], 255);
}

TEST_F(SelectionRefine, RefusalsAndSmoothingSayWhatHappened)
{
    hooks.toasts.clear();
    growSelection(state);
    shrinkSelection(state);
    smoothSelection(state);
    EXPECT_FALSE(refineSelectionEdge(state));
    EXPECT_EQ(hooks.toasts, (QStringList{"No selection", "No selection", "No selection", "Make a selection first"}));
    hooks.toasts.clear();
    // Smoothing rounds a rectangle's corners; the whole document has none to round.
    state.selection = Selection::of(Selection::Type::Rect, 20, 20, 100, 80);
    smoothSelection(state);
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(hooks.toasts.back(), "Selection smoothed"); // its corners were rounded
    const QImage mask = selectionMask(*state.selection, state.docW, state.docH);
    EXPECT_EQ(mask.constScanLine(60)[70], 255);
    EXPECT_EQ(mask.constScanLine(20)[20], 0);
    selectAll(state);
    smoothSelection(state);
    EXPECT_EQ(hooks.toasts.back(), "Selection already smooth");
}

TEST_F(SelectionRefine, OutputGoesToALayerMaskOrANewLayer)
{
    state.selection = Selection::of(Selection::Type::Rect, 20, 30, 40, 50);
    applyRefineEdge(state, {0, 0, 0, RefineOutput::LayerMask});
    ASSERT_TRUE(state.layers[0].mask);
    EXPECT_EQ(redOf(state.layers[0].mask->pixel(25, 35)), 255u);
    EXPECT_EQ(redOf(state.layers[0].mask->pixel(15, 35)), 0u);
    EXPECT_EQ(test::historyLabels(state).back(), "Refine Edge");

    state.layers[0].mask.reset();
    applyRefineEdge(state, {0, 0, 0, RefineOutput::NewLayer});
    ASSERT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.layers[0].canvas.pixel(25, 35), 0xffffffffu);
    EXPECT_EQ(state.layers[0].canvas.pixel(65, 35), 0u);
    EXPECT_EQ(test::historyLabels(state).back(), "New Layer");
    EXPECT_EQ(hooks.toasts.back(), "Selection refined");
}

TEST_F(SelectionRefine, EdgeDetectionMovesTheEdgeOntoTheNearestColourBoundary)
{
    // Red left of x = 100, blue from there; the selection stops 5 pixels short of the boundary.
    Layer& bg = state.layers[0];
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            bg.canvas.image().setPixel(x, y, x < 100 ? 0xffd02020 : 0xff2040c0);
    composite(state);
    for (const int edge : {0, 8}) {
        SCOPED_TRACE(edge);
        state.selection = Selection::of(Selection::Type::Rect, 0, 0, 95, 150);
        RefineEdgeSettings settings{0, 0, 0, RefineOutput::Selection};
        settings.edge = edge;
        applyRefineEdge(state, settings);
        ASSERT_TRUE(state.selection);
        const uint8_t* row = selectionMask(*state.selection, state.docW, state.docH).constScanLine(75);
        EXPECT_EQ(row[40], 255);
        EXPECT_EQ(row[160], 0);
        if (edge == 0) {
            EXPECT_EQ(row[94], 255);
            EXPECT_EQ(row[95], 0);
        } else {
            for (const int x : {96, 97, 98, 99})
                EXPECT_GE(row[x], 128) << x; // the red pixels the box left out
            for (const int x : {100, 101, 103})
                EXPECT_LE(row[x], 32) << x; // nothing of the blue side
        }
    }
}

TEST_F(SelectionRefine, QuickSelectionCoverageLastsOnlyAsLongAsItsSelection)
{
    // Left half black, right half white.
    Layer& bg = state.layers[0];
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x)
            bg.canvas.image().setPixel(x, y, 0xff000000);
    composite(state);
    _quickSelectAt(state, 50, 50, 20, 10, QuickSelectMode::Add);
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(rect(), QRectF(34, 34, 33, 33));
    _quickSelectAt(state, 50, 100, 20, 10, QuickSelectMode::Add);
    EXPECT_EQ(rect(), QRectF(34, 34, 33, 83)); // the coverage accumulates
    clearSelection(state);
    _quickSelectAt(state, 50, 100, 20, 10, QuickSelectMode::Add);
    EXPECT_EQ(rect(), QRectF(34, 84, 33, 33)); // earlier strokes do not come back
    _quickSelectAt(state, 50, 100, 30, 10, QuickSelectMode::Subtract);
    EXPECT_FALSE(state.selection); // everything subtracted
}

TEST_F(SelectionRefine, ColorRangeTakesOnlyTheFirstClickAndSelectsTheMatches)
{
    Layer& bg = state.layers[0];
    for (int y = 40; y < 60; ++y)
        for (int x = 10; x < 30; ++x)
            bg.canvas.image().setPixel(x, y, 0xff0000ff);
    composite(state);
    showColorRange(state);
    EXPECT_EQ(hooks.toasts.back(), "Click on the canvas to pick a color");
    EXPECT_FALSE(pickColorRangeTarget(state, -1, 5)); // off the document: not a pick
    EXPECT_TRUE(pickColorRangeTarget(state, 15, 45));
    EXPECT_FALSE(pickColorRangeTarget(state, 100, 100));
    ASSERT_TRUE(state.colorRangeTarget);
    EXPECT_EQ(*state.colorRangeTarget, (std::array<uint8_t, 3>{0, 0, 255}));
    applyColorRange(state, 40);
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(rect(), QRectF(10, 40, 20, 20));
    EXPECT_EQ(hooks.toasts.back(), "Color range selected");
    EXPECT_FALSE(state._colorRangePicking);
}

} // namespace
} // namespace tc
