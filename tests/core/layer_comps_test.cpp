/*
 * Tests for saving, restoring, updating and deleting layer comps on a three-layer document built
 * by the fixture. Each comp stores one state per layer when it is saved. A restore applies those
 * states by position and adds a history entry that undo reverses, while saving, updating and
 * deleting leave history and pixels as they are. The fixture's hooks give the answer to the name
 * prompt and record the prompts, proposed names and toasts for checking.
 */
#include "core/history.h"
#include "core/layer_comps.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;

class LayerCompsTest : public EditorFixture {
protected:
    void SetUp() override
    {
        // Three layers, so every saved comp holds three states; C covers the whole 40 x 40
        // document.
        makeDocument(40, 40, {solidLayer("A", 10, 10, 0xffff0000), solidLayer("B", 10, 10, 0xff00ff00),
                              solidLayer("C", 40, 40, 0xffffffff)});
    }
    // Queues the name first, because saveLayerComp takes its answer from the hooks when it
    // prompts.
    void newComp(const QString& name)
    {
        hooks.answers.push_back(name);
        saveLayerComp(state, comps);
    }
    // Empty at the start of every test, so comp indices in each test count from the first comp
    // that test saves.
    LayerComps comps;
};

TEST_F(LayerCompsTest, NewCompAsksWithANumberedNameAndBecomesCurrent)
{
    // A cancelled prompt (nullopt) and an answer made only of spaces both save nothing, as the
    // emptiness check below shows.
    hooks.answers.push_back(std::nullopt);
    saveLayerComp(state, comps);
    hooks.answers.push_back(QString("   "));
    saveLayerComp(state, comps);
    EXPECT_TRUE(comps._layerComps.empty());
    newComp("Hero");
    EXPECT_EQ(hooks.prompts.front(), "Layer comp name:");
    // With no comp saved yet, the proposed name is "Comp 1"; the two refused saves did not move it
    // on.
    EXPECT_EQ(hooks.proposals.back(), "Comp 1");
    ASSERT_EQ(comps._layerComps.size(), 1u);
    // One state for each layer in the document at save time.
    EXPECT_EQ(comps._layerComps[0].states.size(), 3u);
    EXPECT_EQ(comps._activeCompIdx, 0);
    EXPECT_EQ(hooks.toasts.back(), "Layer comp saved: Hero");
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"}); // the list stays out of history
}

TEST_F(LayerCompsTest, RestoreOnFewerLayersSetsThoseThereAndUndoReturns)
{
    // Changes on the first two layers that the comp captures, so the restored values can be told
    // apart from the defaults.
    state.layers[0].opacity = 0.25;
    state.layers[0].x = 7;
    state.layers[1].visible = false;
    state.layers[1].blendMode = CompositeOp::Multiply;
    newComp("Three");
    // Two layers left, both back to their defaults.
    state.layers.erase(state.layers.begin());
    // The erased layer was A, so index 0 is now B; its changed visibility and blend mode are set
    // back here.
    state.layers[0].visible = true;
    state.layers[0].blendMode = CompositeOp::SourceOver;
    // Gives undo an entry to return to from the restore's entry.
    pushHistory(state, "Delete Layer");

    // Three states and two layers: states 0 and 1 go to the layers now at 0 and 1, and the third
    // state has no layer to go to.
    restoreLayerComp(state, comps, 0);
    ASSERT_EQ(state.layers.size(), 2u);
    // Matched by position: the first state went to the layer now on top.
    EXPECT_DOUBLE_EQ(state.layers[0].opacity, 0.25);
    EXPECT_DOUBLE_EQ(state.layers[0].x, 7);
    EXPECT_FALSE(state.layers[1].visible);
    EXPECT_EQ(state.layers[1].blendMode, CompositeOp::Multiply);
    EXPECT_EQ(historyLabels(state).back(), "Restore Layer Comp");
    EXPECT_EQ(hooks.toasts.back(), "Restored: Three");

    // Undo returns to the "Delete Layer" entry, where both layers had their defaults.
    undo(state);
    EXPECT_DOUBLE_EQ(state.layers[0].opacity, 1);
    EXPECT_DOUBLE_EQ(state.layers[0].x, 0);
    EXPECT_TRUE(state.layers[1].visible);
    EXPECT_EQ(state.layers[1].blendMode, CompositeOp::SourceOver);
    EXPECT_EQ(comps._layerComps.size(), 1u); // undo leaves the comps alone
}

TEST_F(LayerCompsTest, UpdateNeedsACurrentCompAndDeleteKeepsTheIndexInTheList)
{
    // With no current comp, the update only shows a toast.
    updateLayerComp(state, comps);
    EXPECT_EQ(hooks.toasts.back(), "Select a comp first");
    newComp("One");
    newComp("Two");
    state.layers[2].opacity = 0.5;
    // Only the current comp, "Two" (the last one saved, index 1), takes the new opacity; "One"
    // keeps its snapshot at full opacity.
    updateLayerComp(state, comps);
    EXPECT_EQ(hooks.toasts.back(), "Comp updated: Two");
    EXPECT_DOUBLE_EQ(comps._layerComps[1].states[2].opacity, 0.5);
    EXPECT_DOUBLE_EQ(comps._layerComps[0].states[2].opacity, 1);

    // Deleting comps must add no history entries; the count is checked again at the end.
    const size_t entries = state.history.size();
    deleteLayerComp(comps, 1); // the current one, the last: the index moves to the new last
    EXPECT_EQ(comps._activeCompIdx, 0);
    EXPECT_DOUBLE_EQ(state.layers[2].opacity, 0.5); // deleting restores nothing
    // Deleting the only comp left leaves no current comp, shown as -1.
    deleteLayerComp(comps, 0);
    EXPECT_EQ(comps._activeCompIdx, -1);
    EXPECT_EQ(state.history.size(), entries);
}

} // namespace
} // namespace tc
