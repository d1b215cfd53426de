/*
 * Free transform of the active pixel layer: freeTransform opens a box around the layer's visible
 * pixels in TransformState, the tool's press, drag and release change that box's position, size
 * and rotation while only its outline is drawn, and applyTransform resamples the pixels once,
 * through transformMap, into the final box. The shared TransformState is the only link between
 * these steps: while it is absent every tool handler does nothing, and cancelTransform or
 * applyTransform clears it. Press snapshots the box, rotation and pointer so each drag recomputes
 * from those snapshots, not from the previous drag.
 */
#include "tools/free_transform.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/warp.h"
#include "tools/move_handles.h"
#include "tools/tool.h"
#include "tools/viewport.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace tc {
namespace {

// Smallest width and height the box can be resized to, in document units; resize clamps each
// dragged side against the opposite one.
constexpr double kMinSide = 10;

QTransform turnAbout(QPointF c, double degrees)
{
    // QTransform products apply left to right: shift c to the origin, rotate, shift back, so the
    // turn is about c.
    return QTransform::fromTranslate(-c.x(), -c.y()) * QTransform().rotate(degrees) * QTransform::fromTranslate(c.x(), c.y());
}

// Handle positions in the box's own (unturned) frame, in kHandleNames order.
std::array<QPointF, 8> localHandles(const QRectF& b)
{
    const double cx = b.center().x(), cy = b.center().y();
    return {QPointF(b.left(), b.top()), QPointF(b.right(), b.top()), QPointF(b.left(), b.bottom()), QPointF(b.right(), b.bottom()),
            QPointF(cx, b.top()),       QPointF(cx, b.bottom()),     QPointF(b.left(), cy),         QPointF(b.right(), cy)};
}

// The point of the box that stays put while `handle` is dragged (the opposite corner or edge).
QPointF anchorOf(const QRectF& b, const std::string& handle)
{
    // Only the letters in the handle's name matter: a name with 'l' pins the right side, with 'r'
    // the left, with neither the centre; likewise 't' and 'b' for y.
    const double x = handle.find('l') != std::string::npos ? b.right() : handle.find('r') != std::string::npos ? b.left() : b.center().x();
    const double y = handle.find('t') != std::string::npos ? b.bottom() : handle.find('b') != std::string::npos ? b.top() : b.center().y();
    return QPointF(x, y);
}

// Bounding box of the pixels with any alpha, in layer pixels, inclusive of the last column and row.
QRect opaqueBounds(const Surface& s)
{
    // Starts inverted so the first row with visible pixels sets every bound.
    int x0 = s.width(), y0 = s.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < s.height(); ++y) {
        const uint32_t* row = s.row(y);
        int first = -1, last = -1;
        for (int x = 0; x < s.width(); ++x)
            if (alphaOf(row[x]) > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        x0 = std::min(x0, first), x1 = std::max(x1, last);
        // Rows are scanned top down, so the latest row with pixels is the bottom.
        y0 = std::min(y0, y), y1 = y;
    }
    // With no visible pixel x1 stays -1, and the whole surface becomes the box.
    return x1 < 0 ? s.rect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// `source` with its pixels inside the start box moved into the current box and those outside
// kept beneath: the free transform's mapping, for the pixels and for a conformed mask alike.
Surface transformed(const Surface& source, QRect inside, const QTransform& insideToLayer)
{
    Surface out(source.width(), source.height());
    // piece is the inside region alone, its origin at the region's top-left; outside is the
    // surface with that region cleared.
    const Surface piece = Surface::fromImage(source.image().copy(inside));
    Surface outside = source;
    {
        Canvas2D c(outside);
        c.clearRect(inside.x(), inside.y(), inside.width(), inside.height());
    }
    Canvas2D c(out);
    c.setImageSmoothingEnabled(true);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    c.setTransform(insideToLayer);
    c.drawImage(piece, 0, 0);
    c.resetTransform();
    // DestinationOver paints the outside pixels only where the moved piece left transparency,
    // putting them beneath it.
    c.setGlobalCompositeOperation(CompositeOp::DestinationOver);
    c.drawImage(outside, 0, 0);
    return out;
}

} // namespace

std::array<QPointF, 4> transformCorners(const TransformState& t)
{
    const QTransform turn = turnAbout(t.box.center(), t.rotation);
    const QRectF& b = t.box;
    return {turn.map(b.topLeft()), turn.map(b.topRight()), turn.map(b.bottomRight()), turn.map(b.bottomLeft())};
}

QTransform transformMap(const TransformState& t)
{
    const QRectF& o = t.orig;
    // Maps orig onto box by moving orig's top-left to the origin, scaling by the size ratio and
    // moving to box's top-left; e.g. orig (0,0,100,50) and box (10,10,200,100) send (100,50) to
    // (210,110). The rotation about the box centre comes last.
    const QTransform scale = QTransform::fromTranslate(-o.left(), -o.top()) * QTransform::fromScale(t.box.width() / o.width(), t.box.height() / o.height()) *
                             QTransform::fromTranslate(t.box.left(), t.box.top());
    return scale * turnAbout(t.box.center(), t.rotation);
}

std::string transformHitTest(const EditorState& state, QPointF p)
{
    const TransformState& t = *state.transformState;
    // Work in the box's own frame.
    const QPointF local = turnAbout(t.box.center(), -t.rotation).map(p);
    // Handle reach is 8 screen pixels in document units; at zoom 2 it is 4.
    const double hs = 8 / state.zoom;
    const auto handles = localHandles(t.box);
    // Handles are tried in localHandles order, so on a box too small to separate them a corner
    // wins over an edge midpoint.
    for (size_t i = 0; i < handles.size(); ++i)
        if (std::abs(local.x() - handles[i].x()) < hs && std::abs(local.y() - handles[i].y()) < hs)
            return std::string(kHandleNames[i]);
    // Any point outside the box, however far, rotates.
    return t.box.contains(local) ? "move" : "rotate";
}

void freeTransform(EditorState& state)
{
    Layer* layer = getActiveLayer(state);
    if (!layer || !layer->isPixelLayer() || layer->canvas.isNull())
        return;
    // The box is in document coordinates: the layer-pixel bounds shifted by the layer's offset.
    const QRectF box = QRectF(opaqueBounds(layer->canvas)).translated(layer->x, layer->y);
    TransformState t;
    t.layer = layer->id;
    t.orig = t.box = box;
    state.transformState = t;
    setTool(state, "transform");
    notify(state, DocumentChange::Kind::Overlays);
}

void cancelTransform(EditorState& state)
{
    if (!state.transformState)
        return;
    state.transformState.reset();
    notify(state, DocumentChange::Kind::Overlays);
}

void applyTransform(EditorState& state)
{
    if (!state.transformState)
        return;
    // Copied before the reset so the state is cleared on every path that follows.
    const TransformState t = *state.transformState;
    state.transformState.reset();
    const int index = layerIndexOf(state, t.layer);
    // fmod sends whole turns such as 360 or -720 to zero, so they count as unchanged; an unchanged
    // box records no history.
    const bool changed = t.box != t.orig || std::fmod(t.rotation, 360) != 0;
    if (index >= 0 && changed) {
        Layer& layer = state.layers[size_t(index)];
        // The start box back in layer pixels, widened to whole pixels and clipped to the canvas.
        const QRect inside = t.orig.translated(-layer.x, -layer.y).toAlignedRect() & layer.canvas.rect();
        if (!inside.isEmpty()) {
            // Applied left to right: a piece pixel becomes a document point by adding the inside
            // corner and the layer offset, passes through transformMap, then loses the layer
            // offset again to land in layer pixels.
            const QTransform toLayer = QTransform::fromTranslate(inside.left() + layer.x, inside.top() + layer.y) * transformMap(t) *
                                       QTransform::fromTranslate(-layer.x, -layer.y);
            // The stored original follows the same mapping only when it matches the canvas size.
            if (layer._ndOriginal && layer._ndOriginal->size() == layer.canvas.size())
                layer._ndOriginal = transformed(*layer._ndOriginal, inside, toLayer);
            layer.canvas = transformed(layer.canvas, inside, toLayer);
            if (layer.mask) {
                // Conformed to the canvas size first so the mask and the pixels share one inside
                // rectangle and one mapping.
                Surface mask = transformed(conformMask(*layer.mask, layer.canvas.size()), inside, toLayer);
                makeMaskOpaque(mask);
                layer.mask = std::move(mask);
            }
            composite(state);
            pushHistory(state, "Free Transform");
        }
    }
    // Overlays are redrawn and the move tool selected on every path, including an unchanged box or
    // a vanished layer.
    notify(state, DocumentChange::Kind::Overlays);
    setTool(state, "move");
}

namespace {

// The free transform's tool: the box moves, resizes by its handles (each side at least 10) and
// turns when dragged outside it (Shift: steps of 15 degrees). Only the box is drawn while it
// changes; Enter applies, Escape cancels.
class TransformTool : public Tool {
public:
    // Picks the handle once per gesture; a press with no transform in progress ends the gesture at
    // once.
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        if (!state.transformState)
            return PressResult::Done;
        TransformState& t = *state.transformState;
        t.handle = transformHitTest(state, e.doc());
        t.startMouse = e.doc();
        t.startBox = t.box;
        t.startRotation = t.rotation;
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        if (!state.transformState)
            return;
        TransformState& t = *state.transformState;
        // Offset from the press, not from the previous drag event.
        const QPointF d = e.doc() - t.startMouse;
        if (t.handle == "move") {
            t.box = t.startBox.translated(d);
        } else if (t.handle == "rotate") {
            const QPointF c = t.startBox.center();
            // Angle swept around the start box's centre from the press point to the pointer, in
            // radians.
            const double a = std::atan2(e.docY - c.y(), e.docX - c.x()) - std::atan2(t.startMouse.y() - c.y(), t.startMouse.x() - c.x());
            double r = t.startRotation + a * 180 / std::numbers::pi;
            // Shift snaps the total rotation: 38.6 degrees becomes round(2.57) × 15 = 45.
            if (e.modifiers & Qt::ShiftModifier)
                r = std::round(r / 15) * 15;
            // remainder keeps the angle within -180 to 180; 270 becomes -90.
            t.rotation = std::remainder(r, 360.0);
        } else if (!t.handle.empty()) {
            // Any other hit is a handle name; an empty one, cleared by release, leaves the box
            // alone.
            resize(t, d);
        }
        notify(state, DocumentChange::Kind::Overlays);
    }

