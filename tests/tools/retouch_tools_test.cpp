/*
 * Exercises the retouch tools (clone stamp, heal, dodge, burn, blur brush, smudge, liquify and
 * patch) plus the magic wand by driving a ToolController with synthetic pointer events on
 * documents built fresh by EditorFixture. The RetouchTools fixture turns a list of points into one
 * press, a move per further point and a release at the last point, and each test then checks layer
 * pixels, history labels and toast messages. coordinateLayer writes each pixel's position into its
 * red and green channels, so the colour of a cloned or patched pixel gives away where it was
 * copied from. After makeDocument the history holds one entry, so counts above one are edits made
 * by the tools.
 */
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "imaging/blur_filters.h"
#include "tools/color_select_tools.h"
#include "tools/liquify.h"
#include "tools/retouch_dabs.h"
#include "tools/tool_controller.h"
#include "tools/tool_options.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <vector>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;
using test::rgbaAt;
using test::surfacesMatch;

// Opaque pixels whose red is x and green is y (mod 256): where a copied pixel came from shows.
Layer coordinateLayer(const QString& name, int w, int h)
{
    Layer l(name, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            l.canvas.image().setPixel(x, y, qRgba(x % 256, y % 256, 90, 255));
    return l;
}


class RetouchTools : public EditorFixture {
protected:
    // Only the document position and modifiers are set; the event's other fields keep their
    // defaults.
    PointerEvent at(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        PointerEvent e;
        e.docX = p.x();
        e.docY = p.y();
        e.modifiers = mods;
        return e;
    }

    // A single-point path becomes a click: press and release at the same point with no move in
    // between.
    void stroke(const std::string& tool, std::vector<QPointF> path, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        tools.setTool(tool);
        tools.press(at(path.front(), mods));
        for (size_t i = 1; i < path.size(); ++i)
            tools.move(at(path[i], mods));
        tools.release(at(path.back(), mods));
    }

    // Index 0 is the first layer passed to makeDocument; the second layer is index 1.
    const Surface& canvas(int index = 0) { return state.layers[size_t(index)].canvas; }

    // Built on the fixture's state, so every tool action in these tests edits the document that
    // makeDocument set up.
    ToolController tools{state};
};

TEST_F(RetouchTools, CloneKeepsTheOffsetOfItsFirstStrokeAndLeavesPixelsWithoutASource)
{
    makeDocument(400, 200, {coordinateLayer("Background", 400, 200)});
    setOptionValue(state, "opt-clone-size", 20);
    // With no source set, a plain click only toasts and paints nothing.
    stroke("clone-stamp", {{300, 100}});
    EXPECT_EQ(hooks.toasts.back(), "Alt+Click to set source first");
    // Alt-click stores the source at (100, 100) without recording history, which the size check
    // below confirms.
    stroke("clone-stamp", {{100, 100}}, Qt::AltModifier);
    EXPECT_EQ(hooks.toasts.back(), "Clone source set");
    EXPECT_EQ(state.history.size(), 1u);

    // The first stroke after the source was set fixes the offset at (100 - 300, 0) = (-200, 0), so
    // the pixel under the brush centre takes the colour of (100, 100).
    stroke("clone-stamp", {{300, 100}});
    EXPECT_EQ(rgbaAt(canvas(), 300, 100), (std::array<int, 4>{100, 100, 90, 255}));
    // (305, 96) lies inside the 20-pixel dab and copies from (105, 96).
    EXPECT_EQ(rgbaAt(canvas(), 305, 96), (std::array<int, 4>{105, 96, 90, 255}));
    stroke("clone-stamp", {{300, 150}, {320, 150}}); // elsewhere: still 200 pixels to the left
    EXPECT_EQ(rgbaAt(canvas(), 300, 150), (std::array<int, 4>{100, 150, 90, 255}));
    EXPECT_EQ(rgbaAt(canvas(), 318, 152), (std::array<int, 4>{118, 152, 90, 255}));
    // Each of the two strokes adds one "Clone Stamp" entry; mid(1) skips the document's first
    // entry.
    EXPECT_EQ(historyLabels(state).mid(1), (QStringList{"Clone Stamp", "Clone Stamp"}));

    // Near the left edge the source runs off the document: those pixels stay, the rest are not
    // shifted against the brush.
    state.cloneOffset = QPointF(-50, 0);
    stroke("clone-stamp", {{45, 50}});
    // Source x = 47 - 50 = -3 lies off the document, so this pixel keeps its own red of 47.
    EXPECT_EQ(rgbaAt(canvas(), 47, 50)[0], 47);
    // Source x = 52 - 50 = 2 lies on the layer, so red 2 is copied unshifted.
    EXPECT_EQ(rgbaAt(canvas(), 52, 50)[0], 2);
}

TEST_F(RetouchTools, DodgeAndBurnScaleEachChannelByTheFalloff)
{
    struct Case {
        const char* tool;
        int centre;
    };
    for (const Case c : {Case{"dodge", 120}, Case{"burn", 80}}) {
        SCOPED_TRACE(c.tool);
        // 0xff646464 is opaque grey with every channel at 100.
        makeDocument(100, 100, {solidLayer("Background", 100, 100, 0xff646464)});
        // Size 30 gives a radius of 15: the effect is full at the centre and falls to nothing 15
        // pixels out.
        setOptionValue(state, "opt-dodge-size", 30);
        setOptionValue(state, "opt-dodge-strength", 20);
        stroke(c.tool, {{50, 50}});
        // At the centre strength 20 moves the grey from 100 to 120 for dodge and to 80 for burn.
        EXPECT_EQ(rgbaAt(canvas(), 50, 50), (std::array<int, 4>{c.centre, c.centre, c.centre, 255}));
        // Linear falloff: 7 pixels from the centre keeps 1 - 7/15 of the change, so dodge gives
        // 100 + 20 x 8/15 = 110.67, rounded to 111, and burn gives 89.
        EXPECT_EQ(rgbaAt(canvas(), 50, 57)[0], int(std::nearbyint(100 + (c.centre - 100) * (1 - 7 / 15.0))));
        // The dab is symmetric: 7 pixels above the centre matches 7 pixels below.
        EXPECT_EQ(rgbaAt(canvas(), 50, 43)[1], rgbaAt(canvas(), 50, 57)[1]);
        EXPECT_EQ(rgbaAt(canvas(), 65, 50)[0], 100); // the rim
        EXPECT_EQ(historyLabels(state).back(), c.tool == std::string("dodge") ? "Dodge" : "Burn");
    }
}

TEST_F(RetouchTools, BlurBrushRadiusFollowsStrength)
{
    struct Case {
        int strength, radius;
    };
    // The cases put strengths 1 and 5 at radius 1, 8 at radius 2 and 100 at radius 20.
    for (const Case c : {Case{1, 1}, Case{5, 1}, Case{8, 2}, Case{100, 20}}) {
        SCOPED_TRACE(c.strength);
        makeDocument(100, 100, {coordinateLayer("Background", 100, 100)});
        // A transparent hole: the alpha-weighted blur lends it no dark fringe.
        for (int y = 45; y < 50; ++y)
            for (int x = 45; x < 50; ++x)
                state.layers[0].canvas.image().setPixel(x, y, 0);
        // The expected result is the 60 x 60 block centred on (50, 50), blurred on its own with
        // stackBlur at the radius under test.
        PixelBlock expected = canvas().readPixels(20, 20, 60, 60);
        stackBlur(expected, c.radius);
        // A 60-pixel dab at (50, 50); its centre is compared with the centre of the blurred block.
        blurBrushPaint(state, state.layers[0], 50, 50, 60, c.strength);
        // Writing the blurred block into a Surface gives it the same premultiplied rounding the
        // layer applies, so the two values compare exactly.
        Surface stored(60, 60); // stored premultiplied, as the layer stores the dab
        stored.writePixels(expected, 0, 0);
        EXPECT_EQ(rgbaAt(canvas(), 50, 50), rgbaAt(stored, 30, 30));
        // (50, 81) is 31 pixels from the centre, outside the 30-pixel radius of the dab, so it
        // keeps its coordinate colour.
        EXPECT_EQ(rgbaAt(canvas(), 50, 81), (std::array<int, 4>{50, 81, 90, 255})); // beyond the disc
    }
}

TEST_F(RetouchTools, EveryDabToolRecordsItsLabelOncePerStrokeThatChangedPixels)
{
    struct Case {
        const char* tool;
        const char* label;
    };
    for (const Case c : {Case{"clone-stamp", "Clone Stamp"}, Case{"heal", "Heal"}, Case{"dodge", "Dodge"}, Case{"burn", "Burn"},
                         Case{"blur-brush", "Blur Brush"}, Case{"smudge", "Smudge"}}) {
        SCOPED_TRACE(c.tool);
        // Fine stripes: a blur changes them where a linear ramp would stay as it was.
        Layer stripes = coordinateLayer("Background", 120, 120);
        // Every even column is set to opaque black, giving one-pixel stripes that any of the six
        // tools alters.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; x += 2)
                stripes.canvas.image().setPixel(x, y, 0xff000000);
        makeDocument(120, 120, {stripes});
        // A set source with the offset cleared lets clone stamp and heal take a fresh offset from
        // the first press, like an Alt-click would.
        state.cloneSource = QPointF(21, 20);
        state.cloneOffset.reset();
        // A three-point stroke must still add exactly one labelled entry, not one per dab.
        stroke(c.tool, {{60, 60}, {70, 64}, {80, 70}});
        EXPECT_EQ(historyLabels(state).mid(1), QStringList{c.label});
        stroke(c.tool, {{-200, -200}, {-190, -200}}); // far off the layer
        // The off-layer stroke changes no pixels and so adds no entry: the count stays at the
        // document entry plus the first stroke.
        EXPECT_EQ(state.history.size(), 2u);
        // Both drawing flags are cleared after release whether or not the stroke recorded
        // anything.
        EXPECT_FALSE(state.isDrawing || state._interacting);
    }
}

TEST_F(RetouchTools, HealOnAHalfScaleLayerReadsTheCompositeAtEachPixelsOwnPoint)
{
    Layer top = solidLayer("Photo", 200, 100, 0xff000000);
    top.fx.scale = 50; // shown over (50, 25) to (150, 75)
    makeDocument(300, 200, {top, solidLayer("Background", 300, 200, 0xffffffff)});
    // (200, 150) lies outside the shown photo, so the composite read there is the white
    // background.
    state.cloneSource = QPointF(200, 150); // white: off the photo
    setOptionValue(state, "opt-clone-size", 20);
    stroke("heal", {{100, 50}});
    // Layer radius 20: blend 0.7 at the centre, 0.35 at 10, 0.175 at 15, none beyond 20.
    EXPECT_EQ(rgbaAt(canvas(), 100, 50), (std::array<int, 4>{178, 178, 178, 255}));
    // 10 layer pixels from the centre the blend is 0.35: 255 x 0.35 = 89.25, rounded to 89.
    EXPECT_EQ(rgbaAt(canvas(), 110, 50)[0], 89);
    // 15 layer pixels away the blend is 0.175: 255 x 0.175 = 44.6, rounded to 45.
    EXPECT_EQ(rgbaAt(canvas(), 100, 65)[0], 45);
    // 25 layer pixels away lies past the radius of 20, so the black stays.
    EXPECT_EQ(rgbaAt(canvas(), 125, 50)[0], 0);
}

TEST_F(RetouchTools, HealAtTheLayersRightEdgeBlendsEachPixelWithTheSourceAtItsPlace)
{
    makeDocument(100, 60, {coordinateLayer("Background", 100, 60)});
    state.cloneSource = QPointF(50, 30);
    setOptionValue(state, "opt-clone-size", 20);
    stroke("heal", {{96, 30}}); // offset (-46, 0); the block is cut at x = 99
    // d = 3 from the centre: blend 0.7 x 0.85 of the pixel 46 to the left.
    const double blend = 0.7 * (1 - 3 / 10.0);
    // Worked: blend = 0.7 x 0.7 = 0.49, so red = 99 x 0.51 + 53 x 0.49 = 76.46, rounded to 76.
    EXPECT_EQ(rgbaAt(canvas(), 99, 30)[0], int(std::nearbyint(99 * (1 - blend) + 53 * blend)));
    // The source sits on the same row, so green is 30 on both sides and the blend leaves it at 30.
    EXPECT_EQ(rgbaAt(canvas(), 99, 30)[1], 30);
}

TEST_F(RetouchTools, LiquifyCancelRestoresTheLayerExactly)
{
    makeDocument(120, 120, {coordinateLayer("Background", 120, 120)});
    Surface copy(120, 120);
    // The copy gets its own pixels through writePixels, so later edits to the layer cannot change
    // it.
    copy.writePixels(canvas().readPixels(), 0, 0);
    tools.setTool("liquify");
    // One stroke in each of the three modes; none of them is recorded, so all three warps stay
    // pending together.
    for (const int mode : {0, 1, 2}) {
        setOptionValue(state, "opt-liq-mode", mode);
        stroke("liquify", {{60, 60}, {64, 62}, {70, 60}, {72, 66}});
    }
    EXPECT_FALSE(samePixels(canvas(), copy));
    // Cancel must undo all three warps at once, switch the tool to "move", toast, and add no
    // history entry.
    cancelLiquify(state);
    EXPECT_TRUE(surfacesMatch(canvas(), copy));
    EXPECT_EQ(state.tool, "move");
    EXPECT_EQ(hooks.toasts.back(), "Liquify cancelled");
    EXPECT_EQ(state.history.size(), 1u);

    // Another edit recorded while a warp is pending keeps it: Cancel then has nothing to undo.
    tools.setTool("liquify");
    stroke("liquify", {{60, 60}, {64, 62}, {70, 60}});
    // The fill stands in for any edit made outside the liquify tool while the warp is pending.
    state.layers[0].canvas.fill(0xff336699); // an edit of the layer from elsewhere, say a filter
    pushHistory(state, "Invert");
    cancelLiquify(state);
    // Cancel left the filled pixels in place instead of restoring the layer to its state before
    // the warp.
    EXPECT_EQ(canvas().pixel(5, 5), 0xff336699u);
    EXPECT_EQ(historyLabels(state).back(), "Invert");
}

TEST_F(RetouchTools, EveryRetouchToolRefusesAHiddenLayer)
{
    makeDocument(120, 120, {coordinateLayer("Background", 120, 120)});
    state.layers[0].visible = false;
    // A selection is set so the patch tool reaches its hidden-layer check instead of stopping at
    // the missing-selection toast.
    state.selection = Selection::of(Selection::Type::Rect, 10, 10, 30, 30);
    // A copy of the Surface, so that sharesPixelsWith can show afterwards that the layer's pixel
    // data was never written to, which is stronger than comparing values.
    const Surface before = canvas();
    for (const char* tool : {"clone-stamp", "heal", "dodge", "burn", "smudge", "blur-brush", "liquify", "patch"}) {
        SCOPED_TRACE(tool);
        tools.setTool(tool);
        tools.press(at({20, 20}, Qt::AltModifier)); // a source, for the tools that take one
        tools.release(at({20, 20}, Qt::AltModifier));
        // Clearing the toasts makes value(0) the first message the stroke produced, not one left
        // from the Alt-click.
        hooks.toasts.clear();
        stroke(tool, {{20, 20}, {60, 50}, {80, 60}});
        EXPECT_EQ(hooks.toasts.value(0), QString::fromUtf8("This layer is hidden \u2014 show it to paint on it"));
        EXPECT_TRUE(canvas().sharesPixelsWith(before));
    }
    // None of the eight tools recorded an entry on the hidden layer.
    EXPECT_EQ(state.history.size(), 1u);
}

TEST_F(RetouchTools, SlowPushDoesNothingWhileBloatChangesEveryMove)
{
    makeDocument(120, 120, {coordinateLayer("Background", 120, 120)});
    tools.setTool("liquify");
    const Surface before = canvas();
    // Moves of 0.3 pixels in the default mode 0 leave the layer untouched.
    stroke("liquify", {{60, 60}, {60.3, 60}, {60.6, 60}, {60.9, 60}});
    EXPECT_TRUE(canvas().sharesPixelsWith(before));
    // Mode 1 changes the layer on every move, even when the pointer stays in the same place.
    setOptionValue(state, "opt-liq-mode", 1);
    tools.press(at({60, 60}));
    for (int i = 1; i <= 3; ++i) {
        const Surface last = canvas();
        tools.move(at({60, 60}));
        EXPECT_FALSE(samePixels(canvas(), last)) << i;
    }
    tools.release(at({60, 60}));
    // A liquify stroke records nothing on release; the warp stays pending until it is applied or
    // cancelled.
    EXPECT_EQ(state.history.size(), 1u); // nothing recorded on release
    // Apply records one "Liquify" entry and toasts.
    applyLiquify(state);
    EXPECT_EQ(historyLabels(state).back(), "Liquify");
    EXPECT_EQ(hooks.toasts.back(), "Liquify applied");
}

TEST_F(RetouchTools, LiquifyWarpStaysWithItsLayerAcrossALayerChangeAndUndo)
{
    makeDocument(120, 120, {coordinateLayer("Top", 120, 120), coordinateLayer("Bottom", 120, 120)});
    Surface topBefore(120, 120), bottomBefore(120, 120);
    topBefore.writePixels(canvas(0).readPixels(), 0, 0);
    bottomBefore.writePixels(canvas(1).readPixels(), 0, 0);
    setOptionValue(state, "opt-liq-mode", 1);
    // Mode 1 with repeated moves at one point warps the top layer without moving the pointer.
    stroke("liquify", {{60, 60}, {60, 60}, {60, 60}});
    // Choosing the other layer records the first warp; Cancel then touches only the second one.
    layerRowClicked(state, 1, RowClick::Plain);
    EXPECT_EQ(historyLabels(state).mid(1), QStringList{"Liquify"});
    // This warp on the bottom layer stays pending while the top layer's warp is already recorded.
    stroke("liquify", {{40, 40}, {40, 40}});
    cancelLiquify(state);
    EXPECT_TRUE(surfacesMatch(canvas(1), bottomBefore));
    // The top layer keeps its recorded warp after the cancel.
    EXPECT_FALSE(samePixels(canvas(0), topBefore));

    // A pending warp is recorded before undo, which then takes exactly it back.
    state.activeLayerIdx = 1;
    stroke("liquify", {{40, 40}, {40, 40}});
    const size_t entries = state.history.size();
    undo(state);
    // The count grows by one: undo first records the pending warp as an entry, then steps back
    // over it without removing it.
    EXPECT_EQ(state.history.size(), entries + 1);
    EXPECT_TRUE(surfacesMatch(state.layers[1].canvas, bottomBefore));
    EXPECT_FALSE(samePixels(state.layers[0].canvas, topBefore));
}

TEST_F(RetouchTools, PatchBlendsTheDraggedAreaAndIgnoresShortDragsAndOffLayerSources)
{
    makeDocument(100, 60, {coordinateLayer("Background", 100, 60)});
    // With no selection the patch tool only toasts.
    stroke("patch", {{20, 20}, {70, 20}});
    EXPECT_EQ(hooks.toasts.back(), "Make a selection first, then switch to Patch tool");
    state.selection = Selection::of(Selection::Type::Rect, 10, 10, 20, 20);
    // A drag of (2, 1) counts as too short and records nothing.
    stroke("patch", {{20, 20}, {22, 21}});
    EXPECT_EQ(state.history.size(), 1u);
    // The offset of -30 puts the source at x = -20 to 0 for a selection spanning x = 10 to 30.
    stroke("patch", {{20, 20}, {-10, 20}}); // the source lies wholly off the layer
    EXPECT_EQ(state.history.size(), 1u);
    EXPECT_EQ(rgbaAt(canvas(), 12, 15)[0], 12);
    // An offset of -15 takes sources from x = -5 to 15: columns 10 to 14 have no source and keep
    // their red.
    stroke("patch", {{20, 20}, {5, 20}}); // partly off: those columns stay
    EXPECT_EQ(rgbaAt(canvas(), 12, 15)[0], 12);
    // Column 16 takes from column 1 at the default blend: 16 x 0.2 + 1 x 0.8 = 4, so red 4.
    EXPECT_EQ(rgbaAt(canvas(), 16, 15)[0], int(std::nearbyint(16 * 0.2 + 1 * 0.8)));
    EXPECT_EQ(historyLabels(state).back(), "Patch Tool");
    EXPECT_EQ(hooks.toasts.back(), "Patch applied");
    // Patching leaves the selection's bounds where they were.
    EXPECT_EQ(state.selection->bounds(), QRectF(10, 10, 20, 20));
}

TEST_F(RetouchTools, ContentAwarePatchMatchesTheSourceToTheSurroundings)
{
    // Red follows x, green follows y; a dark blot sits in the patch. The area 20 rows up has the
    // same texture but is 20 levels less green: only Content-Aware takes that away.
    Layer layer("Background", 100, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            layer.canvas.image().setPixel(x, y, qRgba(x, 100 + y, 90, 255));
    for (int y = 25; y < 35; ++y)
        for (int x = 45; x < 55; ++x)
            layer.canvas.image().setPixel(x, y, qRgba(0, 0, 0, 255));
    makeDocument(100, 60, {layer});
    // Blend 100 takes the source fully, so the green at the centre shows what each mode does to
    // it.
    setOptionValue(state, "opt-patch-blend", 100);
    struct Case {
        int mode;
        int green; // at the blot's centre
    };
    // Dragging from (50, 30) to (50, 10) takes the source 20 rows up: mode 0 copies green 100 + 10
    // = 110 into the blot's centre, while mode 1 matches it to the surroundings at 100 + 30 = 130.
    for (const Case c : {Case{0, 110}, Case{1, 130}}) {
        SCOPED_TRACE(c.mode);
        setOptionValue(state, "opt-patch-mode", c.mode);
        state.selection = Selection::of(Selection::Type::Rect, 40, 20, 20, 20);
        stroke("patch", {{50, 30}, {50, 10}});
        const auto centre = rgbaAt(canvas(), 50, 30);
        // The source sits in the same column, so red stays 50 in both modes.
        EXPECT_EQ(centre[0], 50);
        EXPECT_NEAR(centre[1], c.green, 1);
        if (c.mode == 1) {
            // Corner and edge pixels of the selection keep the original ramp of 100 + y, so the
            // patched area joins its surroundings without a seam.
            for (const QPoint p : {QPoint(40, 20), QPoint(59, 39), QPoint(41, 30)})
                EXPECT_NEAR(rgbaAt(canvas(), p.x(), p.y())[1], 100 + p.y(), 1) << p.x() << "," << p.y(); // no seam
        }
        // Undo puts the blot and the old ramp back before the next mode is tried.
        undo(state);
    }
}

TEST_F(RetouchTools, WandRectangleOnAScaledLayerIsTheForwardMapOfTheJoinedPixels)
{
    Layer layer = solidLayer("Logo", 200, 100, 0xff3366cc, 300, 300);
    layer.fx.scale = 50;
    makeDocument(800, 700, {layer, solidLayer("Background", 800, 700, 0xffffffff)});
    // (100, 100) lies off the scaled layer's surface, so the wand returns false and sets no
    // selection.
    EXPECT_FALSE(magicWandSelect(state, 100, 100)); // off the layer's surface
    EXPECT_FALSE(state.selection);
    ASSERT_TRUE(magicWandSelect(state, 400, 350));
    ASSERT_TRUE(state.selection);
    // The 200 x 100 layer shown at half size spans 100 x 50 document pixels; the selection's box
    // starts at (350, 325) and is 101 x 51.
    EXPECT_EQ(state.selection->bounds(), QRectF(350, 325, 101, 51));
}

} // namespace
} // namespace tc
