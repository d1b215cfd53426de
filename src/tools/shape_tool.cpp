/*
 * Draws rectangles, ellipses and lines on the active layer. shapeStyle turns the options bar into
 * one ShapeStyle, which both the drag preview and the final drawing read, so the two agree on fill
 * and outline. ShapeTool previews the shape from the press to the pointer in view coordinates,
 * then hands both points to drawShape at the end of the drag. drawShape renders into the layer's
 * pixels through its document-to-layer mapping and records the result as "Shape".
 */
#include "tools/shape_tool.h"

#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "tools/drag_tool.h"
#include "tools/layer_drawing.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <numbers>

namespace tc {
namespace {

// The option's number is cast straight to this enum, so its order must match the control.
enum class ShapeKind { Rect, Ellipse, Line }; // in the order of the Shape control

struct ShapeStyle {
    ShapeKind kind;
    bool fill;    // rectangles and ellipses only
    bool outline; // always for a line
    int stroke;   // 0: one pixel
};

// For example, Fill on with Stroke 0 gives fill only, and Fill off with Stroke 0 gives a one-pixel
// outline. A line never fills.
ShapeStyle shapeStyle(const EditorState& state)
{
    ShapeStyle s;
    s.kind = ShapeKind(int(optionValue(state, "opt-shape-kind")));
    s.stroke = int(optionValue(state, "opt-shape-stroke"));
    s.fill = s.kind != ShapeKind::Line && optionValue(state, "opt-shape-fill") != 0;
    // Turning Fill off forces an outline, so a rectangle or ellipse never draws as nothing.
    s.outline = s.kind == ShapeKind::Line || s.stroke > 0 || !s.fill;
    return s;
}

// The preview draws the shape from the press to the pointer over the picture.
class ShapeTool : public DragTool {
public:
    void finish(EditorState& state, QPointF from, QPointF to) override { drawShape(state, from, to); }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        // Without a press in progress there is no shape to preview.
        if (!start())
            return;
        const QPointF from = *start(), to = pointer();
        const ShapeStyle style = shapeStyle(state);
        const QColor colour = workingColor(state.fgColor).toQColor();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(view.frame().topLeft());
        p.scale(view.zoom, view.zoom);
        // The painter is scaled by the zoom, so the width is in document pixels. Stroke 0 previews
        // at 1 document pixel, whereas drawShape uses 1 layer pixel.
        p.setPen(style.outline ? QPen(colour, std::max(1, style.stroke)) : QPen(Qt::NoPen));
        p.setBrush(style.fill ? QBrush(colour) : QBrush(Qt::NoBrush));
        // Normalizing gives a positive size when the drag goes up or left.
        const QRectF box = QRectF(from, to).normalized();
        switch (style.kind) {
        case ShapeKind::Rect: p.drawRect(box); break;
        case ShapeKind::Ellipse: p.drawEllipse(box); break;
        case ShapeKind::Line: p.drawLine(from, to); break;
        }
        p.restore();
    }
};

} // namespace

void drawShape(EditorState& state, QPointF from, QPointF to)
{
    Layer* layer = drawableLayer(state);
    if (!layer)
        return;
    const ShapeStyle style = shapeStyle(state);
    // Drawn in document coordinates through the layer's mapping, so widths divide by its scale.
    const double scale = layer->fx.scale / 100.0;
    // For example, at a layer scale of 200 % Stroke 0 becomes width 2 in document pixels, which is
    // 1 layer pixel.
    const double width = style.stroke > 0 ? style.stroke : scale;
    const QTransform toLayer = documentToLayerTransform(*layer);
    const QRectF box = QRectF(from, to).normalized();
    // The box is grown by the width on every side, mapped into layer pixels and grown by 2 more.
    // The area is opened before any drawing, and the same rect goes to finishLayerDrawing.
    const QRect dirty = openLayerArea(state, *layer, toLayer.mapRect(box.adjusted(-width, -width, width, width)).adjusted(-2, -2, 2, 2));
    Canvas2D c(layer->canvas);
    prepareLayerCanvas(c, *layer, workingColor(state.fgColor), width);
    c.beginPath();
    switch (style.kind) {
    case ShapeKind::Rect: c.rect(box.x(), box.y(), box.width(), box.height()); break;
    case ShapeKind::Ellipse:
        c.ellipse(box.center().x(), box.center().y(), box.width() / 2, box.height() / 2, 0, 0, 2 * std::numbers::pi);
        break;
    case ShapeKind::Line:
        c.moveTo(from.x(), from.y());
        c.lineTo(to.x(), to.y());
        break;
    }
    // The fill is drawn first, so the outline lies on top of it.
    if (style.fill)
        c.fill();
    if (style.outline)
        c.stroke();
    finishLayerDrawing(state, *layer, dirty, "Shape");
}

std::unique_ptr<Tool> makeShapeTool()
{
    return std::make_unique<ShapeTool>();
}

} // namespace tc
