// Edits that redraw part of the picture redraw all that their layer's effects reach: after each,
// the picture read back equals a fresh full composite.
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "selection/selection_ops.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::EditorFixture;

class PartialRedraw : public EditorFixture {
protected:
    // Selects the tool, then presses and releases at the same document point, so the tool acts
    // once with no drag.
    void click(const std::string& tool, QPointF at)
    {
        tools.setTool(tool);
        PointerEvent e;
        e.docX = at.x();
        e.docY = at.y();
        tools.press(e);
        tools.release(e);
    }

    // Members are built after the base class, so state already exists when the controller binds to
    // it.
    ToolController tools{state};
};

TEST_F(PartialRedraw, EditsRedrawWhatTheLayersEffectsReach)
{
    auto shadow = [](LayerFx& fx) {
        fx.shadowOpacity = 100;
        fx.shadowBlur = 3;
        fx.shadowX = 40;
        fx.shadowY = 10;
    };
    auto outline = [](LayerFx& fx) {
        fx.outlineSize = 6;
        fx.outlineColor = "#0000ff";
    };
    auto scaledShadow = [&](LayerFx& fx) {
        shadow(fx);
        fx.scale = 50;
    };
    // Replaces the selection with a rectangle given as x, y, width and height.
    auto select = [this](QRect r) { setSelection(state, Selection::of(Selection::Type::Rect, r.x(), r.y(), r.width(), r.height())); };
    struct Case {
        const char* name;
        std::function<void(LayerFx&)> effects;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"brush dab, shadow", shadow, [&] { click("brush", {60, 60}); }},
        {"brush dab, outline", outline, [&] { click("brush", {60, 60}); }},
        {"brush dab, scaled layer's shadow", scaledShadow, [&] { click("brush", {100, 60}); }},
        {"fill, shadow", shadow, [&] { select({10, 70, 30, 30}); fillSelection(state); }},
        {"fill, outline", outline, [&] { select({10, 70, 30, 30}); fillSelection(state); }},
        {"delete, shadow", shadow, [&] { select({25, 25, 15, 15}); deleteSelection(state); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh layer with a 30x30 square at (20, 20), which gives the effects
        // painted content to spread from.
        Layer paint("Paint 1", 240, 120);
        Canvas2D(paint.canvas).fillRect(20, 20, 30, 30);
        c.effects(paint.fx);
        makeDocument(240, 120, {paint, solidLayer("White", 240, 120, 0xffffffff)});
        state.fgColor = "#ff0000";
        setBrushPreset(state, 12, 100, 100);
        // A full composite and read-back settle the picture before the edit, so only the edit's
        // own redraw can differ afterwards.
        compositeNow(state);
        readBack();
        c.edit();
        _doComposite(state);
        // Tolerance 0: any pixel that the partial redraw left stale fails the case.
        EXPECT_TRUE(test::surfacesMatch(readBack(), fullRender(), 0, "partial_redraw"));
    }
}

} // namespace
} // namespace tc
