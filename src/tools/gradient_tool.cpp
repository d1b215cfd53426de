/*
 * A DragTool whose release paints a gradient from the foreground to the background colour into the
 * active layer, showing a dashed line from the press to the pointer while dragging.
 */
#include "tools/gradient_tool.h"

#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "tools/drag_tool.h"
#include "tools/layer_drawing.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace tc {
namespace {

enum class GradientType { Linear, Radial }; // in the order of the Type control

// Drag from the start to the pointer; the preview is the line between them.
class GradientTool : public DragTool {
public:
    void finish(EditorState& state, QPointF from, QPointF to) override
    {
        drawGradient(state, from.x(), from.y(), to.x(), to.y());
    }

    void paintOverlay(QPainter& p, const EditorState&, const ViewGeometry& view) const override
    {
        // No start means no gesture in progress, so nothing is drawn.
        if (!start())
            return;
        p.save();
        QPen pen(Qt::white, 1.0);
        pen.setCosmetic(true);
        pen.setDashPattern({4.0, 4.0});
        p.setPen(pen);
        p.drawLine(view.docToScreen(*start()), view.docToScreen(pointer()));
        p.restore();
    }
};

} // namespace

void drawGradient(EditorState& state, double x0, double y0, double x1, double y1)
{
    Layer* layer = drawableLayer(state);
    if (!layer)
        return;
    const QTransform toLayer = documentToLayerTransform(*layer);
    // Both ends are mapped into layer pixels, so the gradient is built in the canvas's own
    // coordinates and the canvas needs no transform.
    const QPointF a = toLayer.map(QPointF(x0, y0)), b = toLayer.map(QPointF(x1, y1));
    const QPolygonF area = fillAreaInLayer(state, *layer);
    QRect dirty;
    if (a != b) {
        std::shared_ptr<Gradient> g;
        // The option value is taken as an index into GradientType: 0 linear, 1 radial.
        if (GradientType(int(optionValue(state, "opt-gradient-type"))) == GradientType::Radial)
            g = Canvas2D::createRadialGradient(a.x(), a.y(), 0, a.x(), a.y(), std::hypot(b.x() - a.x(), b.y() - a.y()));
        else
            g = Canvas2D::createLinearGradient(a.x(), a.y(), b.x(), b.y());
        g->addColorStop(0, workingColor(state.fgColor));
        g->addColorStop(1, workingColor(state.bgColor));
        // The area's bounding rectangle, clipped to the canvas, is made writable before painting;
        // dirty stays empty when both ends coincide.
        dirty = openLayerArea(state, *layer, area.boundingRect());
        Canvas2D c(layer->canvas);
        // The Opacity option is a percentage; 50 gives alpha 0.5.
        c.setGlobalAlpha(optionValue(state, "opt-gradient-opacity") / 100.0);
        c.setFillStyle(g);
        fillPolygon(c, area);
    }
    // Runs even when nothing was painted, so history is still recorded.
    finishLayerDrawing(state, *layer, dirty, "Gradient");
}

std::unique_ptr<Tool> makeGradientTool()
{
    return std::make_unique<GradientTool>();
}

} // namespace tc
