#pragma once

#include "core/layer.h"
#include "core/warp.h"

#include <QRect>
#include <QTransform>

#include <optional>

namespace tc {

class Canvas2D;
struct EditorState;

// A geometric change of a layer's pixels: the pixels at the start of the change, mapped into a
// new surface `box` (document pixels; its top-left becomes the layer's position) through either
// an affine map or a quadrilateral mesh, both from start-surface pixels to document coordinates.
struct LayerWarp {
    QRect box;
    std::optional<QTransform> affine;
    QuadMesh mesh; // used when there is no affine map

    // `start` resampled into a surface of box's size; a null surface when the box is not a valid
    // surface size.
    Surface render(const Surface& start) const;
};

// Gives `layer` the warped pixels and position. The mask follows: it is conformed to the start
// surface's size (hidden beyond its own), mapped the same way and made opaque again.
void applyLayerWarp(Layer& layer, const Surface& startCanvas, const std::optional<Surface>& startMask, const LayerWarp& warp);

// While a gesture reshapes a layer, the layer is drawn from its start pixels (mask applied)
// through the gesture's current warp, only where the target shows it; its own pixels are
// resampled once, when the gesture ends.
struct LayerWarpPreview {
    LayerId layer = 0;
    Surface source; // the start pixels with the mask applied
    LayerWarp warp;
};

// Draws the previewed layer (opacity, blend mode, tone and quick-effect scale and rotation about
// the new box's centre) onto `target`, whose transform maps document coordinates to its pixels.
void _drawWarpPreview(EditorState& state, Canvas2D& target, const Layer& layer, const LayerWarpPreview& preview);

} // namespace tc
