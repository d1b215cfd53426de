#pragma once

#include "core/selection_record.h"

#include <QString>

#include <vector>

namespace tc {

struct EditorState;

// A selection kept under a name for the program's run. Saved selections belong to no document:
// switching tabs keeps them, and they are neither saved in a project nor undone.
struct SavedSelection {
    QString name;
    Selection selection;
};
using SavedSelections = std::vector<SavedSelection>;

// "Save Selection": "Make a selection first" without one; else asks "Selection name:" and
// appends a copy of the selection.
void saveSelectionAsChannel(EditorState& state, SavedSelections& saved);
// Makes the saved selection at `index` the selection; -1 (the "Load Selection" button) takes the
// last one saved. "No saved selections" when there is none.
void loadSelectionFromChannel(EditorState& state, const SavedSelections& saved, int index = -1);

} // namespace tc
