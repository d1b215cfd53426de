#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <array>
#include <memory>
#include <string>

namespace tc {

struct EditorState;
struct TransformState;
class Tool;

// Starts a free transform of the active layer: the box is the bounding box of its pixels with
// any alpha (the whole surface when it has none), and the tool becomes "transform".
void freeTransform(EditorState& state);
// Resamples the pixels inside the starting box into the current box (turned by its rotation),
// keeps the pixels outside the starting box beneath, records "Free Transform" and selects the
// move tool. The surface keeps its size; the mask follows the same mapping.
void applyTransform(EditorState& state);
// Drops the box; the pixels were never changed.
void cancelTransform(EditorState& state);

// The box's corners TL, TR, BR, BL in document coordinates, turned about its centre.
std::array<QPointF, 4> transformCorners(const TransformState& t);
// The map from the starting box to the current one (document coordinates).
QTransform transformMap(const TransformState& t);
// The handle under a document point: a handle name within 8 / zoom, "move" inside the box,
// "rotate" outside it.
std::string transformHitTest(const EditorState& state, QPointF p);

std::unique_ptr<Tool> makeTransformTool();

} // namespace tc
