#pragma once

#include <QPointF>

namespace tc {

struct EditorState;

// The shape tool's release: the Shape of the options bar (rectangle, ellipse or line) from
// `from` to `to` on the active layer in the foreground colour, then "Shape". A rectangle or
// ellipse is filled when Fill is on and outlined when Stroke is above 0 or Fill is off; a line
// is stroked. The line width is Stroke, 1 layer pixel when Stroke is 0. Nothing without a
// drawable layer.
void drawShape(EditorState& state, QPointF from, QPointF to);

} // namespace tc
