/*
 * Tests for saving the live selection under a prompted name and loading saved selections back.
 * Prompt replies come from the fixture's hooks.answers queue, and what was asked is read back from
 * hooks.prompts and hooks.proposals.
 */
#include "selection/saved_selections.h"
#include "selection/selection_ops.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

class SavedSelectionsTest : public test::EditorFixture {
protected:
    void SetUp() override { makeDocument(50, 50, {solidLayer("Ground", 50, 50, 0xffffffff)}); }
    SavedSelections saved;
};

TEST_F(SavedSelectionsTest, SaveNeedsASelectionAndANameAndKeepsACopy)
{
    // With no selection, saving stops at a toast before any prompt is shown.
    saveSelectionAsChannel(state, saved);
    EXPECT_EQ(hooks.toasts.back(), "Make a selection first");
    EXPECT_TRUE(hooks.prompts.isEmpty());

    setSelection(state, Selection::of(Selection::Type::Rect, 1, 2, 10, 10));
    // A std::nullopt answer acts as a cancelled prompt, so nothing is added.
    hooks.answers.push_back(std::nullopt);
    saveSelectionAsChannel(state, saved);
    EXPECT_TRUE(saved.empty());
    hooks.answers.push_back(QString("Face"));
    saveSelectionAsChannel(state, saved);
    EXPECT_EQ(hooks.prompts.back(), "Selection name:");
    // The proposed name counts from the list's size: with the list empty it offers "Selection 1".
    EXPECT_EQ(hooks.proposals.back(), "Selection 1");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(hooks.toasts.back(), "Selection saved: Face");
    // Changing the live selection leaves the saved one as it was.
    setSelection(state, Selection::of(Selection::Type::Ellipse, 5, 5, 20, 20));
    EXPECT_EQ(saved[0].selection.type, Selection::Type::Rect);
    EXPECT_DOUBLE_EQ(saved[0].selection.x, 1);
}

TEST_F(SavedSelectionsTest, LoadTakesTheLastSavedOrTheRowClicked)
{
    // An empty list only toasts and leaves the selection unset.
    loadSelectionFromChannel(state, saved);
    EXPECT_EQ(hooks.toasts.back(), "No saved selections");
    saved.push_back({"First", Selection::of(Selection::Type::Rect, 0, 0, 5, 5)});
    saved.push_back({"Second", Selection::of(Selection::Type::Ellipse, 10, 10, 8, 8)});
    // With no index, the last entry pushed ("Second") is loaded.
    loadSelectionFromChannel(state, saved);
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.selection->type, Selection::Type::Ellipse);
    EXPECT_EQ(hooks.toasts.back(), "Loaded: Second");
    loadSelectionFromChannel(state, saved, 0);
    EXPECT_EQ(state.selection->type, Selection::Type::Rect);
    EXPECT_EQ(hooks.toasts.back(), "Loaded: First");
    EXPECT_EQ(state.history.size(), 1u); // selections record no history
}

} // namespace
} // namespace tc
