#pragma once

#include "core/layer.h"
#include "core/surface.h"

#include <functional>
#include <memory>

namespace tc {

struct EditorState;

// An edit the live document shows but has not recorded: a panel's live preview of one layer's
// pixels. No history entry, project tab or saved project may hold it, so the document settles
// it first: before anything is recorded it runs `beforeRecord` (which may record the preview
// itself), before the document is restored from history, parked in its tab or replaced it runs
// `beforeReplace` (which puts `original` back), and saved projects take `original` for the layer.
// Interface thread only.
struct PendingEdit {
    LayerId layer = 0;
    Surface original;
    std::function<void(EditorState&)> beforeRecord;
    std::function<void(EditorState&)> beforeReplace;
};

// At most one per state; nullptr clears it.
void setPendingEdit(EditorState& state, std::shared_ptr<PendingEdit> edit);
std::shared_ptr<PendingEdit> pendingEdit(const EditorState& state);

enum class PendingEditMoment { Record, Replace };
// Runs the pending edit's callback for the moment (once: a callback that records does not come
// back here).
void _settlePendingEdit(EditorState& state, PendingEditMoment moment);

} // namespace tc
