#pragma once

#include "core/color.h"

#include <QPolygonF>
#include <QRect>
#include <QString>
#include <QTransform>

namespace tc {

class Canvas2D;
struct EditorState;
struct Layer;

// What the shape, gradient, fill and pen tools and Pattern Fill share: they draw on the active
// layer's own pixels, taking document points through the layer's quick-effect scale and
// rotation, and record one history entry.

// A working colour ("#rrggbb") as the canvas paints it, opaque; black when unreadable.
Rgba workingColor(const QString& hex);

// The active layer when its pixels can take a drawing (a pixel layer with a surface); else null.
Layer* drawableLayer(EditorState& state);

// Document point -> layer pixel: the inverse of layerToDocument. Lengths divide by the scale.
QTransform documentToLayerTransform(const Layer& layer);

// The area a fill covers in the layer's pixels: the selection's bounding rectangle mapped into
// the layer (whatever the selection's shape) when there is a selection, else the whole surface.
QPolygonF fillAreaInLayer(const EditorState& state, const Layer& layer);

// Fills the polygon (layer pixels) with the canvas's fill style.
void fillPolygon(Canvas2D& canvas, const QPolygonF& area);

// Makes `area` (layer pixels) of the layer writable for drawing through a Canvas2D: history keeps
// its own copy of the tiles there first, so a small drawing on a large layer copies only those.
// Returns the area clipped to the surface; whatever is drawn must stay inside it.
QRect openLayerArea(const EditorState& state, Layer& layer, QRectF area);

// Sets the canvas to take document coordinates into the layer and to fill and stroke in
// `colour`, lines `width` document pixels wide.
void prepareLayerCanvas(Canvas2D& canvas, const Layer& layer, Rgba colour, double width);

// The drawing is done: redraws what it changed and records `label`.
void finishLayerDrawing(EditorState& state, const Layer& layer, QRect area, const QString& label);

} // namespace tc
