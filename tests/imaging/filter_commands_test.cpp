/*
 * Checks the filter commands on a whole editor state: which pixels of the active layer change,
 * which history entries and toasts appear, and when nothing is done at all. Selections are given
 * in document coordinates; they are moved by the layer's offset and cut to its surface. Shape
 * selections filter their bounding box, coverage selections mix by coverage, and some filters
 * always take the whole surface. The fixture's twoLayers puts an opaque (200, 100, 50) layer at
 * index 0 over a white background, and kInverted is 255 minus each of its colour channels.
 */
#include "core/history.h"
#include "imaging/filter_commands.h"
#include "imaging_support.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::historyLabels;
using test::rgbaAt;

class FilterCommands : public test::EditorFixture {
protected:
    // One opaque layer of (200, 100, 50) on top of a white background.
    void twoLayers(int w, int h, double x = 0, double y = 0, int docW = 100, int docH = 80)
    {
        std::vector<Layer> layers;
        layers.push_back(solidLayer("Top", w, h, 0xffc86432, x, y));
        layers.push_back(solidLayer("Background", docW, docH, 0xffffffff));
        makeDocument(docW, docH, std::move(layers));
    }
    Layer& top() { return state.layers[0]; }
    static constexpr std::array<int, 4> kOriginal{200, 100, 50, 255};
    static constexpr std::array<int, 4> kInverted{55, 155, 205, 255};
};

TEST_F(FilterCommands, WithoutASelectionTheWholeSurfaceOfAnOffsetLayerChanges)
{
    // A 6000 x 4000 layer at (-2500, -1500) in a 1000 x 1000 document: all of it is filtered, not a
    // document-sized corner from its own 0, 0.
    twoLayers(6000, 4000, -2500, -1500, 1000, 1000);
    ASSERT_TRUE(applyFilter(state, "invert"));
    // (2500, 1500) and (3499, 2499) are the layer pixels under the document's first and last
    // pixels; (0, 0) and (5999, 3999) lie outside the document and must change too.
    for (auto [x, y] : {std::pair{0, 0}, {2500, 1500}, {3499, 2499}, {5999, 3999}})
        EXPECT_EQ(rgbaAt(top().canvas, x, y), kInverted) << x << "," << y;
    EXPECT_EQ(historyLabels(state).back(), "Invert");
}

TEST_F(FilterCommands, ASelectionIsMovedIntoTheLayerAndCutToItsSurface)
{
    // Layer at (+40, +20), selection at (100, 100) 10 x 10: layer pixels from (60, 80).
    twoLayers(200, 150, 40, 20, 400, 300);
    // In layer coordinates the fractional rectangle starts near (60.7, 80.2), yet the region
    // filtered is exactly 10 by 10 from (60, 80).
    state.selection = Selection::of(Selection::Type::Rect, 100.7, 100.2, 10.9, 10.5);
    ASSERT_TRUE(applyFilter(state, "invert"));
    EXPECT_EQ(rgbaAt(top().canvas, 60, 80), kInverted);
    EXPECT_EQ(rgbaAt(top().canvas, 69, 89), kInverted);
    EXPECT_EQ(rgbaAt(top().canvas, 70, 80), kOriginal);
    EXPECT_EQ(rgbaAt(top().canvas, 59, 80), kOriginal);
    EXPECT_EQ(selectionRegion(*state.selection, 40, 20, QSize(200, 150)), QRect(60, 80, 10, 10));
    // Half off the surface: only the part on it; wholly off it: nothing changes or is recorded.
    EXPECT_EQ(selectionRegion(Selection::of(Selection::Type::Rect, 230, 160, 50, 50), 40, 20, QSize(200, 150)),
              QRect(190, 140, 10, 10));
    // At (500, 500) the region would start at layer (460, 480), past the surface, so applyFilter
    // returns false and history keeps its length.
    state.selection = Selection::of(Selection::Type::Rect, 500, 500, 10, 10);
    const int entries = int(state.history.size());
    EXPECT_FALSE(applyFilter(state, "invert"));
    EXPECT_EQ(int(state.history.size()), entries);
}

