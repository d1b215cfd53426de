/*
 * Tests for the move tool through a ToolController. Corner and edge handles either change the
 * layer's scale or resample its canvas, and the zone just outside a corner rotates the layer. A
 * Ctrl corner drag distorts it. Growth beyond the surface limit is refused. Body drags move every
 * selected layer and the selection, and snap to guides and the document edge. Ctrl-click picks a
 * layer, and the background moves only with Shift. Handle placement is clamped, and double-taps
 * open text layers through the editor callback. Each test checks positions, sizes, pixel sharing
 * and history entries.
 */
#include "core/editor_state.h"
#include "core/layer_geometry.h"
#include "text/text_data.h"
#include "tools/move_handles.h"
#include "tools/text_editing.h"
#include "tools/tool_controller.h"
#include "support/editor_fixture.h"
#include "support/pointer_events.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;

class MoveTool : public EditorFixture {
protected:
    static PointerEvent at(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier, int64_t time = -1)
    {
        // The time argument goes to the event unchanged; the double-tap test sets it explicitly.
        return test::pointerAt(x, y, mods, time);
    }
    // A press, moves in steps to the end point, and a release.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The four moves land at 1/4, 1/2, 3/4 and the end point itself.
        tools.press(at(from.x(), from.y(), mods));
        for (int i = 1; i <= 4; ++i) {
            const QPointF p = from + (to - from) * (i / 4.0);
            tools.move(at(p.x(), p.y(), mods));
        }
        tools.release(at(to.x(), to.y(), mods));
    }
    // The history entry count; a new document starts with one entry.
    int entries() const { return int(state.history.size()); }
    ToolController tools{state};
};

TEST_F(MoveTool, CornerAndEdgeHandlesScaleOrResample)
{
    struct Case {
        const char* name;
        QPointF handle, by;
        Qt::KeyboardModifiers mods;
        double scale;
        QSize size;
        QPointF pos;
    };
    // A 200 x 100 layer at (100, 100) in a 1000 x 1000 document.
    const Case cases[] = {
        {"uniform corner", {300, 200}, {100, 10}, Qt::NoModifier, 150, {200, 100}, {150, 125}},
        {"uniform top-left", {100, 100}, {-20, -60}, Qt::NoModifier, 160, {200, 100}, {40, 70}},
        {"Shift frees a corner", {300, 200}, {100, 10}, Qt::ShiftModifier, 100, {300, 110}, {100, 100}},
        {"right edge", {300, 150}, {50, 30}, Qt::NoModifier, 100, {250, 100}, {100, 100}},
        {"left edge", {100, 150}, {-40, 0}, Qt::NoModifier, 100, {240, 100}, {60, 100}},
        {"never below 10", {300, 150}, {-500, 0}, Qt::NoModifier, 100, {10, 100}, {100, 100}},
        {"top edge never below 10", {200, 100}, {0, 300}, Qt::NoModifier, 100, {200, 10}, {100, 190}},
    };
    // A plain corner drag keeps the canvas and sets a uniform scale from the larger relative
    // change. The opposite corner stays put and x, y place the unscaled box so its centre matches.
    // For example, (100, 10) on 200 x 100 gives 150 %: a 300 x 150 view from (100, 100) centred at
    // (250, 175), so x, y = (150, 125). Shift and edge drags resample to a new size at scale 100.
    // Any edge stops at 10 pixels, with its opposite edge fixed.
    for (const Case& c : cases) {
        makeDocument(1000, 1000, {solidLayer("L", 200, 100, 0xffff0000, 100, 100)});
        const Surface before = state.layers[0].canvas;
        drag(c.handle, c.handle + c.by, c.mods);
        const Layer& l = state.layers[0];
        EXPECT_EQ(l.fx.scale, c.scale) << c.name;
        EXPECT_EQ(l.canvas.size(), c.size) << c.name;
        EXPECT_EQ(QPointF(l.x, l.y), c.pos) << c.name;
        // Only a change of scale leaves the pixels shared; the resampling cases get a new canvas.
        if (c.scale != 100)
            EXPECT_TRUE(l.canvas.sharesPixelsWith(before)) << c.name << ": pixels untouched";
        EXPECT_EQ(historyLabels(state).last(), "Resize Layer") << c.name;
        EXPECT_FALSE(state._warpPreview.has_value()) << c.name;
    }
}

