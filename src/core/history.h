#pragma once

#include <QString>

namespace tc {

struct EditorState;

// Records the live document as a new entry after the current one, dropping the redo branch and
// the oldest entry beyond maxHistory. Costs O(layers) plus the tiles the last edit changed:
// entries share pixels with the live layers and with each other.
void pushHistory(EditorState& state, const QString& label);
// Makes entry `index` current and rebuilds the document from it; out of range is ignored.
// Records nothing, marks nothing dirty and starts no auto-save.
void restoreHistory(EditorState& state, int index);
void undo(EditorState& state);
void redo(EditorState& state);

// Bytes held by history beyond what the live document holds, for diagnostics and benchmarks.
size_t historyOwnedBytes(const EditorState& state);

} // namespace tc