TEST_F(FilterCommands, ShapesFilterTheirBoxAndCoverageSelectionsMixByCoverage)
{
    twoLayers(100, 80);
    // An ellipse filters its whole bounding rectangle, corners included.
    state.selection = Selection::of(Selection::Type::Ellipse, 10, 10, 20, 20);
    applyFilter(state, "invert");
    EXPECT_EQ(rgbaAt(top().canvas, 10, 10), kInverted);
    // (30, 10) is the first column past the ellipse's 20-pixel-wide box.
    EXPECT_EQ(rgbaAt(top().canvas, 30, 10), kOriginal);
    undo(state);

    // A coverage of 255, 128 and 0: inverted, half way, unchanged.
    QImage coverage(3, 1, QImage::Format_Alpha8);
    const uchar values[] = {255, 128, 0};
    std::copy(std::begin(values), std::end(values), coverage.scanLine(0));
    // The 3 by 1 coverage sits at document (50, 40), which is layer (50, 40) since this layer has
    // no offset.
    state.selection = Selection::ofCoverage(coverage, QPoint(50, 40));
    applyFilter(state, "invert");
    EXPECT_EQ(rgbaAt(top().canvas, 50, 40), kInverted);
    // Each original and inverted channel sum to 255, so half coverage lands near 127.5 in every
    // channel, hence the tolerance of 1.
    EXPECT_TRUE(test::rgbaNear(rgbaAt(top().canvas, 51, 40), {127, 128, 128, 255}, 1));
    EXPECT_EQ(rgbaAt(top().canvas, 52, 40), kOriginal);
    EXPECT_EQ(rgbaAt(top().canvas, 49, 40), kOriginal);
}

TEST_F(FilterCommands, WholeSurfaceFiltersIgnoreTheSelectionAndSayWhatTheyDid)
{
    struct Case {
        const char* type;
        // label is the expected last history entry and toast the expected last toast, empty for
        // filters that show none.
        QString label, toast;
    };
    for (const Case& c : {Case{"photoFilter", "Photo Filter (Warming)", "Warming filter applied"},
                          Case{"photoFilterCool", "Photo Filter (Cooling)", "Cooling filter applied"},
                          Case{"HDRTone", "HDR Toning", "HDR toning applied"},
                          Case{"chromaticAberration", "Fix Chromatic Aberration", "Chromatic aberration fixed"},
                          Case{"edge", "Edge", ""}, Case{"pixelate", "Pixelate", ""}}) {
        twoLayers(60, 40);
        state.selection = Selection::of(Selection::Type::Rect, 0, 0, 5, 5);
        const Surface before = top().canvas;
        ASSERT_TRUE(applyFilter(state, c.type)) << c.type;
        EXPECT_EQ(historyLabels(state).back(), c.label);
        EXPECT_EQ(hooks.toasts.isEmpty() ? QString() : hooks.toasts.back(), c.toast) << c.type;
        // A toast marks the whole-surface filters; for them (59, 39), far outside the 5 by 5
        // selection, must change, except chromatic aberration, whose red and blue shifts leave a
        // single-colour layer as it was.
        const bool wholeSurface = !c.toast.isEmpty();
        if (wholeSurface && QString(c.type) != "chromaticAberration") {
            EXPECT_NE(rgbaAt(top().canvas, 59, 39), rgbaAt(before, 59, 39)) << c.type;
        }
    }
}

TEST_F(FilterCommands, WhileItsMaskIsEditedALayersColourPixelsAreFiltered)
{
    twoLayers(60, 40);
    Surface mask(60, 40);
    mask.fill(0xff808080);
    top().mask = mask;
    // With the mask being edited the colour canvas is still filtered, and the mask keeps sharing
    // pixels with the surface it was set from.
    state.editingMask = true;
    ASSERT_TRUE(applyFilter(state, "invert"));
    EXPECT_EQ(rgbaAt(top().canvas, 5, 5), kInverted);
    EXPECT_TRUE(top().mask->sharesPixelsWith(mask));
}

TEST_F(FilterCommands, NothingChangesOrIsRecordedWithoutSomethingToFilter)
{
    twoLayers(60, 40);
    const int entries = int(state.history.size());
    // None of these may act: an unknown type, a filter that opens a dialog, a group layer, and an
    // active index past the three layers.
    EXPECT_FALSE(applyFilter(state, "bogus"));
    EXPECT_FALSE(applyFilter(state, "blur")) << "dialog filters are not immediate";
    EXPECT_FALSE(runFilterNow(state, "bogus"));
    Layer group("Group", 0, 0);
    group.isGroup = true;
    state.layers.insert(state.layers.begin(), group);
    state.activeLayerIdx = 0;
    EXPECT_FALSE(applyFilter(state, "invert"));
    autoEnhance(state);
    state.activeLayerIdx = 7;
    EXPECT_FALSE(applyFilter(state, "invert"));
    EXPECT_EQ(int(state.history.size()), entries);
    EXPECT_TRUE(hooks.toasts.isEmpty());
}

