/*
 * Helpers shared by tools that paint into a pixel layer: pick the layer, map document points into
 * it, make an area writable, then composite that area and record history, in that order.
 */
#include "tools/layer_drawing.h"

#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "core/effect_reach.h"
#include "core/history.h"

namespace tc {

Rgba workingColor(const QString& hex)
{
    // An unparseable string falls back to black; alpha is forced to 1 either way.
    const Rgba c = parseColor(hex.toStdString()).value_or(Rgba{0, 0, 0, 1.0});
    return Rgba{c.r, c.g, c.b, 1.0};
}

Layer* drawableLayer(EditorState& state)
{
    Layer* layer = getActiveLayer(state);
    return layer && layer->isPixelLayer() && !layer->canvas.isNull() ? layer : nullptr;
}

QTransform documentToLayerTransform(const Layer& layer)
{
    bool invertible = false;
    const QTransform t = layerToDocument(layer).inverted(&invertible);
    // A non-invertible layer map becomes a zero scale, sending every document point to the layer
    // origin.
    return invertible ? t : QTransform::fromScale(0, 0);
}

QPolygonF fillAreaInLayer(const EditorState& state, const Layer& layer)
{
    // Without a selection the whole canvas; with one, the four corners of its bounds mapped into
    // the layer, which may form a turned polygon.
    if (!state.selection)
        return QPolygonF(QRectF(layer.canvas.rect()));
    return documentToLayerTransform(layer).map(QPolygonF(state.selection->bounds()));
}

void fillPolygon(Canvas2D& canvas, const QPolygonF& area)
{
    if (area.isEmpty())
        return;
    canvas.beginPath();
    canvas.moveTo(area[0].x(), area[0].y());
    for (qsizetype i = 1; i < area.size(); ++i)
        canvas.lineTo(area[i].x(), area[i].y());
    canvas.closePath();
    canvas.fill();
}

QRect openLayerArea(const EditorState& state, Layer& layer, QRectF area)
{
    // Widened to whole pixels, then clipped: (-2.5, 1.2, 10×3) becomes (-3, 1, 11×4), then (0, 1,
    // 8×4).
    const QRect r = area.toAlignedRect() & layer.canvas.rect();
    if (!r.isEmpty())
        writableLayerPixels(state, layer.canvas, r);
    return r;
}

void prepareLayerCanvas(Canvas2D& canvas, const Layer& layer, Rgba colour, double width)
{
    canvas.setTransform(documentToLayerTransform(layer));
    canvas.setFillStyle(colour);
    canvas.setStrokeStyle(colour);
    canvas.setLineWidth(width);
}

void finishLayerDrawing(EditorState& state, const Layer& layer, QRect area, const QString& label)
{
    // History is pushed even for an empty area.
    if (!area.isEmpty())
        compositeLayerArea(state, layer, area);
    pushHistory(state, label);
}

} // namespace tc
