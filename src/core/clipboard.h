#pragma once

namespace tc {

struct EditorState;

// The editor's own clipboard (`EditorState::_clipboard`), independent of the system's.
//
// With a selection, Copy and Cut take the selection's bounding box, widened to whole pixels, and
// keep the active layer's pixels weighted by the selection's coverage (its anti-aliased shape, or
// its per-pixel mask when it has one). Without a selection they take the whole active layer.
// The interface hides the canvas context menu before calling these.
void ctxCopy(EditorState& state);
// Copy, then clears what was taken from the active layer and records "Cut".
void ctxCut(EditorState& state);
// A new top layer named after the source + " (pasted)": the piece on a document-size layer at its
// box position, or another copy of the whole layer. Clears the selection and records "Paste".
void ctxPaste(EditorState& state);

} // namespace tc