TEST_F(MoveTool, RotationAndDistortionResampleOnceFromTheStartCopy)
{
    makeDocument(1000, 1000, {solidLayer("L", 200, 100, 0xffff0000, 100, 100)});
    // Just outside the bottom-right corner: the rotation zone. A quarter turn about the centre.
    const QPointF c(200, 150);
    // (312, 212) lies 12 pixels beyond the bottom-right corner (300, 200) on each axis, in the
    // rotation zone.
    tools.press(at(312, 212));
    const QPointF start(312, 212);
    tools.move(at(250, 250));
    ASSERT_TRUE(state._warpPreview.has_value()) << "the drag draws the start copy through the warp";
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(200, 100)) << "pixels untouched during the drag";
    const QPointF d = start - c;
    // The offset d = (112, 62) turned by 90 degrees becomes (-62, 112), so the pointer ends at
    // (138, 262).
    const QPointF turned = c + QPointF(-d.y(), d.x()); // 90 degrees clockwise
    tools.move(at(turned.x(), turned.y()));
    // The preview's final warp is kept, so the committed pixels can be rebuilt from the untouched
    // start copy.
    const LayerWarp expected = state._warpPreview->warp;
    const Surface startPixels = state.layers[0].canvas;
    tools.release(at(turned.x(), turned.y()));
    const Layer& l = state.layers[0];
    EXPECT_EQ(l.canvas.size(), QSize(100, 200));
    // The turned 100 x 200 canvas keeps its centre at (200, 150), so its corner is (200 - 50, 150
    // - 100).
    EXPECT_EQ(QPointF(l.x, l.y), QPointF(150, 50));
    EXPECT_EQ(historyLabels(state).last(), "Rotate Layer");
    const Surface once = expected.render(startPixels);
    EXPECT_EQ(l.canvas.image(), once.image()) << "the release resamples with the final parameters";
    EXPECT_EQ(l.canvas.pixel(50, 100), 0xffff0000u);

    makeDocument(1000, 1000, {solidLayer("L", 200, 100, 0xffff0000, 100, 100)});
    drag({300, 200}, {340, 260}, Qt::ControlModifier);
    EXPECT_EQ(historyLabels(state).last(), "Perspective Distort");
    // The distort grows the canvas to the moved corner's reach: 200 + 40 by 100 + 60, with the
    // top-left unchanged.
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(240, 160));
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(100, 100));
}

TEST_F(MoveTool, GrowthPastTheBudgetStopsTheBoxAndTheReleaseIsRefused)
{
    makeDocument(1000, 1000, {solidLayer("L", 200, 100, 0xffff0000, 100, 100)});
    // Dragging the right edge by the full surface limit would exceed it, so the layer keeps its
    // size and no entry is added.
    drag({300, 150}, {300.0 + kMaxSurfaceSide, 150}); // right edge
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(200, 100));
    EXPECT_EQ(entries(), 1);
    EXPECT_TRUE(hooks.toasts.last().contains("limited to 16000")) << hooks.toasts.last().toStdString();
}

TEST_F(MoveTool, BodyDragMovesEverySelectedLayerAsOneStep)
{
    makeDocument(800, 600, {solidLayer("A", 50, 50, 0xff0000ff, 10, 10), solidLayer("B", 50, 50, 0xff00ff00, 100, 10),
                            solidLayer("C", 50, 50, 0xffff0000, 200, 10), solidLayer("Back", 800, 600, 0xffffffff)});
    state.selectedLayerIdxs = {0, 1, 2};
    // The move (25.4, 12.6) rounds to (25, 13), and all three selected layers shift by that. The
    // unselected background stays at (0, 0).
    drag({35, 35}, {60.4, 47.6}); // well inside A, away from its handles
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(35, 23));
    EXPECT_EQ(QPointF(state.layers[1].x, state.layers[1].y), QPointF(125, 23));
    EXPECT_EQ(QPointF(state.layers[2].x, state.layers[2].y), QPointF(225, 23));
    EXPECT_EQ(QPointF(state.layers[3].x, state.layers[3].y), QPointF(0, 0));
    EXPECT_EQ(historyLabels(state), QStringList({"New Document", "Move Layer"}));
    // The live layer view is switched off again after the release.
    EXPECT_FALSE(state._liveLayerView);

    // A press without movement records nothing.
    tools.press(at(60, 48));
    tools.release(at(60, 48));
    EXPECT_EQ(entries(), 2);
}

