/*
 * Tests for free transform, which freeFreeTransform starts by opening a box around the active
 * layer's opaque pixels and switching to the "transform" tool. Drags resize the box through its
 * handles, move it through its body, and turn it from outside. Enter resamples the layer, and its
 * mask, into the box and records one "Free Transform" entry. Escape, another tool, another layer,
 * undo or deletion drop the box without touching pixels or history.
 */
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "tools/free_transform.h"
#include "tools/tool_controller.h"
#include "support/editor_fixture.h"
#include "support/pointer_events.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;

class FreeTransform : public EditorFixture {
protected:
    void SetUp() override
    {
        // Opaque pixels in columns 10..19 and rows 20..39 of a 100 x 100 layer at (5, 5).
        Layer l("Art", 100, 100);
        // The art covers layer columns 10..19 and rows 20..39. Offset by the layer position (5,
        // 5), it spans document x 15..24 and y 25..44.
        for (int y = 20; y < 40; ++y)
            for (int x = 10; x < 20; ++x)
                l.canvas.row(y)[x] = 0xffff0000;
        l.x = 5;
        l.y = 5;
        makeDocument(200, 200, {l, solidLayer("Back", 200, 200, 0xffffffff)});
    }
    static PointerEvent at(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return test::pointerAt(x, y, mods);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        tools.press(at(from.x(), from.y(), mods));
        // The drag adds a midpoint move, so the tool sees at least one intermediate position.
        tools.move(at((from.x() + to.x()) / 2, (from.y() + to.y()) / 2, mods));
        tools.move(at(to.x(), to.y(), mods));
        tools.release(at(to.x(), to.y(), mods));
    }
    // Only the key code is set; the other KeyEvent fields keep their defaults.
    bool key(int k) { return tools.keyPress(KeyEvent{k}); }
    ToolController tools{state};
};

TEST_F(FreeTransform, BoxIsTheBoundingBoxOfThePixelsInclusive)
{
    freeTransform(state);
    ASSERT_TRUE(state.transformState.has_value());
    // Ten columns starting at 15 give width 10, and twenty rows starting at 25 give height 20: the
    // box is inclusive of the last pixel.
    EXPECT_EQ(state.transformState->box, QRectF(15, 25, 10, 20));
    EXPECT_EQ(state.tool, "transform");
}

TEST_F(FreeTransform, HandlesResizeTheBoxAndEnterResamplesTheInside)
{
    freeTransform(state);
    // The bottom-right handle, hit within 8 document pixels at zoom 1.
    drag({25 + 6, 45 - 6}, {45 + 6, 65 - 6});
    // The bottom-right corner sits at (25, 45). The press at (31, 39) hits it, and moving by (20,
    // 20) grows the box to 30 x 40.
    EXPECT_EQ(state.transformState->box, QRectF(15, 25, 30, 40));
    // A press and release at (2, 2) outside the box with no movement leaves the rotation at zero.
    drag({2, 2}, {2, 2}); // outside the box without moving: nothing turns
    EXPECT_EQ(state.transformState->rotation, 0);
    EXPECT_EQ(historyLabels(state).size(), 1) << "only the box changes while dragging";
    EXPECT_TRUE(key(Qt::Key_Return));
    const Layer& l = state.layers[0];
    EXPECT_EQ(l.canvas.size(), QSize(100, 100));
    // Layer pixel (25, 40) lies at document (30, 45), inside the new box 15..45 x 25..65.
    EXPECT_EQ(alphaOf(l.canvas.pixel(10 + 15, 20 + 20)), 255u); // inside the new box
    EXPECT_EQ(alphaOf(l.canvas.pixel(9, 20)), 0u);
    // Layer pixel (41, 61) lies at document (46, 66), just past the box's right and bottom edges.
    EXPECT_EQ(alphaOf(l.canvas.pixel(41, 61)), 0u);
    EXPECT_EQ(historyLabels(state).last(), "Free Transform");
    EXPECT_EQ(state.tool, "move");
    EXPECT_FALSE(state.transformState.has_value());
}

