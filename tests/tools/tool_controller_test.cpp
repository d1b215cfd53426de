/*
 * Tests ToolController and the core functions that switch tools and step tool options. Each test
 * uses a 100x100 document with a small red "Top" layer above a white, full-size "Bottom". The `at`
 * helper fills in only the document coordinates and modifiers of a pointer event. The checks cover
 * the tool table, presses that finish at once, layer picking by the move tool, and core paths back
 * to the move tool, which must finish what the old tool has open. They also cover size keys and
 * option defaults.
 */
#include "core/document.h"
#include "core/editor_state.h"
#include "core/tabs.h"
#include "tools/tool.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;

class Tools : public EditorFixture {
protected:
    void SetUp() override
    {
        // Top is 20 x 20 and placed at (50, 50): the move test below hits it at (55, 55) and
        // misses it at (5, 5).
        makeDocument(100, 100, {solidLayer("Top", 20, 20, 0xffff0000, 50, 50), solidLayer("Bottom", 100, 100, 0xffffffff)});
    }
    PointerEvent at(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        PointerEvent e;
        e.docX = x;
        e.docY = y;
        e.modifiers = mods;
        return e;
    }
    ToolController tools{state};
};

// Every id must be unique, and so must every nonzero key. Every tool must have a factory.
TEST_F(Tools, EveryToolInTheTableHasAUniqueIdAndKey)
{
    std::set<std::string_view> ids;
    std::set<char> keys;
    for (const ToolInfo& t : toolTable()) {
        EXPECT_TRUE(ids.insert(t.id).second) << t.id;
        if (t.key) {
            EXPECT_TRUE(keys.insert(t.key).second) << t.id;
        }
        EXPECT_NE(t.make, nullptr) << t.id;
    }
    EXPECT_EQ(toolForKey('V')->id, "move");
    EXPECT_EQ(toolForKey('?'), nullptr);
}

TEST_F(Tools, PressesThatFinishAtOnceLeaveNoInteractionOpen)
{
    // A zoom press multiplies the zoom by 1.25 and Alt+press divides it back. Neither leaves a
    // drawing or interaction flag set.
    tools.setTool("zoom");
    const double before = state.zoom;
    tools.press(at(10, 10));
    EXPECT_DOUBLE_EQ(state.zoom, before * 1.25);
    EXPECT_FALSE(state.isDrawing);
    EXPECT_FALSE(state._interacting);
    tools.press(at(10, 10, Qt::AltModifier));
    EXPECT_DOUBLE_EQ(state.zoom, before);
}

TEST_F(Tools, MovePicksTheLayerUnderAClickOutsideTheActiveLayer)
{
    // Bottom is active and covers the whole document, so a plain click at (55, 55) falls inside it
    // and picks nothing. Ctrl forces a pick of the layer under the point, Top.
    state.activeLayerIdx = 1;
    tools.setTool("move");
    // Inside the bottom layer's bounds: no pick without Ctrl.
    tools.press(at(55, 55));
    EXPECT_EQ(state.activeLayerIdx, 1);
    tools.press(at(55, 55, Qt::ControlModifier));
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(hooks.toasts.back(), "Selected: Top");
    state.activeLayerIdx = 0;
    // With Top active, a click outside its bounds picks the layer under the point.
    tools.press(at(5, 5)); // outside Top: picks Bottom
    EXPECT_EQ(state.activeLayerIdx, 1);
}

TEST_F(Tools, SetToolSetsPixelModeOnlyForThePencil)
{
    tools.setTool("zoom");
    EXPECT_EQ(state.tool, "zoom");
    EXPECT_FALSE(state._brushPixelMode);
    // An unknown id leaves the current tool in place.
    tools.setTool("no-such-tool");
    EXPECT_EQ(state.tool, "zoom");
    EXPECT_GE(hooks.count(DocumentChange::Kind::Tool), 1);
}