TEST_F(MoveTool, BodyDragCarriesTheSelectionOnlyPastHalfAPixel)
{
    struct Case {
        QPointF by;
        QPointF selectionMoved;
    };
    // The cases are a full move, a move under half a pixel that rounds to zero, and no move at
    // all. The last two leave both the selection and history unchanged.
    for (const Case& c : {Case{{12, -7}, {12, -7}}, Case{{0.4, 0.3}, {0, 0}}, Case{{0, 0}, {0, 0}}}) {
        makeDocument(400, 400, {solidLayer("A", 100, 100, 0xff0000ff, 50, 50), solidLayer("Back", 400, 400, 0xffffffff)});
        Selection lasso = Selection::of(Selection::Type::Lasso, 10, 20, 30, 40);
        lasso.path = {QPointF(10, 20), QPointF(40, 20), QPointF(25, 60)};
        state.selection = lasso;
        drag({80, 80}, QPointF(80, 80) + c.by);
        const Selection& s = *state.selection;
        EXPECT_EQ(QPointF(s.x, s.y), QPointF(10, 20) + c.selectionMoved) << c.by.x();
        EXPECT_EQ(s.path[2], QPointF(25, 60) + c.selectionMoved) << c.by.x();
        // Rounded back to where it was, the layer did not move: nothing is recorded.
        EXPECT_EQ(entries(), c.selectionMoved.isNull() ? 1 : 2) << c.by.x();
    }
}

TEST_F(MoveTool, BodyDragSnapsTheLayersCornerToGuidesAndEdges)
{
    makeDocument(400, 300, {solidLayer("A", 50, 50, 0xff0000ff, 50, 50), solidLayer("Back", 400, 300, 0xffffffff)});
    state.snapEnabled = true;
    state.guides = {Guide{Guide::Axis::Vertical, 100}, Guide{Guide::Axis::Vertical, 104}};
    // The drag by (53, -3) puts the corner at x 103. Snapping goes to the guide at 100, which
    // comes first, not the one at 104.
    drag({75, 75}, {128, 72}); // x to 103: the first guide wins over the nearer one
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(100, 47));
    // The y of 47 - 52 = -5 snaps to the document's top edge at 0.
    drag({125, 72}, {125, 20}); // y to -5: the document's edge
    EXPECT_EQ(state.layers[0].y, 0);
}

TEST_F(MoveTool, PicksWithCtrlAndProtectsTheBackground)
{
    makeDocument(400, 400, {solidLayer("Top", 40, 40, 0xff0000ff, 50, 50), solidLayer("Background", 400, 400, 0xffffffff)});
    state.activeLayerIdx = 1;
    state.selectedLayerIdxs = {1};
    // Inside the active (background) layer's box, Ctrl picks the layer whose pixels are hit.
    tools.press(at(60, 60, Qt::ControlModifier));
    // With Ctrl the press picks the topmost layer whose pixels are under the pointer, not the
    // active one.
    tools.release(at(60, 60, Qt::ControlModifier));
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(hooks.toasts.last(), "Selected: Top");

    state.activeLayerIdx = 1;
    state.selectedLayerIdxs = {1};
    // Without Shift the background layer refuses to move and a toast explains why.
    drag({200, 200}, {220, 230});
    EXPECT_EQ(hooks.toasts.last(), "Hold Shift to move the background layer");
    EXPECT_EQ(QPointF(state.layers[1].x, state.layers[1].y), QPointF(0, 0));
    drag({200, 200}, {220, 230}, Qt::ShiftModifier);
    EXPECT_EQ(QPointF(state.layers[1].x, state.layers[1].y), QPointF(20, 30));

    // A press on empty space outside the active layer hides the handles.
    state.layers[1].visible = false;
    // With the background hidden, nothing is hit at (300, 300), so the handles hide and no drag
    // starts.
    state.activeLayerIdx = 0;
    tools.press(at(300, 300));
    EXPECT_FALSE(state._showHandles);
    EXPECT_FALSE(state.isDrawing);
}

