/*
 * Tests for non-destructive editing: adjustment layers that recolour the composited picture at
 * draw time in stack order, smart filters whose rendered result replaces a layer's canvas while
 * the unfiltered pixels are kept in _ndOriginal, and the before/after comparison snapshot. The
 * fixture registers adjustment types before each test, builds documents from a checker photo or
 * solid layers, and renders the full stack through _drawLayers. Smart filter renders stay pending
 * until landed, so tests call finishNDRenders before checking pixels, history and toasts.
 */
#include "core/before_after.h"
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/tabs.h"
#include "imaging/adjustment_layers.h"
#include "imaging/filter_commands.h"
#include "imaging/smart_filters.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;
using test::rgbaAt;
using test::surfacesMatch;
using Px = std::array<int, 4>;

// A picture with detail, so that blurs and noise change it.
Surface checker(int w, int h)
{
    Surface s(w, h);
    // 3 by 3 blocks alternate between two colours, so every block edge gives blurs, noise and
    // sharpening something to change.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = ((x / 3 + y / 3) % 2) ? 0xffc83c28u : 0xff1e50a0u;
    return s;
}

class NonDestructive : public EditorFixture {
protected:
    // Adjustment types must be registered before addAdjLayer can find them.
    void SetUp() override { registerAdjustmentLayers(); }

    Surface render(bool fast = false)
    {
        Surface out(state.docW, state.docH);
        Canvas2D c(out);
        // fast selects the gesture drawing path, which leaves adjustments out.
        _drawLayers(state, c, fast);
        return out;
    }
    Layer& adjustment(int index, const Params& params)
    {
        state.layers[size_t(index)].adjParams = params;
        return state.layers[size_t(index)];
    }
    void photo(int w = 24, int h = 16)
    {
        Layer l("Photo", w, h);
        l.canvas = checker(w, h);
        // The document is the photo's size, so layer and document coordinates coincide.
        makeDocument(w, h, {l});
    }
};

TEST_F(NonDestructive, AddingAnAdjustmentLayerPutsItOnTopActiveAndRecorded)
{
    makeDocument(10, 10, {solidLayer("Grey", 10, 10, 0xff646464)});
    addAdjLayer(state, "huesat");
    ASSERT_EQ(state.layers.size(), 2u);
    const Layer& adj = state.layers[0];
    EXPECT_EQ(adj.name, QString::fromUtf8("\u2b25 Hue/Saturation"));
    EXPECT_TRUE(adj.isAdjustment);
    EXPECT_EQ(adj.adjParams, (Params{{"hue", 0}, {"lightness", 0}, {"saturation", 0}}));
    EXPECT_EQ(adj.canvas.size(), QSize(10, 10));
    // A new adjustment layer carries a transparent canvas of document size, so it adds no paint of
    // its own.
    EXPECT_EQ(rgbaAt(adj.canvas, 5, 5)[3], 0);
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.selectedLayerIdxs, std::vector<int>{0});
    EXPECT_EQ(historyLabels(state).back(), "Add Hue/Saturation");
    EXPECT_EQ(hooks.toasts.back(), QString::fromUtf8("Adjustment layer added \u2014 double-click it to edit"));
    // An unknown type adds nothing.
    addAdjLayer(state, "bogus");
    EXPECT_EQ(state.layers.size(), 2u);
}

