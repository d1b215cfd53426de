/*
 * Tests for LivePreview, the session that shows a filter on the first layer before it is
 * committed. Each test builds a document with Preview::photo and opens a session with
 * LivePreview::open or editAdjustment. It feeds the session settings through preview, ends it with
 * apply or cancel, and checks the layer's pixels, the history labels and the signals emitted.
 * Surfaces are compared by shared storage, meaning nothing was redrawn, or by pixel values against
 * an offline render from test::filtered.
 */
#include "core/history.h"
#include "imaging/filter_commands.h"
#include "imaging/live_preview.h"
#include "imaging_support.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace tc {
namespace {

using test::historyLabels;

class Preview : public test::EditorFixture {
protected:
    // A layer of random opaque colours on a white background.
    void photo(int w, int h, double x = 0, double y = 0)
    {
        // The fixed seed 9 gives the same picture on every run, so a failure can be reproduced.
        std::mt19937 gen(9);
        std::vector<test::Rgba> pixels;
        for (int i = 0; i < w * h; ++i)
            pixels.push_back({int(gen() % 256), int(gen() % 256), int(gen() % 256), 255});
        Layer layer("Photo", 0, 0);
        layer.canvas = test::surfaceOf(w, h, pixels);
        layer.x = x, layer.y = y;
        std::vector<Layer> layers;
        layers.push_back(std::move(layer));
        // The white background is document-sized, while the photo may be smaller and offset, which
        // the moved-layer test relies on.
        layers.push_back(solidLayer("Background", 200, 150, 0xffffffff));
        makeDocument(200, 150, std::move(layers));
    }
    Surface& pixels() { return state.layers[0].canvas; }
    // Uses the same default-then-override merge as test::filtered, so a preview here and a
    // reference render there get identical settings.
    static FilterSettings with(std::string_view type, Params values)
    {
        FilterSettings s = defaultSettings(*findFilter(type));
        for (const auto& [k, v] : values)
            s.values[k] = v;
        return s;
    }
};

TEST_F(Preview, ApplyWithoutAChangeKeepsThePixelsAndStillRecordsTheTitle)
{
    photo(64, 48);
    const Surface before = pixels();
    auto preview = LivePreview::open(state, "blur");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title(), "Gaussian Blur");
    EXPECT_EQ(state.currentFilter, "blur");
    QSignalSpy closed(preview.get(), &LivePreview::closed);
    preview->apply();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_TRUE(closed.at(0).at(0).toBool());
    // With no preview run, apply keeps the very same pixel storage, yet history still gains an
    // entry named after the filter's title.
    EXPECT_TRUE(pixels().sharesPixelsWith(before));
    EXPECT_EQ(historyLabels(state).back(), "Gaussian Blur");
}

TEST_F(Preview, CancelRestoresTheExactPixelsAfterPreviews)
{
    photo(64, 48);
    const Surface before = pixels();
    auto preview = LivePreview::open(state, "huesat");
    preview->preview(with("huesat", {{"hue", 40}}));
    preview->preview(with("huesat", {{"saturation", -60}}));
    preview->waitForPreview();
    // At least the last of the two previews reached the layer, so the cancel below has something
    // to restore.
    EXPECT_FALSE(test::surfacesMatch(pixels(), before));
    const int entries = int(state.history.size());
    preview->cancel();
    EXPECT_TRUE(test::surfacesMatch(pixels(), before));
    // Cancel must neither add nor drop history entries.
    EXPECT_EQ(int(state.history.size()), entries);
    EXPECT_FALSE(preview->isOpen());
}

TEST_F(Preview, ApplyAfterABurstOfChangesEqualsTheFinalPreview)
{
    photo(160, 120);
    const Surface before = pixels();
    auto preview = LivePreview::open(state, "blur");
    QSignalSpy shown(preview.get(), &LivePreview::previewShown);
    // Thirty-one requests arrive faster than a blur finishes and older ones may be dropped, hence
    // at most 31 previewShown signals rather than exactly 31.
    for (int r = 1; r <= 30; ++r)
        preview->preview(with("blur", {{"radius", r}}));
    preview->preview(with("blur", {{"radius", 7}}));
    // Apply while the last one may still be running: it waits for it, never for older ones.
    QSignalSpy closed(preview.get(), &LivePreview::closed);
    preview->apply();
    preview->waitForPreview();
    ASSERT_EQ(closed.count(), 1);
    // Matching an offline radius 7 render of the untouched pixels shows the applied result is the
    // last request alone, not stacked on earlier previews.
    EXPECT_TRUE(test::surfacesMatch(pixels(), test::filtered("blur", {{"radius", 7}}, before)));
    EXPECT_LE(shown.count(), 31);
    EXPECT_EQ(historyLabels(state).back(), "Gaussian Blur");
    // One undo reaches the original, so the whole burst plus apply forms a single history step.
    undo(state);
    EXPECT_TRUE(test::surfacesMatch(pixels(), before));
}