TEST_F(MoveTool, HandlesAreClampedIntoTheDocumentAndAbsentOnGroups)
{
    // The layer spans -700..1300 by -300..700, far beyond the 500 x 400 document.
    makeDocument(500, 400, {solidLayer("Huge", 2000, 1000, 0xffff0000, -700, -300)});
    const Layer& l = state.layers[0];
    const auto pos = handlePositions(state, l);
    // The handles are kept 2 pixels inside the document's edges.
    EXPECT_EQ(pos[0], QPointF(2, 2));     // tl
    EXPECT_EQ(pos[3], QPointF(498, 398)); // br
    // At zoom 0.5 the hit radius grows to 16 document pixels. The point 14 from the clamped corner
    // hits "br", while 30 away falls in the rotation zone.
    state.zoom = 0.5;                     // hit within 16 document pixels
    ASSERT_TRUE(_hitHandle(state, 497 - 14, 397, l).has_value());
    EXPECT_EQ(_hitHandle(state, 497 - 14, 397, l)->handle, "br");
    EXPECT_EQ(_hitHandle(state, 498 - 30, 398, l)->handle, "rotate");
    EXPECT_FALSE(_hitHandle(state, 250, 250, l).has_value());
    Layer group = l;
    group.isGroup = true;
    // Groups have no handles at all.
    EXPECT_FALSE(_hitHandle(state, 2, 2, group).has_value());
}

TEST_F(MoveTool, DoubleTapOpensTheTextLayerOnce)
{
    Layer text = solidLayer("Caption", 100, 40, 0xff000000, 20, 20);
    text.textData = std::make_shared<TextData>();
    makeDocument(300, 300, {text, solidLayer("Back", 300, 300, 0xffffffff)});
    std::vector<int> opened;
    setTextLayerEditor([&](EditorState&, int index) { opened.push_back(index); });
    struct Case {
        int64_t gap;
        bool opens;
    };
    int64_t t = 1000;
    // Only a second press less than 320 time units after the first opens the editor; 300 and 319
    // open it, 320 and 400 do not.
    for (const Case& c : {Case{300, true}, Case{400, false}, Case{319, true}, Case{320, false}}) {
        opened.clear();
        // Each case starts 10000 later, so its first press cannot pair with the last case's taps.
        t += 10000;
        tools.press(at(50, 30, Qt::NoModifier, t));
        tools.release(at(50, 30, Qt::NoModifier, t));
        tools.press(at(52, 31, Qt::NoModifier, t + c.gap));
        tools.release(at(52, 31, Qt::NoModifier, t + c.gap));
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.gap;
        // The double-click that comes with a double-tap does not open it again.
        tools.doubleClick(at(52, 31, Qt::NoModifier, t + c.gap));
        // The double-click that follows a double-tap must not open the editor a second time.
        EXPECT_LE(opened.size(), 1u) << c.gap;
    }
    // A double-click without the press in between (as a mouse delivers it) opens it too.
    opened.clear();
    tools.press(at(50, 30, Qt::NoModifier, 90000));
    tools.release(at(50, 30, Qt::NoModifier, 90000));
    // A double-click 150 after a single tap opens the editor for layer 0.
    tools.doubleClick(at(50, 30, Qt::NoModifier, 90150));
    EXPECT_EQ(opened, std::vector<int>{0});
    setTextLayerEditor({});
    // Opening the text editor adds no history entry.
    EXPECT_EQ(entries(), 1);
}

} // namespace
} // namespace tc
