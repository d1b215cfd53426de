#pragma once

namespace tc {

struct EditorState;

// The before/after comparison: the picture as it was when the image was opened, shown in place
// of the document while asked for. The snapshot belongs to the live document's tab.

// Keeps the whole picture, full quality with adjustments, as the "before" of the comparison.
// Taken when an image is opened or imported.
void _saveBeforeSnapshot(EditorState& state);
// Shows the snapshot in place of the document until showAfter or the next redraw; without one,
// says there is nothing to compare.
void showBefore(EditorState& state);
// Back to the document, only while the snapshot is shown.
void showAfter(EditorState& state);

} // namespace tc