TEST_F(FreeTransform, EdgesNeverGoBelowTenAndTheBodyMoves)
{
    // At zoom 4 the 8-pixel screen hit radius shrinks to 2 document pixels.
    state.zoom = 4; // handles are hit within 2 document pixels
    freeTransform(state);
    // (25, 35) is the midpoint of the right edge. Moving it by 35 widens the box from 10 to 45.
    drag({25, 35}, {60, 35});
    EXPECT_EQ(state.transformState->box, QRectF(15, 25, 45, 20));
    drag({60, 35}, {-100, 35}); // the right edge far past the left
    // Dragging the right edge past the left edge clamps the width to 10 instead of flipping the
    // box.
    EXPECT_EQ(state.transformState->box, QRectF(15, 25, 10, 20));
    drag({20, 35}, {40, 45});
    // (20, 35) is inside the body, so the drag by (20, 10) moves the whole box from (15, 25) to
    // (35, 35).
    EXPECT_EQ(state.transformState->box, QRectF(35, 35, 10, 20));
}

TEST_F(FreeTransform, DraggingOutsideTurnsTheBoxWithShiftInStepsOf15)
{
    freeTransform(state);
    const QPointF c = state.transformState->box.center(); // (20, 35)
    // From straight right of the centre to 50 degrees below that.
    const double a = 50 * M_PI / 180;
    // Both points are 40 from the centre, so only the angle between them matters.
    const QPointF from = c + QPointF(40, 0), to = c + QPointF(40 * std::cos(a), 40 * std::sin(a));
    drag(from, to, Qt::ShiftModifier);
    // With Shift the 50-degree turn snaps to the nearest 15-degree step, 45.
    EXPECT_NEAR(state.transformState->rotation, 45, 1e-9);
    drag(to, from);
    // Without Shift the drag back turns by an exact -50, leaving 45 - 50 = -5.
    EXPECT_NEAR(state.transformState->rotation, -5, 1e-6);
    key(Qt::Key_Enter);
    EXPECT_EQ(historyLabels(state).last(), "Free Transform");
}

TEST_F(FreeTransform, EscapeSwitchingLayersUndoAndToolsDropTheBox)
{
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // Each action must end the transform without committing it.
    const Case cases[] = {
        {"escape", [&] { EXPECT_TRUE(key(Qt::Key_Escape)); }},
        {"another tool", [&] { tools.setTool("brush"); }},
        {"another layer", [&] { layerRowClicked(state, 1, RowClick::Plain); }},
        {"undo", [&] {
             pushHistory(state, "Something");
             freeTransform(state);
             undo(state);
         }},
        {"deleting the layer", [&] { deleteLayer(state); }},
    };
    for (const Case& c : cases) {
        // SetUp runs again so each case starts on a fresh document.
        SetUp();
        tools.setTool("move");
        freeTransform(state);
        const Surface before = state.layers[0].canvas;
        c.act();
        EXPECT_FALSE(state.transformState.has_value()) << c.name;
        EXPECT_NE(state.tool, "transform") << c.name;
        // After deletion, index 0 holds a different layer, so the pixel-sharing check does not
        // apply.
        if (std::string_view(c.name) != "deleting the layer")
            EXPECT_TRUE(state.layers[0].canvas.sharesPixelsWith(before)) << c.name;
        EXPECT_FALSE(historyLabels(state).contains("Free Transform")) << c.name;
    }
}

TEST_F(FreeTransform, TheMaskFollowsTheLayer)
{
    // The mask shows only the art's box (layer pixels 10..19 x 20..39).
    Surface mask(200, 200);
    // The mask is 200 x 200, white only over the art's layer pixels and black elsewhere.
    mask.fill(0xff000000);
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 20; ++x)
            mask.row(y)[x] = 0xffffffff;
    state.layers[0].mask = mask;
    freeTransform(state);
    drag({25 + 6, 45 - 6}, {45 + 6, 65 - 6});
    key(Qt::Key_Return);
    const Layer& l = state.layers[0];
    ASSERT_TRUE(l.mask.has_value());
    // The committed mask is brought to the canvas's size.
    EXPECT_EQ(l.mask->size(), l.canvas.size());
    // Layer pixel (35, 55) lies at document (40, 60), inside the stretched box, so the white mask
    // area was stretched with the art.
    EXPECT_EQ(l.mask->pixel(35, 55), 0xffffffffu); // stretched with the pixels
    EXPECT_EQ(l.mask->pixel(5, 5), 0xff000000u);   // outside the box: kept
}

} // namespace
} // namespace tc
