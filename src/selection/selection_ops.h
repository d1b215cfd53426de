#pragma once

#include "core/selection_record.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

class Canvas2D;
struct EditorState;

// How a new shape meets the selection there is (the options bar's Mode).
enum class SelectionMode { New, Add, Subtract };

// The selection that `shape` makes over `current`. New gives the shape itself; Add and Subtract
// give a coverage mask of the document when there is something to combine with (Subtract from
// nothing selects nothing). A feather radius above 0 softens the new shape's edge first, which
// also makes it a mask. Nothing when no pixel is left selected.
std::optional<Selection> combineSelection(const std::optional<Selection>& current, const Selection& shape,
                                          SelectionMode mode, int docW, int docH, int feather = 0);

// A lasso through `points` (at least one) with their bounding box.
Selection lassoSelection(const std::vector<QPointF>& points);

// Stores the selection (or none) and announces it. Records no history: undo leaves the
// selection alone.
void setSelection(EditorState& state, std::optional<Selection> selection);

// The rectangle 0, 0, docW, docH.
void selectAll(EditorState& state);
void clearSelection(EditorState& state);
// The complement of the selection within the document, as a mask; "Selection inverted", or
// "No selection to invert". Inverting everything selects nothing.
void invertSelection(EditorState& state);

// The Feather command: false after "No active selection"; true when the interface should open
// the "Feather Selection" dialog (Radius, whole number 1 to 100, default 5; "Cancel", "OK").
bool featherSelection(EditorState& state);
// The dialog's Radius text as doFeather reads it: its leading whole number, 5 when there is
// none, limited to 1..100.
int featherRadiusFromText(const QString& text);
// OK in the dialog: softens the selection's edge by `radius` (a Gaussian, see
// featherCoverage), stores the radius in `feather` and reports "Selection feathered: Npx".
void doFeather(EditorState& state, int radius);

// Source-over of the foreground colour on the active layer, weighted by the selection's coverage
// (soft edges and masks included); without a selection over the layer's pixels 0, 0, docW,
// docH. Records "Fill".
void fillSelection(EditorState& state);
// Delete or Backspace with a selection: clears the active layer's pixels by the selection's
// coverage and records "Delete Selection". Nothing without a selection or an active layer.
void deleteSelection(EditorState& state);

// Clips the canvas to the selection moved by (offsetX, offsetY) (non-zero rule, anti-aliased
// edge; a mask clips by its coverage). The caller saves and restores the canvas state around it.
void _clipToSelection(Canvas2D& canvas, const Selection& selection, double offsetX, double offsetY);

// The selection rasterised into w by h with every coordinate multiplied by `scale`: row-major,
// 1 where coverage exceeds 127, else 0. Nothing without a selection.
std::optional<std::vector<uint8_t>> _selectionToMaskScaled(const EditorState& state, int w, int h, double scale);

} // namespace tc
