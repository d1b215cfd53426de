/*
 * Places, hit-tests and draws the move tool's eight handles and the rotation zones around its
 * corners for the active pixel layer. handlePositions gives points on the layer's visual box in
 * kHandleNames order, clamped inside the document. _hitHandle tests those points with tolerances
 * that stay fixed in screen pixels. drawLayerBounds paints the box, the handles, the arcs and a
 * size label from the same positions, so what is drawn matches what can be hit.
 */
#include "tools/move_handles.h"

#include "core/editor_state.h"
#include "core/layer_geometry.h"
#include "tools/viewport.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tc {
namespace {

const QColor kAccent(0x4F, 0x46, 0xE5);

// Corner handles on the same diagonal share a cursor, and any name other than the corners, t and b
// gets the horizontal one.
std::string_view cursorFor(std::string_view handle)
{
    if (handle == "tl" || handle == "br")
        return "nwse-resize";
    if (handle == "tr" || handle == "bl")
        return "nesw-resize";
    if (handle == "t" || handle == "b")
        return "ns-resize";
    return "ew-resize";
}

} // namespace

bool isCornerHandle(std::string_view handle)
{
    // Among the handle names, only the four corners have two letters; "rotate" is longer, so it
    // never counts as a corner.
    return handle.size() == 2;
}

bool layerHasHandles(const Layer& layer)
{
    return layer.isPixelLayer();
}

std::array<QPointF, 8> handlePositions(const EditorState& state, const Layer& layer)
{
    const QRectF b = visualBox(layer);
    const double cx = b.center().x(), cy = b.center().y();
    // The points follow kHandleNames order, corners first and then edge midpoints, so index i is
    // the handle named kHandleNames[i].
    const std::array<QPointF, 8> raw{QPointF(b.left(), b.top()), QPointF(b.right(), b.top()),  QPointF(b.left(), b.bottom()),
                                     QPointF(b.right(), b.bottom()), QPointF(cx, b.top()),  QPointF(cx, b.bottom()),
                                     QPointF(b.left(), cy),         QPointF(b.right(), cy)};
    std::array<QPointF, 8> out;
    // A document narrower than 4 pixels has no inner band; the handles then sit at its middle.
    const double maxX = std::max(2.0, state.docW - 2.0), maxY = std::max(2.0, state.docH - 2.0);
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = QPointF(std::clamp(raw[i].x(), 2.0, maxX), std::clamp(raw[i].y(), 2.0, maxY));
    return out;
}

std::optional<HandleHit> _hitHandle(const EditorState& state, double x, double y, const Layer& layer)
{
    // A zoom of zero or below would make the tolerances infinite or negative, so nothing is hit.
    if (!layerHasHandles(layer) || state.zoom <= 0)
        return std::nullopt;
    // The tolerances are 8 and 20 screen pixels converted to document units. Example: at zoom 2 a
    // handle catches within 4 document pixels, and the rotate ring lies between 4 and 10.
    const double hs = 8 / state.zoom, rs = 20 / state.zoom;
    const auto pos = handlePositions(state, layer);
    // Handles are tried in order and the first match wins, so where the squares overlap on a small
    // layer, a corner beats an edge.
    for (size_t i = 0; i < pos.size(); ++i)
        if (std::abs(x - pos[i].x()) < hs && std::abs(y - pos[i].y()) < hs)
            return HandleHit{std::string(kHandleNames[i]), std::string(cursorFor(kHandleNames[i]))};
    // Only the four corners have a rotate ring, and the ring is tested only after no handle
    // matched.
    for (size_t i = 0; i < 4; ++i) {
        const double d = std::hypot(x - pos[i].x(), y - pos[i].y());
        if (d > hs && d < rs)
            return HandleHit{"rotate", "grab"};
    }
    return std::nullopt;
}

void drawLayerBounds(QPainter& p, const EditorState& state, const ViewGeometry& view)
{
    const Layer* layer = getActiveLayer(state);
    // Drawn only for the move tool, outside a drawing gesture, while handles are shown, and for a
    // layer that has handles.
    if (state.tool != "move" || state.isDrawing || !state._showHandles || !layer || !layerHasHandles(*layer))
        return;
    const QRectF doc = visualBox(*layer);
    // The box is drawn unclamped from the document corners, while the handles use the clamped
    // positions, so on a layer larger than the document the handles sit inside the box.
    const QRectF box(view.docToScreen(doc.topLeft()), view.docToScreen(doc.bottomRight()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kAccent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    const auto pos = handlePositions(state, *layer);
    // Arcs hinting at rotation, outside each corner, pointing away from the box's centre.
    const QPointF centre = box.center();
    p.setPen(QPen(QColor(79, 70, 229, 102), 1.5));
    for (size_t i = 0; i < 4; ++i) {
        const QPointF c = view.docToScreen(pos[i]);
        // Screen y grows downward while Qt's arc angles run counterclockwise with y pointing up,
        // so the y difference is negated. The span is 72 degrees centred on that direction, with a
        // radius of 12 screen pixels.
        const double away = std::atan2(-(c.y() - centre.y()), c.x() - centre.x()) * 180 / std::numbers::pi;
        const double span = 0.4 * 180;
        QPainterPath arc;
        const QRectF r(c.x() - 12, c.y() - 12, 24, 24);
        arc.arcMoveTo(r, away - span / 2);
        arc.arcTo(r, away - span / 2, span);
        p.drawPath(arc);
    }
    p.setPen(QPen(kAccent, 1));
    p.setBrush(Qt::white);
    for (size_t i = 0; i < pos.size(); ++i) {
        // Corner squares are 10 screen pixels wide and edge squares 8.
        const double half = i < 4 ? 5 : 4;
        const QPointF c = view.docToScreen(pos[i]);
        p.drawRect(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half));
    }
    // The visual size under the box, kept within the document.
    const QString label = QString("%1\u00d7%2").arg(std::lround(doc.width())).arg(std::lround(doc.height()));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The label grows with zoom but never goes below 11 pixels.
    font.setPixelSize(int(std::max(10 * view.zoom, 11.0)));
    p.setFont(font);
    const QFontMetricsF fm(font);
    const QSizeF size(fm.horizontalAdvance(label) + 8, fm.height() + 4);
    const QRectF frame = view.frame();
    QPointF at(box.center().x() - size.width() / 2, box.bottom() + 6);
    // The inner max keeps the clamp range valid when the label is wider than the frame; the label
    // then starts at the frame's left edge.
    at.setX(std::clamp(at.x(), frame.left(), std::max(frame.left(), frame.right() - size.width())));
    // Kept within the document: where it does not fit below the box, it sits above the bottom
    // handle instead of over it.
    if (at.y() + size.height() > frame.bottom())
        at.setY(std::min(box.bottom(), frame.bottom()) - 10 - size.height());
    // The label never goes above the frame's top, even when that puts it over the box.
    at.setY(std::max(at.y(), frame.top()));
    const QRectF tag(at, size);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(79, 70, 229, 217));
    p.drawRoundedRect(tag, 3, 3);
    p.setPen(Qt::white);
    p.drawText(tag, Qt::AlignCenter, label);
    p.restore();
}

} // namespace tc
