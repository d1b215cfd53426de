/*
 * Keeps the pen path in EditorState (penPath, _penClosed, _penDragging, _penDragIdx) and turns it
 * into preview geometry, layer pixels or a selection. PenTool edits the anchors: a press appends
 * an anchor or closes the path, a drag shapes the newest anchor's handles, and release or
 * deactivation ends the drag. tracePenPath is the one walk over the anchors. _buildPenPath2D feeds
 * it into a QPainterPath for the preview and for bounds, and paintPenPath feeds it into a
 * Canvas2D, so the preview and the painted result follow the same segments. clearPenPath resets
 * all four fields together.
 */
#include "tools/pen_tool.h"

#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "selection/selection_ops.h"
#include "tools/layer_drawing.h"
#include "tools/tool.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"

#include <QPainter>

#include <cmath>

namespace tc {
namespace {

const QColor kPenInk(0x4F, 0x46, 0xE5);

// The path's segments, for a QPainterPath or a Canvas2D alike.
// `put` takes one point (move), three (a cubic segment) or none (close).
template <class Put>
void tracePenPath(const EditorState& state, Put&& put)
{
    const std::vector<PenAnchor>& a = state.penPath;
    if (a.size() < 2)
        return;
    // The outgoing handle of `from` and the incoming handle of `to` are the control points. Where
    // an anchor has no handles, its control point is the anchor itself, so the segment between two
    // handle-less anchors is straight.
    const auto segment = [&](const PenAnchor& from, const PenAnchor& to) {
        const QPointF c1 = from.cp ? QPointF(from.cp->cp2x, from.cp->cp2y) : QPointF(from.x, from.y);
        const QPointF c2 = to.cp ? QPointF(to.cp->cp1x, to.cp->cp1y) : QPointF(to.x, to.y);
        put({c1, c2, QPointF(to.x, to.y)});
    };
    put({QPointF(a[0].x, a[0].y)});
    for (size_t i = 1; i < a.size(); ++i)
        segment(a[i - 1], a[i]);
    // The closing segment is traced as a curve like the others, then the close marker ends the
    // subpath.
    if (state._penClosed) {
        segment(a.back(), a.front());
        put({});
    }
}

void notifyPath(EditorState& state)
{
    notify(state, DocumentChange::Kind::Overlays);
}

enum class PenPaint { Stroke, Fill };

// The path onto the active layer, through the layer's mapping.
void paintPenPath(EditorState& state, PenPaint paint)
{
    if (state.penPath.size() < 2) {
        toast(state, "Draw a path first");
        return;
    }
    Layer* layer = drawableLayer(state);
    if (!layer)
        return;
    const bool stroke = paint == PenPaint::Stroke;
    // Fill Path always fills. Stroke Path also fills when the opt-pen-fill option is on.
    const bool fill = !stroke || optionValue(state, "opt-pen-fill") != 0;
    const int strokeOption = int(optionValue(state, "opt-pen-stroke"));
    // With a Stroke option of 0 or below the width is 2. Fill Path uses width 0 for the bounds,
    // and prepareLayerCanvas is then handed 1.
    const double width = stroke ? (strokeOption > 0 ? strokeOption : 2) : 0;
    const QTransform toLayer = documentToLayerTransform(*layer);
    const QRectF bounds = _buildPenPath2D(state).boundingRect();
    // The document bounds are padded by the stroke width, mapped into the layer, then padded by 2
    // more pixels. Bounds (10, 10, 100×50) with width 4 become (6, 6, 108×58) before the mapping.
    const QRect dirty = openLayerArea(state, *layer, toLayer.mapRect(bounds.adjusted(-width, -width, width, width)).adjusted(-2, -2, 2, 2));
    Canvas2D c(layer->canvas);
    prepareLayerCanvas(c, *layer, workingColor(state.fgColor), width > 0 ? width : 1);
    c.setLineJoin(LineJoin::Round);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    using Points = std::initializer_list<QPointF>;
    auto put = [&c](Points pts) {
        const auto* p = pts.begin();
        if (pts.size() == 1)
            c.moveTo(p[0].x(), p[0].y());
        else if (pts.size() == 3)
            c.bezierCurveTo(p[0].x(), p[0].y(), p[1].x(), p[1].y(), p[2].x(), p[2].y());
        else
            c.closePath();
    };
    // The fill comes before the stroke, so the stroke lies on top of the fill's edge.
    tracePenPath(state, put);
    if (fill)
        c.fill();
    if (stroke)
        c.stroke();
    finishLayerDrawing(state, *layer, dirty, stroke ? "Stroke Path" : "Fill Path");
}

// Click to add anchors, drag to pull out symmetric handles, click the first anchor to close.
// The path lives in the editor state, so it outlives the tool; the preview shows only while
// the pen is current.
class PenTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        if (e.button != Qt::LeftButton)
            return PressResult::Done;
        std::vector<PenAnchor>& path = state.penPath;
        // Only a path of three or more anchors can close. The reach turns the screen distance into
        // document pixels: 12 at zoom 2 is 6. The max keeps a zoom of 0 from dividing by zero.
        if (path.size() > 2) {
            const double reach = kPenCloseDistance / std::max(state.zoom, 1e-6);
            if (std::hypot(e.docX - path[0].x, e.docY - path[0].y) <= reach) {
                state._penClosed = true;
                notifyPath(state);
                toast(state, "Path closed");
                return PressResult::Done;
            }
        }
        // The new anchor starts without handles and becomes the one that any following drag
        // shapes.
        path.push_back(PenAnchor{e.docX, e.docY, std::nullopt});
        state._penDragging = true;
        state._penDragIdx = int(path.size()) - 1;
        notifyPath(state);
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        const int i = state._penDragIdx;
        if (!state._penDragging || i < 0 || i >= int(state.penPath.size()))
            return;
        PenAnchor& a = state.penPath[size_t(i)];
        const double dx = e.docX - a.x, dy = e.docY - a.y;
        // The handles mirror each other through the anchor. Dragging 10 pixels right puts the
        // outgoing handle 10 right and the incoming one 10 left, so the next segment leaves toward
        // the drag.
        a.cp = PenAnchor::Handles{a.x - dx, a.y - dy, a.x + dx, a.y + dy};
        notifyPath(state);
    }