TEST_F(NonDestructive, AdjustmentsApplyInStackOrderOverTheWholePictureUntilHidden)
{
    makeDocument(8, 4, {solidLayer("Grey", 8, 4, 0xff646464)});
    addAdjLayer(state, "invert");
    addAdjLayer(state, "brightness");
    // addAdjLayer puts each new layer on top, so brightness sits at index 0 above invert at index
    // 1.
    adjustment(0, {{"brightness", 20}, {"contrast", 0}});
    // Brightness on top, invert below: invert(brightness(100)) = 255 - 151.
    EXPECT_EQ(rgbaAt(render(), 3, 2), (Px{104, 104, 104, 255}));
    moveLayerTo(state, 0, 1);
    ASSERT_EQ(state.layers[0].adjType, "invert");
    // brightness(invert(100)) = 155 + 51.
    EXPECT_EQ(rgbaAt(render(), 3, 2), (Px{206, 206, 206, 255}));
    EXPECT_EQ(rgbaAt(render(true), 3, 2), (Px{100, 100, 100, 255})) << "gestures draw without adjustments";
    state.layers[1].visible = false;
    // With invert hidden only brightness acts: 100 + 51 = 155.
    EXPECT_EQ(rgbaAt(render(), 3, 2), (Px{155, 155, 155, 255}));
    // An adjustment at the bottom still acts on what lies above it; painting on it shows as paint.
    state.layers[1].visible = true;
    moveLayerTo(state, 0, 2);
    // Moving index 0 to 2 twice carries both adjustments below the grey layer, which ends at index
    // 0 with invert at 1 and brightness at 2.
    moveLayerTo(state, 0, 2);
    ASSERT_TRUE(state.layers[2].isAdjustment && state.layers[1].isAdjustment);
    state.layers.insert(state.layers.begin(), solidLayer("Red", 4, 4, 0xffff0000));
    EXPECT_EQ(rgbaAt(render(), 1, 1), (Px{51, 255, 255, 255})) << "red, inverted, then brightened by 20";
}

TEST_F(NonDestructive, AdjustmentsChangeOnlyTheAreaTheyAreGiven)
{
    Surface target(6, 6);
    target.fill(0xff646464);
    Layer adj("\u2b25 Color Balance", 6, 6);
    adj.isAdjustment = true;
    adj.adjType = "colorbalance";
    adj.adjParams = {{"r", 40}, {"g", 0}, {"b", -40}};
    // Only the 2 by 2 area at 2,2 changes: red 100 + 102 = 202, and blue 100 - 102 clamps to 0.
    _applyAdjustment(target, adj, QRect(2, 2, 2, 2));
    EXPECT_EQ(rgbaAt(target, 2, 3), (Px{202, 100, 0, 255}));
    // Points 4,3 and 1,1 lie just outside the rectangle, which covers x and y from 2 to 3.
    EXPECT_EQ(rgbaAt(target, 4, 3), (Px{100, 100, 100, 255}));
    EXPECT_EQ(rgbaAt(target, 1, 1), (Px{100, 100, 100, 255}));
}

TEST_F(NonDestructive, SmartFilterAddedThenRemovedRestoresThePixels)
{
    photo();
    const Surface before = state.layers[0].canvas;
    addNDFilter(state, "blur");
    finishNDRenders(state);
    Layer& l = state.layers[0];
    ASSERT_EQ(l.ndFilters.size(), 1u);
    EXPECT_EQ(l.ndFilters[0].name, "Gaussian Blur");
    EXPECT_EQ(l.ndFilters[0].params, (Params{{"radius", 5}}));
    EXPECT_TRUE(l.hasSmartFilters());
    EXPECT_FALSE(surfacesMatch(l.canvas, before, 0, "nd-blurred")) << "the blur shows";
    EXPECT_EQ(historyLabels(state).back(), "Add Smart Filter: Gaussian Blur");
    EXPECT_EQ(hooks.toasts.back(), "Smart filter added: Gaussian Blur");

    addNDFilter(state, "noise");
    finishNDRenders(state);
    const int blurId = state.layers[0].ndFilters[0].id, noiseId = state.layers[0].ndFilters[1].id;
    // Filter ids grow as filters are added, so the newer noise has the larger id.
    EXPECT_GT(noiseId, blurId);
    removeNDFilter(state, blurId);
    removeNDFilter(state, noiseId); // lands the first removal, then records its own
    finishNDRenders(state);
    EXPECT_TRUE(state.layers[0].ndFilters.empty());
    EXPECT_TRUE(surfacesMatch(state.layers[0].canvas, before, 0, "nd-restored"));
    EXPECT_TRUE(state.layers[0].hasSmartFilters()) << "the saved pixels stay with an emptied stack";
    EXPECT_EQ(historyLabels(state).back(), "Remove Smart Filter");
    // Undo restores the stack as it was before the second removal, holding only noise.
    undo(state);
    ASSERT_EQ(state.layers[0].ndFilters.size(), 1u);
    EXPECT_EQ(state.layers[0].ndFilters[0].type, "noise");
}

