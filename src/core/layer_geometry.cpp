/*
 * Geometry helpers for one layer: its visual box, the whole-pixel position that puts that box at a
 * given edge, the background-layer test, and the quick-effect transform.
 */
#include "core/layer_geometry.h"

#include "core/editor_state.h"

#include <cmath>

namespace tc {

QRectF visualBox(const Layer& layer)
{
    return layer.displayedBounds();
}

double xForVisualLeft(const Layer& layer, double v)
{
    const double w = layer.width();
    // The scaled box is centred on the surface, so its left edge is (w - w*scale/100)/2 right of
    // x: w 200 at scale 50 insets by 50, so v 100 gives x 50.
    return std::round(v - (w - w * layer.fx.scale / 100.0) / 2);
}

double yForVisualTop(const Layer& layer, double v)
{
    const double h = layer.height();
    return std::round(v - (h - h * layer.fx.scale / 100.0) / 2);
}

bool isBackgroundLayer(const EditorState& state, int index)
{
    return index >= 0 && index == int(state.layers.size()) - 1 && state.layers[size_t(index)].name == "Background";
}

QTransform quickEffectTransform(const Layer& layer, QPointF centre)
{
    const double k = layer.fx.scale / 100.0;
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(layer.fx.rotate);
    t.scale(k, k);
    // A point moves so `centre` becomes the origin, is scaled, then rotated, then moved back, so
    // `centre` itself stays fixed.
    t.translate(-centre.x(), -centre.y());
    return t;
}

} // namespace tc
