/*
 * Resamples a layer's pixels through a LayerWarp, either an affine map or a quad mesh, into a new
 * surface the size of the warp's box, and draws a live preview of the same warp during a gesture.
 * render uses a smoothed canvas draw for plain scales and translations and renderInto for anything
 * else. applyLayerWarp runs render on the canvas, on any saved smart-filter pixels and on the
 * mask, then moves the layer to the box. The preview renders only the part of the target that the
 * warped source reaches, in a temporary surface, and composites it with the layer's opacity, blend
 * mode and tone.
 */
#include "core/layer_warp.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/layer_geometry.h"

#include <algorithm>

namespace tc {

namespace {

// Draws `start` through the warp into `target`, reached from document coordinates by
// `docToTarget`.
void renderInto(const Surface& start, const LayerWarp& warp, const QTransform& docToTarget, Surface& target, QRect area = {})
{
    // The warp maps start pixels to document coordinates, so following it with docToTarget maps
    // start pixels straight to target pixels; the mesh is carried through the same transform.
    if (warp.affine)
        warpAffine(start, *warp.affine * docToTarget, target, area);
    else
        warpMesh(start, warp.mesh.mapped(docToTarget), target, area);
}

} // namespace

Surface LayerWarp::render(const Surface& start) const
{
    Surface out(box.width(), box.height());
    if (out.isNull())
        return out;
    // Moves the box's top-left to the surface origin: for a box at (120, 40), document point (120,
    // 40) lands on pixel (0, 0).
    const QTransform toBox = QTransform::fromTranslate(-box.left(), -box.top());
    // In Qt's ordering of transformation types, anything up to TxScale is identity, translation or
    // scaling, with no rotation, shear or projection.
    if (affine && affine->type() <= QTransform::TxScale) {
        // A plain resize takes the high-quality scaler, which averages when shrinking.
        Canvas2D c(out);
        c.setImageSmoothingEnabled(true);
        c.setImageSmoothingQuality(SmoothingQuality::High);
        c.setTransform(*affine * toBox);
        c.drawImage(start, 0, 0);
        return out;
    }
    renderInto(start, *this, toBox, out);
    return out;
}

void applyLayerWarp(Layer& layer, const Surface& startCanvasRef, const std::optional<Surface>& startMaskRef, const LayerWarp& warp)
{
    // The start may be the layer's own surfaces, which are replaced below (copies are O(1)).
    const Surface startCanvas = startCanvasRef;
    const std::optional<Surface> startMask = startMaskRef;
    layer.canvas = warp.render(startCanvas);
    // A smart-filter stack's saved pixels take the same change (they never change mid-gesture).
    if (layer._ndOriginal && layer._ndOriginal->size() == startCanvas.size())
        layer._ndOriginal = warp.render(*layer._ndOriginal);
    if (startMask) {
        Surface mask = warp.render(conformMask(*startMask, startCanvas.size()));
        makeMaskOpaque(mask);
        layer.mask = std::move(mask);
    }
    // The new position is the box's top-left, matching the surface that render just produced.
    layer.x = warp.box.left();
    layer.y = warp.box.top();
}

void _drawWarpPreview(EditorState& state, Canvas2D& target, const Layer& layer, const LayerWarpPreview& preview)
{
    const LayerWarp& warp = preview.warp;
    // The quick-effect scale and rotation about the new box's centre are applied first, then the
    // target's own transform.
    const QTransform docToTarget = quickEffectTransform(layer, QRectF(warp.box).center()) * target.getTransform();
    const QRectF landed = warp.affine ? (*warp.affine * docToTarget).mapRect(QRectF(preview.source.rect()))
                                      : warp.mesh.mapped(docToTarget).bounds();
    // The landing rectangle gains a one-pixel margin and is cut to the target: landed x 10.4 to
    // 20.6 aligns to 10 to 21, then becomes 9 to 22.
    const QRect area = landed.toAlignedRect().adjusted(-1, -1, 1, 1) & target.surface().rect();
    if (area.isEmpty())
        return;
    Surface piece = _getTempCanvas(state, area.width(), area.height());
    // The extra translation puts the area's top-left at the piece's origin, so the piece covers
    // exactly the area.
    renderInto(preview.source, warp, docToTarget * QTransform::fromTranslate(-area.left(), -area.top()), piece);
    target.save();
    // The piece is already in target pixels, so the transform is cleared for the draw; restore
    // brings it back.
    target.resetTransform();
    if (layer.fx.hasTone())
        target.setFilter(toneFilterString(layer.fx.brightness, layer.fx.contrast, layer.fx.saturation));
    target.setGlobalAlpha(std::clamp(layer.opacity, 0.0, 1.0));
    target.setGlobalCompositeOperation(layer.blendMode);
    target.drawImage(piece, area.left(), area.top());
    target.restore();
    // The temporary surface is handed back only after drawImage has used it.
    _releaseTempCanvas(state, std::move(piece));
}

} // namespace tc