TEST_F(NonDestructive, TogglingReRendersWithoutHistoryAndTheNewestToggleWins)
{
    photo();
    const Surface before = state.layers[0].canvas;
    addNDFilter(state, "noise");
    finishNDRenders(state);
    const Surface noisy = state.layers[0].canvas;
    const int entries = int(state.history.size());
    const int id = state.layers[0].ndFilters[0].id;
    // An odd number of toggles leaves the filter disabled, and the canvas then shows the saved
    // pixels.
    toggleNDFilter(state, id);
    toggleNDFilter(state, id); // before the first render lands
    toggleNDFilter(state, id);
    finishNDRenders(state);
    EXPECT_FALSE(state.layers[0].ndFilters[0].enabled);
    EXPECT_TRUE(surfacesMatch(state.layers[0].canvas, before, 0, "nd-off"));
    toggleNDFilter(state, id);
    finishNDRenders(state);
    EXPECT_TRUE(state.layers[0].ndFilters[0].enabled);
    EXPECT_FALSE(surfacesMatch(state.layers[0].canvas, noisy, 0, "nd-fresh-noise")) << "new noise at every re-render";
    // Toggling re-renders but never records history.
    EXPECT_EQ(int(state.history.size()), entries);
}

TEST_F(NonDestructive, ARenderInProgressLandsBeforeAnotherEditAndGoesWithAHistoryRestore)
{
    photo();
    addLayer(state); // "Add Layer" on top; the photo is below
    state.activeLayerIdx = 1;
    addNDFilter(state, "blur");
    // The filter joins the stack only when its render lands, here forced by the next edit.
    EXPECT_TRUE(state.layers[1].ndFilters.empty()) << "nothing changes before the render lands";
    centerLayerOnCanvas(state);
    // Centering lands the pending render first, so the smart filter's entry precedes Center Layer
    // in the history.
    EXPECT_EQ(state.layers[1].ndFilters.size(), 1u);
    const QStringList labels = historyLabels(state);
    ASSERT_GE(labels.size(), 2);
    EXPECT_EQ(labels[labels.size() - 2], "Add Smart Filter: Gaussian Blur");
    EXPECT_EQ(labels.back(), "Center Layer");

    const Surface shown = state.layers[1].canvas;
    addNDFilter(state, "sharpen");
    undo(state); // drops the render in progress, then undoes the last recorded edit
    finishNDRenders(state);
    EXPECT_EQ(state.layers[1].ndFilters.size(), 1u);
    // The layer keeps one filter, and its canvas equals the pixels shown before sharpen was
    // requested.
    EXPECT_TRUE(surfacesMatch(state.layers[1].canvas, shown, 0, "nd-undone"));
}

