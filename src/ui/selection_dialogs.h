#pragma once

class QWidget;

namespace tc {

struct EditorState;

// "Color Range": left open beside the document, whose next click picks the colour; the preview
// and the Fuzziness slider follow the pick. OK selects, Cancel (or closing) leaves the selection.
void showColorRangeDialog(QWidget* parent, EditorState& state);

// "Refine Selection Edge": Smooth, Feather, Contract/Expand, Edge Detection and Output; Apply
// refines the selection. Nothing opens without a selection ("Make a selection first").
void showRefineEdgeDialog(QWidget* parent, EditorState& state);

} // namespace tc