    void release(EditorState& state, const PointerEvent&) override
    {
        if (state.transformState)
            state.transformState->handle.clear();
    }

    void hover(EditorState& state, const PointerEvent& e) override
    {
        if (!state.transformState)
            return;
        const std::string hit = transformHitTest(state, e.doc());
        // No cursor name inside the box, "grab" outside, "resize" on any handle; overlays are
        // redrawn only when the name changes.
        const std::string cursor = hit == "move" ? "" : hit == "rotate" ? "grab" : "resize";
        if (state._toolCursor != cursor) {
            state._toolCursor = cursor;
            notify(state, DocumentChange::Kind::Overlays);
        }
    }

    bool keyPress(EditorState& state, const KeyEvent& e) override
    {
        if (!state.transformState)
            return false;
        // applyTransform itself selects the move tool.
        if (e.key == Qt::Key_Return || e.key == Qt::Key_Enter) {
            applyTransform(state);
            return true;
        }
        if (e.key == Qt::Key_Escape) {
            cancelTransform(state);
            // cancelTransform leaves the tool alone, so Escape selects move here.
            setTool(state, "move");
            return true;
        }
        return false;
    }

    void deactivate(EditorState& state) override
    {
        // Leaving the tool drops an unapplied box without touching pixels.
        cancelTransform(state);
        state._toolCursor.clear();
    }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        if (!state.transformState)
            return;
        const TransformState& t = *state.transformState;
        const QTransform turn = turnAbout(t.box.center(), t.rotation);
        QPolygonF outline;
        for (const QPointF& c : transformCorners(t))
            outline << view.docToScreen(c);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen dashed(QColor(0x4F, 0x46, 0xE5), 1.5);
        // Qt dash lengths are in pen widths, so 4 / 1.5 at width 1.5 gives 4-pixel dashes and
        // gaps.
        dashed.setDashPattern({4 / 1.5, 4 / 1.5});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(outline);
        p.setPen(QPen(QColor(0x4F, 0x46, 0xE5), 1));
        p.setBrush(Qt::white);
        for (const QPointF& h : localHandles(t.box)) {
            // Handles are turned with the box in document space, then drawn as 7-pixel squares in
            // screen space, so their size ignores the zoom.
            const QPointF c = view.docToScreen(turn.map(h));
            p.drawRect(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7));
        }
        p.restore();
    }