TEST_F(NonDestructive, EditPromptsTakeFiniteNumbersInTheDialogRangeOnly)
{
    photo();
    addNDFilter(state, "vignette");
    finishNDRenders(state);
    const int id = state.layers[0].ndFilters[0].id;
    const Surface original = *state.layers[0]._ndOriginal;
    const int entries = int(state.history.size());
    // Vignette: amount 0..100, size 20..100 (the Vignette dialog's).
    for (const char* refused : {"abc", "", "nan", "inf", "1e999", "19", "101", "-5"}) {
        hooks.answers = {QString("60"), QString(refused)};
        editNDFilter(state, id);
        finishNDRenders(state);
        EXPECT_EQ(state.layers[0].ndFilters[0].params, (Params{{"amount", 50}, {"size", 50}})) << refused;
        EXPECT_EQ(int(state.history.size()), entries) << refused;
        EXPECT_EQ(hooks.toasts.back(), "Enter a number from 20 to 100") << refused;
    }
    EXPECT_EQ(hooks.prompts.back(), QString::fromUtf8("Vignette \u2014 size:"));
    // The prompt offers the current value as its default.
    EXPECT_EQ(hooks.proposals.back(), "50");
    // A dismissed prompt keeps its value; size 100 darkens nothing.
    hooks.answers = {std::nullopt, QString(" 100 ")};
    editNDFilter(state, id);
    finishNDRenders(state);
    EXPECT_EQ(state.layers[0].ndFilters[0].params, (Params{{"amount", 50}, {"size", 100}}));
    EXPECT_EQ(historyLabels(state).back(), "Edit Smart Filter");
    EXPECT_TRUE(surfacesMatch(state.layers[0].canvas, original, 0, "nd-vignette-100"));
}

TEST_F(NonDestructive, PixelEditsOfASmartFilterLayerAreRefusedAndGeometryReachesTheSavedPixels)
{
    photo(24, 16);
    addNDFilter(state, "sharpen");
    finishNDRenders(state);
    const int entries = int(state.history.size());
    const Surface shown = state.layers[0].canvas;
    // Destructive filters are refused on a smart-filter layer, and the canvas keeps its same
    // storage.
    EXPECT_FALSE(runFilterNow(state, "invert"));
    EXPECT_EQ(hooks.toasts.back(), kSmartFilterRefusal);
    EXPECT_TRUE(state.layers[0].canvas.sharesPixelsWith(shown));
    EXPECT_EQ(int(state.history.size()), entries);

    rotateLayer(state, 90);
    // A 90-degree turn makes 24 by 16 into 16 by 24, for both the kept original and the shown
    // canvas.
    EXPECT_EQ(state.layers[0]._ndOriginal->size(), QSize(16, 24));
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(16, 24));
    addNDFilter(state, "brightness"); // renders from the turned pixels
    finishNDRenders(state);
    EXPECT_EQ(state.layers[0].ndFilters.size(), 2u);
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(16, 24));

    // Rasterizing drops the stack and the kept pixels, after which destructive filters are allowed
    // again.
    rasterizeSmartObject(state);
    EXPECT_FALSE(state.layers[0].hasSmartFilters());
    EXPECT_TRUE(state.layers[0].ndFilters.empty());
    EXPECT_TRUE(runFilterNow(state, "invert"));
}

TEST_F(NonDestructive, BeforeSnapshotFollowsItsTabAndAnyRedrawEndsTheComparison)
{
    photo();
    showBefore(state);
    // Before a snapshot exists, showBefore only shows a toast.
    EXPECT_FALSE(state._showingBefore);
    EXPECT_EQ(hooks.toasts.back(), QString::fromUtf8("No original to compare \u2014 open an image first"));
    _saveBeforeSnapshot(state);
    EXPECT_TRUE(state._beforeSnapshot.sharesPixelsWith(state.layers[0].canvas)) << "one plain layer is the picture";
    const Surface first = state._beforeSnapshot;
    showBefore(state);
    EXPECT_TRUE(state._showingBefore);
    showAfter(state);
    EXPECT_FALSE(state._showingBefore);
    showBefore(state);
    composite(state);
    _doComposite(state);
    EXPECT_FALSE(state._showingBefore) << "the menu's comparison lasts until the next redraw";

    // newTab is called only once a project list with an active tab exists, so this creates one if
    // the fixture's state has none.
    if (state.projects.empty()) {
        state.projects.push_back(ProjectTab{});
        state.activeTabIdx = 0;
    }
    newTab(state);
    // A new tab starts with no snapshot, and switching back restores the first tab's own, so
    // snapshots are kept per tab.
    EXPECT_TRUE(state._beforeSnapshot.isNull());
    switchTab(state, 0);
    EXPECT_TRUE(state._beforeSnapshot.sharesPixelsWith(first));
}

} // namespace
} // namespace tc
