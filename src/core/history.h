#pragma once

#include <QRect>
#include <QString>

#include <cstdint>

namespace tc {

struct EditorState;
class Surface;

// Records the live document as a new entry after the current one, dropping the redo branch and
// the oldest entry beyond maxHistory. Costs O(layers) plus the tiles the last edit changed:
// entries share pixels with the live layers and with each other.
void pushHistory(EditorState& state, const QString& label);
// Makes entry `index` current and rebuilds the document from it; out of range is ignored.
// Records nothing, marks nothing dirty and starts no auto-save.
void restoreHistory(EditorState& state, int index);
void undo(EditorState& state);
void redo(EditorState& state);

// Writable pixels of `live`, a surface of a live layer, for a write inside `area` (the only
// pixels written through the result). While history is the only other holder of its pixels,
// the entries first keep their own copy of the tiles `area` touches and the pixels are written
// in place: an edit of a few tiles of a large layer copies those tiles, not the layer.
// Otherwise the surface detaches as any write does.
uint32_t* writableLayerPixels(const EditorState& state, Surface& live, QRect area);

// Bytes held by history beyond what the live document holds, for diagnostics and benchmarks.
size_t historyOwnedBytes(const EditorState& state);

} // namespace tc
