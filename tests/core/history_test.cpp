#include "core/canvas2d.h"
#include "core/document.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/pixel_version.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

// Layer styles belong to another library; a stand-in lets this test attach one.
namespace tc {
struct LayerStyles {
    int shadowSize = 0;
};
} // namespace tc

namespace tc {
namespace {

using test::EditorFixture;

class History : public EditorFixture {
protected:
    void SetUp() override { makeDocument(64, 64, {solidLayer("Background", 64, 64, 0xffffffff)}); }

    // An edit that records an entry: paints a 4 x 4 square of `argb` at (x, 0).
    void paintEdit(int x, uint32_t argb, const QString& label)
    {
        Canvas2D c(state.layers[0].canvas);
        c.setFillStyle(Rgba{uint8_t(redOf(argb)), uint8_t(greenOf(argb)), uint8_t(blueOf(argb)), 1.0});
        c.fillRect(x, 0, 4, 4);
        pushHistory(state, label);
    }
};

TEST_F(History, KeepsTheLastTwentyEntries)
{
    for (int i = 1; i <= 25; ++i)
        paintEdit(i * 4 % 60, 0xff000000 + uint32_t(i), "Edit " + QString::number(i));
    ASSERT_EQ(state.history.size(), 20u);
    EXPECT_EQ(state.history.front().label, "Edit 6");
    EXPECT_EQ(state.history.back().label, "Edit 25");
    for (int i = 0; i < 30; ++i)
        undo(state);
    EXPECT_EQ(state.historyIdx, 0);
    EXPECT_EQ(state.layers[0].canvas.pixel(24, 0), 0xff000006u); // edit 6 painted at x = 24
    EXPECT_EQ(state.layers[0].canvas.pixel(28, 0), 0xffffffffu); // edit 7 is undone
}

TEST_F(History, AnEditAfterUndoDropsTheRedoBranch)
{
    paintEdit(0, 0xffff0000, "A");
    paintEdit(8, 0xff00ff00, "B");
    paintEdit(16, 0xff0000ff, "C");
    undo(state);
    undo(state);
    paintEdit(24, 0xff000000, "D");
    ASSERT_EQ(state.history.size(), 3u);
    EXPECT_EQ(state.history[1].label, "A");
    EXPECT_EQ(state.history[2].label, "D");
    EXPECT_EQ(state.historyIdx, 2);
    redo(state);
    EXPECT_EQ(state.historyIdx, 2);
    // D's document has A but not B or C.
    EXPECT_EQ(state.layers[0].canvas.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(state.layers[0].canvas.pixel(8, 0), 0xffffffffu);
}

TEST_F(History, RestoringSelectsTheActiveLayerAlone)
{
    addLayer(state);
    addLayer(state);
    state.selectedLayerIdxs = {0, 1, 2};
    undo(state);
    EXPECT_EQ(state.selectedLayerIdxs, std::vector<int>{state.activeLayerIdx});
}

// Paint tools would otherwise go on aiming at a mask that is no longer there.
TEST_F(History, MaskEditingEndsWhenUndoTakesTheMaskAway)
{
    addLayerMask(state);
    toggleMaskEdit(state);
    ASSERT_TRUE(state.editingMask);
    undo(state);
    EXPECT_FALSE(state.layers[0].mask);
    EXPECT_FALSE(state.editingMask);
    redo(state);
    EXPECT_TRUE(state.layers[0].mask);
    EXPECT_FALSE(state.editingMask);

    // A restore that keeps the mask keeps mask editing.
    toggleMaskEdit(state);
    Canvas2D(*state.layers[0].mask).fillRect(0, 0, 4, 4);
    pushHistory(state, "Brush");
    undo(state);
    EXPECT_TRUE(state.editingMask);
}

TEST_F(History, UndoAndRedoWaitForTheGestureToEnd)
{
    paintEdit(0, 0xffff0000, "A");
    undo(state);
    state.isDrawing = true;
    redo(state);
    EXPECT_EQ(state.historyIdx, 0);
    state.isDrawing = false;
    redo(state);
    state.isDrawing = true;
    undo(state);
    EXPECT_EQ(state.historyIdx, 1);
}

TEST_F(History, UndoAndRedoWalkThroughTheRecordedPixels)
{
    paintEdit(0, 0xffff0000, "Red");
    paintEdit(0, 0xff00ff00, "Green");
    paintEdit(0, 0xff0000ff, "Blue");
    const uint32_t expected[] = {0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff};
    for (int i = 3; i >= 0; --i) {
        restoreHistory(state, i);
        EXPECT_EQ(state.layers[0].canvas.pixel(1, 1), expected[i]) << i;
    }
    for (int i = 0; i < 4; ++i) {
        restoreHistory(state, i);
        EXPECT_EQ(state.layers[0].canvas.pixel(1, 1), expected[i]) << i;
    }
    // Restoring the current entry again changes nothing.
    restoreHistory(state, 3);
    restoreHistory(state, 3);
    EXPECT_EQ(state.layers[0].canvas.pixel(1, 1), expected[3]);
    EXPECT_EQ(state.layers[0].canvas.pixel(30, 30), 0xffffffffu);
}

TEST_F(History, UndoRestoresClippingAdjustmentStylesAndFilterStack)
{
    addLayer(state);
    Layer& top = state.layers[0];
    top.clippedTo = true;
    top.isAdjustment = true;
    top.adjType = "huesat";
    top.adjParams = {{"hue", 30}};
    top.styles = std::make_shared<LayerStyles>(LayerStyles{7});
    top.ndFilters = {NDFilter{1, "blur", "Gaussian Blur", {{"radius", 5}}, true}};
    top._ndOriginal = top.canvas;
    pushHistory(state, "Configure");

    Layer& live = state.layers[0];
    live.clippedTo = false;
    live.adjParams = {{"hue", -90}};
    live.styles.reset();
    live.ndFilters.clear();
    live._ndOriginal.reset();
    pushHistory(state, "Change");

    undo(state);
    const Layer& back = state.layers[0];
    EXPECT_TRUE(back.clippedTo);
    EXPECT_TRUE(back.isAdjustment);
    EXPECT_EQ(back.adjType, "huesat");
    EXPECT_EQ(param(back.adjParams, "hue"), 30);
    ASSERT_TRUE(back.styles);
    EXPECT_EQ(back.styles->shadowSize, 7);
    ASSERT_EQ(back.ndFilters.size(), 1u);
    EXPECT_EQ(back.ndFilters[0].name, "Gaussian Blur");
    EXPECT_TRUE(back._ndOriginal.has_value());
}

TEST_F(History, RecordingIsIndependentOfLaterEditsAndKeepsIdentities)
{
    const LayerId id = state.layers[0].id;
    paintEdit(0, 0xffff0000, "Red");
    // Painting without recording must not leak into the entry.
    Canvas2D(state.layers[0].canvas).fillRect(0, 0, 64, 64);
    restoreHistory(state, 1);
    EXPECT_EQ(state.layers[0].canvas.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(state.layers[0].canvas.pixel(40, 40), 0xffffffffu);
    EXPECT_EQ(state.layers[0].id, id);
}

TEST_F(History, PanelChangesRecordNothingAndUndoStartsNoAutoSave)
{
    const size_t before = state.history.size();
    setLayerBlend(state, CompositeOp::Multiply);
    setLayerOpacity(state, "40");
    EXPECT_EQ(state.history.size(), before);
    paintEdit(0, 0xff000000, "Paint");
    EXPECT_TRUE(state._isDirty);
    const int starts = hooks.timerStarts[EditorTimer::AutoSave];
    undo(state);
    EXPECT_EQ(hooks.timerStarts[EditorTimer::AutoSave], starts);
    // The blend change was captured by the next recorded edit.
    EXPECT_EQ(state.layers[0].blendMode, CompositeOp::SourceOver);
    redo(state);
    EXPECT_EQ(state.layers[0].blendMode, CompositeOp::Multiply);
    EXPECT_DOUBLE_EQ(state.layers[0].opacity, 0.4);
}

TEST(HistoryMemory, SmallEditsOfALargeLayerKeepOnlyTheChangedTiles)
{
    EditorState state;
    Layer big("Big", 2000, 1500);
    big.canvas.fill(0xff808080);
    DocumentReplacement r{2000, 1500, {big}, 0, true, "New Document"};
    replaceDocument(state, std::move(r));
    const size_t layerBytes = size_t(2000) * 1500 * 4;
    // Nineteen edits: with "New Document" the history is full, and entry k follows k edits.
    for (int i = 0; i < 19; ++i) {
        Canvas2D c(state.layers[0].canvas);
        c.setFillStyle("#ff0000");
        c.fillRect(i * 90, 100, 60, 60);
        pushHistory(state, "Paint");
    }
    // Whole copies would be 19 layers' worth; each 60 x 60 square touches at most 4 tiles.
    const size_t tileBytes = PixelVersion::kTile * PixelVersion::kTile * 4;
    EXPECT_LE(historyOwnedBytes(state), 19 * 4 * tileBytes);
    // And every entry still reads back correctly.
    restoreHistory(state, 5);
    EXPECT_EQ(state.layers[0].canvas.pixel(4 * 90 + 10, 110), 0xffff0000u);
    EXPECT_EQ(state.layers[0].canvas.pixel(5 * 90 + 10, 110), 0xff808080u);
    restoreHistory(state, 19);
    EXPECT_EQ(state.layers[0].canvas.pixel(18 * 90 + 10, 110), 0xffff0000u);
    restoreHistory(state, 0);
    EXPECT_EQ(state.layers[0].canvas.pixel(10, 110), 0xff808080u);
    // Undo, edit and undo again: the chain stays consistent.
    restoreHistory(state, 10);
    Canvas2D(state.layers[0].canvas).fillRect(0, 0, 10, 10);
    pushHistory(state, "Black");
    undo(state);
    EXPECT_EQ(state.layers[0].canvas.pixel(5, 5), 0xff808080u);
    EXPECT_EQ(state.layers[0].canvas.pixel(9 * 90 + 10, 110), 0xffff0000u);
    redo(state);
    EXPECT_EQ(state.layers[0].canvas.pixel(5, 5), 0xff000000u);
    EXPECT_LT(historyOwnedBytes(state), layerBytes);
}

} // namespace
} // namespace tc

namespace tc {
namespace {

// Versions keep their content whatever order they are materialised in.
TEST(PixelVersionChain, ContentSurvivesRestoresInAnyOrder)
{
    Surface live(300, 140);
    live.fill(0xff808080);
    std::vector<std::shared_ptr<PixelVersion>> versions{PixelVersion::of(live)};
    std::vector<Surface> expected{Surface::fromImage(live.image().copy())};
    for (int i = 0; i < 6; ++i) {
        Canvas2D c(live);
        c.setFillStyle(Rgba{uint8_t(40 * i), 0, 0, 1.0});
        c.fillRect(i * 45, (i % 2) * 70, 60, 60);
        auto current = PixelVersion::of(live);
        versions.back()->storeAsDeltaOf(current, live.changedSinceDetach());
        versions.push_back(current);
        expected.push_back(Surface::fromImage(live.image().copy()));
    }
    for (int k : {3, 0, 6, 2, 5, 1, 4, 0}) {
        Surface s = versions[k]->surface();
        versions[k]->becomeFull(s);
        for (size_t j = 0; j < versions.size(); ++j)
            ASSERT_TRUE(test::surfacesMatch(versions[j]->surface(), expected[j])) << "after restoring " << k << ", version " << j;
        // Exactly one version keeps a whole buffer.
        EXPECT_EQ(std::count_if(versions.begin(), versions.end(), [](const auto& v) { return v->isFull(); }), 1);
    }
}

// A version whose buffer the live surface writes in place keeps the tiles written beforehand, so
// every version reads back what it recorded, in any order of restores.
TEST(PixelVersionChain, InPlaceWritesKeepEveryVersionsContent)
{
    Surface live(300, 140);
    live.fill(0xff808080);
    auto snapshot = [&] { return Surface::fromImage(std::as_const(live).image().copy()); };
    std::vector<std::shared_ptr<PixelVersion>> versions{PixelVersion::of(live)};
    std::vector<Surface> expected{snapshot()};
    for (int i = 0; i < 5; ++i) {
        const QRect r(i * 50, (i % 2) * 70, 60, 60);
        uint32_t* bits = PixelVersion::writeInPlace(live, r, {versions.back().get()});
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(bits + size_t(y) * live.stride() + r.left(), r.width(), 0xff000000u | uint32_t(40 * i));
        EXPECT_EQ(live.bufferId(), versions.back()->bufferId()); // not copied
        ASSERT_TRUE(test::surfacesMatch(versions.back()->surface(), expected.back()));
        auto current = PixelVersion::of(live);
        versions.back()->storeAsDeltaOf(current, QRect());
        versions.push_back(current);
        expected.push_back(snapshot());
    }
    for (int k : {2, 5, 0, 4}) {
        Surface s = versions[k]->surface();
        versions[k]->becomeFull(s);
        for (size_t j = 0; j < versions.size(); ++j)
            ASSERT_TRUE(test::surfacesMatch(versions[j]->surface(), expected[j])) << "after restoring " << k << ", version " << j;
    }

    // Pixels held by anyone else are copied before a write, as always.
    live = versions[4]->surface();
    const Surface other = live;
    PixelVersion::writeInPlace(live, QRect(0, 0, 10, 10), {versions[4].get()})[0] = 0;
    EXPECT_FALSE(live.sharesPixelsWith(other));
    EXPECT_TRUE(test::surfacesMatch(other, expected[4]));
}

} // namespace
} // namespace tc