TEST_F(FilterCommands, AutoEnhanceRecordsOnlyWhenThereArePixelsToEnhance)
{
    std::vector<Layer> layers;
    layers.push_back(solidLayer("Clear", 20, 20, 0x05000000));
    makeDocument(20, 20, std::move(layers));
    // A layer of alpha 5 records nothing; filled opaque, the same layer records Auto Enhance.
    autoEnhance(state);
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"});
    top().canvas.fill(0xff406080);
    autoEnhance(state);
    EXPECT_EQ(historyLabels(state).back(), "Auto Enhance");
    EXPECT_EQ(hooks.toasts.back(), "Auto enhancement applied");
}

TEST_F(FilterCommands, ContentAwareFillTakesColourFromAroundTheSelection)
{
    twoLayers(100, 80);
    // Without a selection the fill only toasts and records nothing.
    contentAwareFill(state, 1);
    EXPECT_EQ(hooks.toasts.back(), "Make a selection first");
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"});

    // A red square in an otherwise orange layer: filled from the orange around it.
    for (int y = 30; y < 40; ++y)
        for (int x = 40; x < 50; ++x)
            top().canvas.row(y)[x] = 0xffff0000;
    state.selection = Selection::of(Selection::Type::Rect, 40, 30, 10, 10);
    contentAwareFill(state, 1);
    EXPECT_EQ(rgbaAt(top().canvas, 45, 35), kOriginal);
    EXPECT_EQ(rgbaAt(top().canvas, 40, 30), kOriginal);
    EXPECT_EQ(historyLabels(state).back(), "Content-Aware Fill");
    EXPECT_EQ(hooks.toasts.back(), "Content-aware fill applied");

    // Covering the whole layer: no samples, nothing changes, the entry is still recorded.
    top().canvas.row(0)[0] = 0xff0000ff;
    const Surface before = top().canvas;
    state.selection = Selection::of(Selection::Type::Rect, 0, 0, 100, 80);
    contentAwareFill(state, 2);
    EXPECT_TRUE(test::surfacesMatch(top().canvas, before));
    EXPECT_EQ(state.history.size(), 3u);
}

TEST_F(FilterCommands, UndoBringsBackThePixelsAndRedrawsAskForTheChangedRectangle)
{
    twoLayers(50, 40, 10, 5);
    state.selection = Selection::of(Selection::Type::Rect, 20, 15, 10, 10);
    // Clearing the pending region first leaves only this filter's rectangle, given in document
    // coordinates, while the changed layer pixels start at (10, 10) because of the (10, 5) offset.
    state._pendingDirty = QRegion();
    applyFilter(state, "posterize");
    EXPECT_EQ(state._pendingDirty, QRegion(20, 15, 10, 10));
    EXPECT_NE(rgbaAt(top().canvas, 10, 10), kOriginal);
    undo(state);
    EXPECT_EQ(rgbaAt(top().canvas, 10, 10), kOriginal);
}

// From the menu a filter runs as a background task: applied and recorded when it ends, nothing at
// all when the user cancels it.
TEST_F(FilterCommands, MenuFiltersRunInTheBackgroundAndCanBeCancelled)
{
    // With deferTasks set, runFilterTask queues its task in hooks.deferred instead of running it.
    hooks.deferTasks = true;
    for (const bool cancel : {true, false}) {
        twoLayers(50, 40);
        const auto before = historyLabels(state);
        runFilterTask(state, "invert");
        ASSERT_EQ(hooks.deferred.size(), 1u);
        EXPECT_EQ(rgbaAt(top().canvas, 5, 5), kOriginal) << "applied only when the run ends";
        // The task is run by hand: work alone must leave layer and history untouched, and finish,
        // called only when not cancelled, applies and records.
        BackgroundTask task = std::move(hooks.deferred.front());
        hooks.deferred.clear();
        TaskProgress progress;
        if (cancel)
            progress.cancel();
        task.work(progress);
        if (!progress.cancelled())
            task.finish();
        EXPECT_EQ(rgbaAt(top().canvas, 5, 5), cancel ? kOriginal : kInverted) << cancel;
        EXPECT_EQ(historyLabels(state).size(), before.size() + (cancel ? 0 : 1)) << cancel;
    }
}

} // namespace
} // namespace tc