private:
    static void resize(TransformState& t, QPointF d)
    {
        // The drag in the box's own frame; the opposite side stays where it is in the document.
        const QPointF local = QTransform().rotate(-t.startRotation).map(d);
        const QRectF s = t.startBox;
        double left = s.left(), right = s.right(), top = s.top(), bottom = s.bottom();
        const std::string& h = t.handle;
        if (h.find('l') != std::string::npos)
            left = std::min(s.left() + local.x(), right - kMinSide);
        if (h.find('r') != std::string::npos)
            right = std::max(s.right() + local.x(), left + kMinSide);
        if (h.find('t') != std::string::npos)
            top = std::min(s.top() + local.y(), bottom - kMinSide);
        if (h.find('b') != std::string::npos)
            bottom = std::max(s.bottom() + local.y(), top + kMinSide);
        QRectF box(QPointF(left, top), QPointF(right, bottom));
        // The turn is about the centre, which resizing moves, so the anchor would drift in the
        // document; the box is shifted back by that drift. E.g. at rotation 90 a box (0,0,100,100)
        // widened to 150 by a handle with 'r' and 'b' has its anchor (0,0) drift from (100,0) to
        // (125,-25), so the box shifts by (-25,25).
        const QPointF before = turnAbout(s.center(), t.startRotation).map(anchorOf(s, h));
        const QPointF after = turnAbout(box.center(), t.startRotation).map(anchorOf(box, h));
        t.box = box.translated(before - after);
    }
};

} // namespace

std::unique_ptr<Tool> makeTransformTool()
{
    return std::make_unique<TransformTool>();
}

} // namespace tc
