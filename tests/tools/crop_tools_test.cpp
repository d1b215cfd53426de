/*
 * Tests for the crop, pen-crop and straighten tools, driven through a ToolController on a 200 x
 * 100 solid document. Each test picks a tool by name and feeds it pointer and key events. It then
 * checks the document size, the last history label, the last toast and which tool is active
 * afterwards.
 */
#include "core/editor_state.h"
#include "tools/tool.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tc {
namespace {

// Only the document coordinates are set; every other pointer field keeps its default.
PointerEvent at(double x, double y)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    return e;
}

KeyEvent key(int k)
{
    return KeyEvent{k, Qt::NoModifier, false};
}

class CropTools : public test::EditorFixture {
protected:
    void SetUp() override
    {
        makeDocument(200, 100, {solidLayer("Background", 200, 100, 0xff0000ff)});
        // At zoom 1 the pen-crop close distance of 18 / zoom is 18 document pixels.
        state.zoom = 1;
    }
    // The drag sends a single move, straight to the end point, between press and release.
    void drag(QPointF from, QPointF to)
    {
        tools.press(at(from.x(), from.y()));
        tools.move(at(to.x(), to.y()));
        tools.release(at(to.x(), to.y()));
    }
    ToolController tools{state};
};

// Choosing the tool makes a box inset by 5 % of the shorter side; Enter crops to it.
TEST_F(CropTools, TheInsetBoxCropsOnEnterAndEscapeDropsIt)
{
    // Escape leaves the inset box unapplied and switches back to the move tool.
    tools.setTool("crop");
    EXPECT_TRUE(tools.keyPress(key(Qt::Key_Escape)));
    EXPECT_EQ(state.tool, "move");
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(200, 100));

    tools.setTool("crop");
    EXPECT_TRUE(tools.keyPress(key(Qt::Key_Return)));
    // The inset is 5 % of the shorter side, 100, so 5 pixels on each side: 200 - 10 = 190 and 100
    // - 10 = 90.
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(190, 90));
    EXPECT_EQ(state.history.back().label, "Crop Document");
    EXPECT_EQ(state.tool, "move");
}

// A new box dragged with 16:9 chosen comes out at that ratio; a 1-pixel box crops nothing.
TEST_F(CropTools, ADraggedBoxFollowsTheChosenRatio)
{
    tools.setTool("crop");
    setOptionValue(state, "opt-crop-ratio", 3); // 16:9
    // Drawing 160 wide at 16:9 gives 160 * 9 / 16 = 90 high, whatever height the pointer reached.
    drag(QPointF(0, 0), QPointF(160, 100));
    tools.keyPress(key(Qt::Key_Enter));
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(160, 90));

    setOptionValue(state, "opt-crop-ratio", 0);
    tools.setTool("crop");
    drag(QPointF(1, 30), QPointF(2, 80));
    tools.keyPress(key(Qt::Key_Enter));
    // The size is still the 160 x 90 from the first crop, so the 1-pixel-wide box changed nothing.
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(160, 90));
}

// Points, closing near the first one (18 / zoom), then Enter applies.
TEST_F(CropTools, PenCropClosesNearTheFirstPointAndApplies)
{
    tools.setTool("pen-crop");
    tools.press(at(10, 10));
    tools.press(at(100, 10));
    tools.keyPress(key(Qt::Key_Return));
    EXPECT_EQ(hooks.toasts.back(), "Need at least 3 points to close the shape");
    tools.press(at(10, 90));
    // (27, 10) is 17 pixels from the first point, inside the 18-pixel close distance, so the shape
    // closes here.
    tools.press(at(10 + 17, 10));
    EXPECT_EQ(hooks.toasts.back(), "Shape closed \u2014 click Apply to crop");
    tools.press(at(150, 50)); // ignored once closed
    tools.keyPress(key(Qt::Key_Return));
    EXPECT_EQ(hooks.toasts.back(), "Free crop applied");
    // The crop is the bounding box of (10, 10), (100, 10) and (10, 90): 90 x 80. The ignored point
    // at (150, 50) does not widen it.
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(90, 80));
    EXPECT_EQ(state.history.back().label, "Free Crop Document");
}

TEST_F(CropTools, AStraightenLineTurnsTheDocumentOnRelease)
{
    tools.setTool("straighten");
    // A rise of 0.5 over 100 is about 0.29 degrees, which is reported as already straight and
    // changes nothing.
    drag(QPointF(0, 0), QPointF(100, 0.5));
    EXPECT_EQ(hooks.toasts.back(), "Already straight");
    tools.setTool("straighten");
    const double r = 10 * std::numbers::pi / 180;
    // The second drag draws a line at exactly 10 degrees, so the document turns by that angle.
    drag(QPointF(0, 0), QPointF(100 * std::cos(r), 100 * std::sin(r)));
    EXPECT_EQ(hooks.toasts.back(), "Straightened by 10.0\u00b0");
    // The turned canvas is the bounding box of the rotated 200 x 100 rectangle, rounded up. With
    // cos 10° ≈ 0.985 and sin 10° ≈ 0.174, that is 196.96 + 17.36 → 215 wide and 34.73 + 98.48 →
    // 134 high.
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(int(std::ceil(200 * std::cos(r) + 100 * std::sin(r))),
                                                  int(std::ceil(200 * std::sin(r) + 100 * std::cos(r)))));
}

} // namespace
} // namespace tc