TEST_F(Preview, ResultsArriveThroughTheEventLoopAndOlderOnesAreDropped)
{
    photo(200, 150);
    const Surface before = pixels();
    auto preview = LivePreview::open(state, "motionblur");
    QSignalSpy busy(preview.get(), &LivePreview::busyChanged);
    preview->preview(with("motionblur", {{"distance", 50}, {"angle", 30}}));
    // The second request supersedes the distance 50 one; only its result may reach the layer.
    preview->preview(with("motionblur", {{"distance", 4}}));
    EXPECT_TRUE(preview->busy());
    QDeadlineTimer deadline(10000);
    // Spins the Qt event loop until the session is idle or 10 seconds pass, since here results are
    // delivered as events rather than awaited with waitForPreview.
    while (preview->busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(preview->busy());
    EXPECT_TRUE(test::surfacesMatch(pixels(), test::filtered("motionblur", {{"distance", 4}}, before)));
    // busyChanged must fire at least twice, first with true and last with false.
    ASSERT_GE(busy.count(), 2);
    EXPECT_TRUE(busy.first().at(0).toBool());
    EXPECT_FALSE(busy.last().at(0).toBool());
}

TEST_F(Preview, RandomFiltersApplyTheNoiseTheyShowed)
{
    photo(64, 48);
    auto preview = LivePreview::open(state, "noise");
    preview->preview(with("noise", {{"amount", 60}}));
    preview->waitForPreview();
    const Surface first = pixels();
    preview->preview(with("noise", {{"amount", 60}}));
    preview->waitForPreview();
    const Surface shown = pixels();
    // Identical noise requests draw different pixels, so apply must keep what was shown rather
    // than render again.
    EXPECT_FALSE(test::surfacesMatch(shown, first)) << "every preview draws new noise";
    preview->apply();
    EXPECT_TRUE(pixels().sharesPixelsWith(shown));
    EXPECT_EQ(historyLabels(state).back(), "Add Noise");
}

TEST_F(Preview, PreviewsChangeOnlyTheRegionOfAMovedLayer)
{
    photo(100, 100, 40, 20);
    const Surface before = pixels();
    state.selection = Selection::of(Selection::Type::Rect, 100, 100, 10, 10);
    auto preview = LivePreview::open(state, "brightness");
    ASSERT_TRUE(preview);
    // The selection at document 100,100 minus the layer offset 40,20 gives layer coordinates
    // 60,80, keeping the 10 by 10 size.
    EXPECT_EQ(preview->region(), QRect(60, 80, 10, 10));
    preview->preview(with("brightness", {{"brightness", -100}}));
    preview->waitForPreview();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 60 && x < 70 && y >= 80 && y < 90;
            // Every pixel outside that rectangle must equal the original, and every pixel inside
            // must differ after brightness -100.
            ASSERT_EQ(test::rgbaAt(pixels(), x, y) == test::rgbaAt(before, x, y), !inside) << x << "," << y;
        }
    preview->apply();
}

TEST_F(Preview, RefusesWhatItCannotFilter)
{
    photo(20, 20);
    state.currentFilter = "blur";
    EXPECT_FALSE(LivePreview::open(state, "bogus"));
    // A layer at the origin maps document 150,100 to layer 150,100, beyond the 20 by 20 photo, so
    // no region is left to filter.
    state.selection = Selection::of(Selection::Type::Rect, 150, 100, 10, 10); // off the layer
    EXPECT_FALSE(LivePreview::open(state, "blur"));
    EXPECT_TRUE(LivePreview::open(state, "curves")) << "curves never consult the selection";
    state.selection.reset();
    // A group layer is refused for levels, and editAdjustment refuses index 1, the white
    // background, which is not an adjustment layer.
    state.layers[0].isGroup = true;
    EXPECT_FALSE(LivePreview::open(state, "levels"));
    EXPECT_FALSE(LivePreview::editAdjustment(state, 1));
}

TEST_F(Preview, AdjustmentEditModeWritesParametersLiveAndCancelPutsThemBack)
{
    photo(20, 20);
    // Inserted at the front, it becomes index 0 and the photo moves to index 1.
    Layer adjustment("\u2b25 Brightness/Contrast", 200, 150);
    adjustment.isAdjustment = true;
    adjustment.adjType = "brightness";
    adjustment.adjParams = {{"brightness", 0}, {"contrast", 0}};
    state.layers.insert(state.layers.begin(), adjustment);
    pushHistory(state, "Add Brightness/Contrast");

    auto edit = LivePreview::editAdjustment(state, 0);
    ASSERT_TRUE(edit);
    EXPECT_EQ(state.currentFilter, "_adj_0");
    EXPECT_EQ(edit->title(), "Adj: Brightness/Contrast");
    FilterSettings s;
    s.values = {{"brightness", 20.4}, {"contrast", -5}};
    edit->preview(s);
    // Parameters reach the layer during preview, not only at apply; the 20.4 given reads back as
    // 20.
    EXPECT_EQ(state.layers[0].adjParams, (Params{{"brightness", 20}, {"contrast", -5}}));
    edit->cancel();
    EXPECT_EQ(state.layers[0].adjParams, (Params{{"brightness", 0}, {"contrast", 0}}));
    // Cancel records nothing, so the last label is still the one pushed before editing.
    EXPECT_EQ(historyLabels(state).back(), "Add Brightness/Contrast");

    edit = LivePreview::editAdjustment(state, 0);
    edit->preview(s);
    edit->apply();
    EXPECT_EQ(historyLabels(state).back(), "Edit Adjustment");
    // A single undo removes the entry recorded by apply and restores the zero parameters.
    undo(state);
    EXPECT_EQ(state.layers[0].adjParams, (Params{{"brightness", 0}, {"contrast", 0}}));
}

} // namespace
} // namespace tc
