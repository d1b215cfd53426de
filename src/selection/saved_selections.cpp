#include "selection/saved_selections.h"

#include "core/editor_state.h"
#include "selection/selection_ops.h"

namespace tc {

void saveSelectionAsChannel(EditorState& state, SavedSelections& saved)
{
    if (!state.selection) {
        toast(state, "Make a selection first");
        return;
    }
    const auto answer =
        state.hooks->prompt("Selection name:", "Selection " + QString::number(saved.size() + 1));
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString name = answer->trimmed();
    // The record's coverage image is immutable and shared: the copy stays as it is whatever
    // happens to the live selection.
    saved.push_back({name, *state.selection});
    toast(state, "Selection saved: " + name);
}

void loadSelectionFromChannel(EditorState& state, const SavedSelections& saved, int index)
{
    if (saved.empty()) {
        toast(state, "No saved selections");
        return;
    }
    if (index < 0 || index >= int(saved.size()))
        index = int(saved.size()) - 1;
    const SavedSelection& chosen = saved[size_t(index)];
    setSelection(state, chosen.selection);
    toast(state, "Loaded: " + chosen.name);
}

} // namespace tc
