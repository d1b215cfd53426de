#pragma once

class QWidget;

namespace tc {

struct EditorState;

// "Image Size": Width and Height (1 to 8000, the document's size to begin with) and "Lock ratio";
// "Resize" resamples the document and closes, unless a field is empty or zero.
void showImageSizeDialog(QWidget* parent, EditorState& state);

// "Canvas Size": the current size, New Width and New Height and the anchor grid (centre chosen
// each time it opens); "Apply" resizes the canvas and closes, unless a field is empty or zero.
void showCanvasSizeDialog(QWidget* parent, EditorState& state);

} // namespace tc
