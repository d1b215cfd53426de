/*
 * Keeps each editor state's pending edit in a table keyed by the state's address. setPendingEdit
 * stores or erases it, pendingEdit looks it up, and _settlePendingEdit runs the callback for the
 * given moment.
 */
#include "core/pending_edit.h"

#include <map>

namespace tc {
namespace {

// Kept beside the state rather than in it: only the interface thread's state ever has one.
std::map<const EditorState*, std::shared_ptr<PendingEdit>>& edits()
{
    static std::map<const EditorState*, std::shared_ptr<PendingEdit>> table;
    return table;
}

bool g_settling = false;

} // namespace

void setPendingEdit(EditorState& state, std::shared_ptr<PendingEdit> edit)
{
    if (edit)
        edits()[&state] = std::move(edit);
    else
        edits().erase(&state);
}

std::shared_ptr<PendingEdit> pendingEdit(const EditorState& state)
{
    const auto it = edits().find(&state);
    return it == edits().end() ? nullptr : it->second;
}

void _settlePendingEdit(EditorState& state, PendingEditMoment moment)
{
    const auto edit = pendingEdit(state);
    if (!edit || g_settling)
        return;
    // Raised while the callback runs, so a callback that records, and so comes back here, returns
    // at once.
    g_settling = true;
    const auto& callback = moment == PendingEditMoment::Record ? edit->beforeRecord : edit->beforeReplace;
    if (callback)
        callback(state);
    g_settling = false;
}

} // namespace tc