    void release(EditorState& state, const PointerEvent&) override { endDrag(state); }
    void deactivate(EditorState& state) override { endDrag(state); }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        _drawPenPath(p, state, view);
    }

private:
    static void endDrag(EditorState& state)
    {
        // Only the drag ends; the anchors and the closed flag stay.
        state._penDragging = false;
        state._penDragIdx = -1;
    }
};

} // namespace

QPainterPath _buildPenPath2D(const EditorState& state)
{
    QPainterPath path;
    using Points = std::initializer_list<QPointF>;
    auto put = [&path](Points pts) {
        const auto* p = pts.begin();
        if (pts.size() == 1)
            path.moveTo(p[0]);
        else if (pts.size() == 3)
            path.cubicTo(p[0], p[1], p[2]);
        else
            path.closeSubpath();
    };
    tracePenPath(state, put);
    return path;
}

void _drawPenPath(QPainter& p, const EditorState& state, const ViewGeometry& view)
{
    const std::vector<PenAnchor>& anchors = state.penPath;
    if (anchors.empty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes are screen pixels: 1.5 / zoom document pixels is 1.5 on screen.
    QTransform docToScreen;
    docToScreen.translate(view.frame().left(), view.frame().top());
    docToScreen.scale(view.zoom, view.zoom);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kPenInk, 1.5));
    // The path is mapped to screen coordinates instead of scaling the painter, so the 1.5 pen
    // keeps its screen width at any zoom.
    p.drawPath(docToScreen.map(_buildPenPath2D(state)));
    for (size_t i = 0; i < anchors.size(); ++i) {
        const PenAnchor& a = anchors[i];
        const QPointF at = view.docToScreen(QPointF(a.x, a.y));
        if (a.cp) {
            QColor handleLine = kPenInk;
            handleLine.setAlphaF(0.5);
            // Each handle gets a half-transparent line from its anchor and a 3-pixel dot, both in
            // screen pixels.
            for (const QPointF cp : {QPointF(a.cp->cp1x, a.cp->cp1y), QPointF(a.cp->cp2x, a.cp->cp2y)}) {
                const QPointF c = view.docToScreen(cp);
                p.setPen(QPen(handleLine, 1));
                p.drawLine(at, c);
                p.setPen(Qt::NoPen);
                p.setBrush(kPenInk);
                p.drawEllipse(c, 3.0, 3.0);
            }
        }
        p.setPen(QPen(kPenInk, 1));
        p.setBrush(i == 0 ? QColor(0x22, 0xc5, 0x5e) : QColor(Qt::white));
        p.drawEllipse(at, 4.0, 4.0);
    }
    p.restore();
}

void strokePenPath(EditorState& state)
{
    paintPenPath(state, PenPaint::Stroke);
}

void fillPenPath(EditorState& state)
{
    paintPenPath(state, PenPaint::Fill);
}

void penToSelection(EditorState& state)
{
    if (state.penPath.size() < 3 || !state._penClosed) {
        toast(state, "Close the path first");
        return;
    }
    std::vector<QPointF> points;
    // Only anchor positions are taken, and the handles are dropped.
    for (const PenAnchor& a : state.penPath)
        points.emplace_back(a.x, a.y);
    setSelection(state, lassoSelection(points));
    // The path is cleared only after the selection is set, so the conversion consumes it.
    clearPenPath(state);
    toast(state, "Path converted to selection");
}

void clearPenPath(EditorState& state)
{
    state.penPath.clear();
    state._penClosed = false;
    state._penDragging = false;
    state._penDragIdx = -1;
    notifyPath(state);
}

std::unique_ptr<Tool> makePenTool()
{
    return std::make_unique<PenTool>();
}

} // namespace tc