// Core code cannot reach the tools; its setTool goes through the controller, so the tool being
// left finishes what it has open.
TEST_F(Tools, CoreToolChangesRunTheOldToolsCleanUp)
{
    state.activeLayerIdx = 1;
    state.layers[1].name = "Paint 1";
    state.fgColor = "#ff0000";
    tools.setTool("brush");
    // A press and move with no release leave a brush stroke open. The core setTool must finish it,
    // which records a "Brush" entry.
    tools.press(at(10, 10));
    tools.move(at(30, 10));
    setTool(state, "move");
    EXPECT_EQ(state.tool, "move");
    EXPECT_EQ(state.history.back().label, "Brush") << "the open stroke was finished and recorded";

    tools.setTool("lasso-poly");
    tools.press(at(10, 10));
    tools.press(at(40, 10));
    // Two points of a polygon lasso are open; launchEditor must drop them and return to the move
    // tool.
    launchEditor(state); // shown already: back to the move tool
    EXPECT_EQ(state.tool, "move");
    EXPECT_TRUE(state.lassoPoints.empty());
}

// Every way core returns to the move tool also leaves the pencil's pixel mode.
TEST_F(Tools, CorePathsBackToMoveLeaveThePencilsPixelMode)
{
    const std::pair<const char*, void (*)(EditorState&)> paths[] = {
        {"launchEditor", launchEditor},
        {"newTab", newTab},
        {"switchTab", [](EditorState& s) { switchTab(s, s.activeTabIdx == 0 ? 1 : 0); }},
    };
    // A second tab, so switchTab always has another index to go to.
    newTab(state); // two tabs to switch between
    for (auto [name, path] : paths) {
        tools.setTool("pencil");
        ASSERT_TRUE(state._brushPixelMode);
        path(state);
        EXPECT_EQ(state.tool, "move") << name;
        EXPECT_FALSE(state._brushPixelMode) << name;
    }
}

TEST_F(Tools, SizeKeysStepAndClampWithTheSliderAndBoxApart)
{
    state.tool = "brush";
    setOptionValue(state, "opt-brush-size", 480);
    // A step is 15% of the current size, so 480 + 72 = 552. The slider clamps to its maximum of
    // 500, the box shows 552, and the brush uses 500.
    changeToolSize(state, +1, 0.15); // 480 + 72 = 552
    EXPECT_EQ(optionValue(state, "opt-brush-size"), 500);
    EXPECT_EQ(optionBoxValue(state, "opt-brush-size"), 552);
    EXPECT_EQ(getBrushSize(state), 500);
    setOptionValue(state, "opt-brush-size", 1);
    // At size 1 a step down stays at 1.
    changeToolSize(state, -1, 0.15);
    EXPECT_EQ(getBrushSize(state), 1);
    setOptionValue(state, "opt-brush-size", 100);
    // A 10% step down from 100 gives 90.
    changeToolSize(state, -1, 0.1); // Alt+wheel
    EXPECT_EQ(getBrushSize(state), 90);
    state.tool = "dodge";
    setOptionValue(state, "opt-dodge-size", 30);
    // A 15% step up from 30 on the dodge size gives 35.
    changeToolSize(state, +1, 0.15);
    EXPECT_EQ(optionValue(state, "opt-dodge-size"), 35);
    state.tool = "move"; // tools without a size control are untouched
    changeToolSize(state, +1, 0.15);
    EXPECT_EQ(getBrushSize(state), 90);
}

// Checks the brush defaults of size 12, opacity 1.0 and hardness 0.8. setBrushPreset(30, 80, 50)
// gives size 30 and opacity 0.8. Every slider's default must lie within its range.
TEST_F(Tools, OptionDefaultsAndBrushPresets)
{
    EXPECT_EQ(getBrushSize(state), 12);
    EXPECT_DOUBLE_EQ(getBrushOpacity(state), 1.0);
    EXPECT_DOUBLE_EQ(getBrushHardness(state), 0.8);
    EXPECT_EQ(optionValue(state, "opt-wand-tolerance"), 32);
    EXPECT_EQ(optionValue(state, "opt-qs-size"), 20);
    setBrushPreset(state, 30, 80, 50);
    EXPECT_EQ(getBrushSize(state), 30);
    EXPECT_DOUBLE_EQ(getBrushOpacity(state), 0.8);
    for (const OptionGroupSpec& g : optionGroups())
        for (const OptionSpec& c : g.controls) {
            if (c.kind == OptionKind::SliderBox || c.kind == OptionKind::Slider) {
                EXPECT_TRUE(c.def >= c.min && c.def <= c.max) << c.id;
            }
        }
}

} // namespace
} // namespace tc
