/*
 * Provides the move tool and its factory. A press runs through fixed steps in order: a double-tap
 * check on text layers, then a handle hit on the active layer, then picking a layer under the
 * pointer, then a body drag. Drag and release dispatch on the gesture chosen there. Body drags and
 * uniform corner scaling write to the layer live, while free resize, rotate and distort only set
 * EditorState's warp preview and resample once, on release. All gesture state lives in the tool,
 * and endGesture clears it after release or deactivation.
 */
#include "tools/tool.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/layer_geometry.h"
#include "core/memory_budget.h"
#include "core/tabs.h"
#include "tools/move_handles.h"
#include "tools/text_editing.h"
#include "tools/viewport.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace tc {
namespace {

// A second press on the same text layer within 320 ms counts as a double-tap.
constexpr int64_t kDoubleTapMs = 320;
// The smallest side, in document pixels, that a resize or distort box may take.
constexpr double kMinSide = 10;

int64_t eventTime(const PointerEvent& e)
{
    // A monotonic clock started on the first call, used for events that carry no timestamp (timeMs
    // < 0).
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return e.timeMs >= 0 ? e.timeMs : clock.elapsed();
}

bool withCtrl(const PointerEvent& e)
{
    // Either Control or Meta counts, both for picking through layers and for distort.
    return e.modifiers & (Qt::ControlModifier | Qt::MetaModifier);
}

Layer* layerById(EditorState& state, LayerId id)
{
    const int i = layerIndexOf(state, id);
    return i < 0 ? nullptr : &state.layers[size_t(i)];
}

void setToolCursor(EditorState& state, std::string cursor)
{
    if (state._toolCursor == cursor)
        return;
    state._toolCursor = std::move(cursor);
    notify(state, DocumentChange::Kind::Overlays);
}

// The move tool: picks layers by their pixels, drags the selected layers, and through the handles
// of the active layer scales it (uniformly through its quick-effect scale, or freely by
// resampling), rotates it and distorts its corners. Resampling gestures show the start pixels
// through the current geometry and resample the layer once, on release.
class MoveTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        // Each press starts with no gesture and no movement, so a press that returns Done leaves
        // drag and release with nothing to do.
        m_gesture = Gesture::None;
        m_moved = false;
        if (doubleTap(state, e))
            return PressResult::Done;
        Layer* active = getActiveLayer(state);
        if (!active)
            return PressResult::Done;
        const bool shift = e.modifiers & Qt::ShiftModifier;
        const bool background = isBackgroundLayer(state, state.activeLayerIdx);
        // The background layer's handles respond only while Shift is held, the same rule as for
        // moving its body.
        if (state._showHandles && (!background || shift))
            if (const auto hit = _hitHandle(state, e.docX, e.docY, *active)) {
                startHandleDrag(state, e, *active, hit->handle);
                // The rotate zone's "grab" cursor becomes "grabbing" for the drag, while resize
                // cursors stay as they are.
                setToolCursor(state, hit->cursor == "grab" ? "grabbing" : hit->cursor);
                return PressResult::Continue;
            }
        // Uses the layer's own rectangle, not its visual box, to decide whether the press landed
        // on the active layer.
        const bool inBounds = QRectF(active->x, active->y, active->width(), active->height()).contains(e.doc());
        const bool ctrl = withCtrl(e);
        int hit = -1;
        // Outside the active layer, or with Ctrl, the layer found under the pointer becomes the
        // only selected one; with Ctrl and no layer found inside the bounds, the active layer
        // stays.
        if (!inBounds || ctrl) {
            hit = findLayerAtPoint(state, e.docX, e.docY);
            if (hit >= 0 && hit != state.activeLayerIdx) {
                state.activeLayerIdx = hit;
                state.selectedLayerIdxs = {hit};
                notify(state, DocumentChange::Kind::LayersPanel);
                notify(state, DocumentChange::Kind::QuickFxPanel);
                if (ctrl)
                    toast(state, "Selected: " + state.layers[size_t(hit)].name);
            }
            // A press on empty canvas hides the handles and starts nothing.
            if (hit < 0 && !inBounds) {
                state._showHandles = false;
                notify(state, DocumentChange::Kind::Overlays);
                return PressResult::Done;
            }
        }
        state._showHandles = true;
        notify(state, DocumentChange::Kind::Overlays);
        // Checked after picking, so the rule applies to the newly active layer.
        if (isBackgroundLayer(state, state.activeLayerIdx) && !shift) {
            toast(state, "Hold Shift to move the background layer");
            return PressResult::Done;
        }
        startBodyDrag(state, e);
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        if (m_gesture == Gesture::Body)
            dragBody(state, e);
        else if (m_gesture == Gesture::Handle)
            dragHandle(state, e);
    }

    void release(EditorState& state, const PointerEvent&) override
    {
        // Finishing commits or refuses the gesture first; endGesture then drops its state and the
        // preview.
        if (m_gesture == Gesture::Body)
            finishBody(state);
        else if (m_gesture == Gesture::Handle)
            finishHandle(state);
        endGesture(state);
        setToolCursor(state, "");
    }

    void hover(EditorState& state, const PointerEvent& e) override
    {
        const Layer* active = getActiveLayer(state);
        const auto hit = active && state._showHandles ? _hitHandle(state, e.docX, e.docY, *active) : std::nullopt;
        setToolCursor(state, hit ? hit->cursor : "");
    }

    void doubleClick(EditorState& state, const PointerEvent& e) override
    {
        // The press before a double-click may already have opened the text layer.
        if (m_openedByTap) {
            m_openedByTap = false;
            return;
        }
        // A quick second click arrives as a double-click instead of a press.
        if (doubleTap(state, e))
            return;
        editSmartObjectSource(state);
    }

    void deactivate(EditorState& state) override
    {
        // A gesture cut short leaves the layer as it was at the press.
        if (m_gesture == Gesture::Handle)
            restoreHandleStart(state);
        // Body-drag starts are cleared too, so a body drag cut short keeps the positions it
        // reached, with no history entry.
        endGesture(state);
        setToolCursor(state, "");
    }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        drawLayerBounds(p, state, view);
        // The distort quad is drawn only once a distort drag has moved, from m_corners in document
        // points mapped to the screen.
        if (m_gesture != Gesture::Handle || !m_distort || !m_moved)
            return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        QPolygonF quad;
        for (const QPointF& c : m_corners)
            quad << view.docToScreen(c);
        p.setPen(QPen(QColor(0x4F, 0x46, 0xE5), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(quad);
        p.setBrush(Qt::white);
        for (const QPointF& c : quad)
            p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
        p.restore();
    }

private:
    enum class Gesture { None, Body, Handle };

    // The press's part of the double-tap on a text layer: true when it opened the layer.
    bool doubleTap(EditorState& state, const PointerEvent& e)
    {
        const int64_t now = eventTime(e);
        const int i = textLayerAt(state, e.doc());
        const LayerId id = i >= 0 ? state.layers[size_t(i)].id : 0;
        // A double-tap needs the same text layer as the previous press and a gap under
        // kDoubleTapMs; the memory is then cleared, so a third quick press starts over.
        if (i >= 0 && id == m_lastTapLayer && m_lastTapTime >= 0 && now - m_lastTapTime < kDoubleTapMs) {
            m_lastTapLayer = 0;
            m_lastTapTime = -1;
            // Lets the double-click that follows these presses skip opening the layer a second
            // time.
            m_openedByTap = openTextLayerForEditing(state, i);
            return true;
        }
        m_openedByTap = false;
        m_lastTapLayer = id;
        // A press off any text layer stores time -1, which cannot pair with the next press.
        m_lastTapTime = i >= 0 ? now : -1;
        return false;
    }

    void startBodyDrag(EditorState& state, const PointerEvent& e)
    {
        m_gesture = Gesture::Body;
        m_press = e.doc();
        m_bodyStarts.clear();
        const std::vector<int> selected = selectedLayerIndices(state);
        // With several layers selected, all of them move; otherwise only the active layer moves.
        const bool several = selected.size() > 1;
        m_activeId = state.layers[size_t(state.activeLayerIdx)].id;
        if (several)
            for (int i : selected)
                m_bodyStarts.push_back({state.layers[size_t(i)].id, QPointF(state.layers[size_t(i)].x, state.layers[size_t(i)].y)});
        else
            m_bodyStarts.push_back({m_activeId, QPointF(getActiveLayer(state)->x, getActiveLayer(state)->y)});
        state._liveLayerView = true;
        setToolCursor(state, "grabbing");
    }

    void dragBody(EditorState& state, const PointerEvent& e)
    {
        // Positions are always the start plus the total offset, so snapping never accumulates
        // across moves.
        const QPointF d = e.doc() - m_press;
        // A zero offset before any movement is ignored, so a click without motion records nothing.
        if (d.isNull() && !m_moved)
            return;
        m_moved = true;
        for (const auto& [id, start] : m_bodyStarts)
            if (Layer* l = layerById(state, id)) {
                l->x = snapValue(state, start.x() + d.x(), 'v');
                l->y = snapValue(state, start.y() + d.y(), 'h');
            }
        composite(state);
    }

    void finishBody(EditorState& state)
    {
        if (!m_moved)
            return;
        QPointF activeMoved;
        bool changed = false;
        for (const auto& [id, start] : m_bodyStarts)
            if (Layer* l = layerById(state, id)) {
                // Layers come to rest on whole pixels, where they draw sharp.
                l->x = std::round(l->x);
                l->y = std::round(l->y);
                // Compares rounded positions with the start, so a drag that comes back to its
                // start within rounding records no entry.
                changed = changed || QPointF(l->x, l->y) != start;
                if (id == m_activeId)
                    activeMoved = QPointF(l->x, l->y) - start;
            }
        composite(state);
        if (!changed)
            return;
        // The selection follows the active layer's offset; an offset of half a pixel or less in
        // both axes leaves it in place.
        if (state.selection && (std::abs(activeMoved.x()) > 0.5 || std::abs(activeMoved.y()) > 0.5)) {
            state.selection = state.selection->translated(activeMoved.x(), activeMoved.y());
            notify(state, DocumentChange::Kind::Selection);
        }
        pushHistory(state, "Move Layer");
    }

    void startHandleDrag(EditorState& state, const PointerEvent& e, const Layer& layer, const std::string& handle)
    {
        m_gesture = Gesture::Handle;
        m_handle = handle;
        m_press = e.doc();
        m_activeId = layer.id;
        m_lx = layer.x, m_ly = layer.y, m_lw = layer.width(), m_lh = layer.height();
        // A scale of zero or below is treated as 100 percent.
        m_origScale = layer.fx.scale > 0 ? layer.fx.scale : 100;
        m_visual = visualBox(layer);
        // The start canvas and mask are kept so that release can resample from them rather than
        // from the live layer.
        m_startCanvas = layer.canvas;
        m_startMask = layer.mask;
        // Ctrl turns every handle except rotate into distort.
        m_distort = withCtrl(e) && handle != "rotate";
        // Uniform needs a corner handle and the uniform-scale setting flipped by Shift: setting on
        // with Shift up, or setting off with Shift down. Distort overrides it.
        m_uniform = isCornerHandle(handle) && (state._uniformScale != bool(e.modifiers & Qt::ShiftModifier)) && !m_distort;
        // The corners run clockwise as TL, TR, BR, BL, unlike the handle order.
        m_corners = {QPointF(m_lx, m_ly), QPointF(m_lx + m_lw, m_ly), QPointF(m_lx + m_lw, m_ly + m_lh), QPointF(m_lx, m_ly + m_lh)};
        m_warp.reset();
        m_overLimit.reset();
        state._liveLayerView = true;
    }

    void dragHandle(EditorState& state, const PointerEvent& e)
    {
        Layer* layer = layerById(state, m_activeId);
        if (!layer)
            return;
        const double dx = e.docX - m_press.x(), dy = e.docY - m_press.y();
        if (dx == 0 && dy == 0 && !m_moved)
            return;
        m_moved = true;
        if (m_uniform) {
            // Uniform scaling edits the layer directly and skips the preview and the budget check.
            uniformResize(*layer, dx, dy);
        } else {
            std::optional<LayerWarp> warp = m_distort ? distortion(dx, dy)
                                            : m_handle == "rotate" ? rotation(e.doc())
                                                                   : freeResize(dx, dy);
            if (!warp)
                return;
            // Past the surface limit or the memory budget the box stops where it was; a release
            // there is refused.
            if (const auto refusal = pixelBudgetRefusal(warp->box.width(), warp->box.height(), m_startMask ? 2 : 1)) {
                m_overLimit = *refusal;
                return;
            }
            m_overLimit.reset();
            m_warp = std::move(warp);
            // The preview pixels are taken once, on the first accepted move; the layer stays
            // unchanged until release, so they are the start pixels.
            if (!state._warpPreview)
                state._warpPreview = LayerWarpPreview{m_activeId, maskedLayerPixels(*layer), {}};
            state._warpPreview->warp = *m_warp;
        }
        composite(state);
    }

    void uniformResize(Layer& layer, double dx, double dy)
    {
        // For "tl" and "bl" the second letter is l, and for "tl" and "tr" the first is t; the
        // opposite corner of the visual box stays fixed.
        const bool left = m_handle[1] == 'l', top = m_handle[0] == 't';
        const double vx = m_visual.x(), vy = m_visual.y(), vw = m_visual.width(), vh = m_visual.height();
        const double w = std::max(kMinSide, left ? vw - dx : vw + dx);
        const double h = std::max(kMinSide, top ? vh - dy : vh + dy);
        // The larger ratio wins, so the box follows whichever axis is dragged further. Example: a
        // 200x100 box dragged at br by (50, 10) gives w = 250, h = 110 and f = 1.25, so the new
        // box is 250x125 and a start scale of 100 becomes 125.
        const double f = std::max(w / vw, h / vh);
        const double nw = std::max(kMinSide, vw * f), nh = std::max(kMinSide, vh * f);
        const double bx = left ? vx + vw - nw : vx, by = top ? vy + vh - nh : vy;
        layer.fx.scale = std::max(1.0, std::round(m_origScale * nw / vw));
        const double s = layer.fx.scale / 100;
        // Inverts a scale centred on the layer to put the visual left edge at bx. Example: with
        // m_lw = 200 and s = 1.25, x lands 25 pixels right of bx.
        layer.x = std::round(bx - (m_lw - m_lw * s) / 2);
        layer.y = std::round(by - (m_lh - m_lh * s) / 2);
    }

    std::optional<LayerWarp> freeResize(double dx, double dy) const
    {
        double x = m_lx, y = m_ly, w = m_lw, h = m_lh;
        // Edge handles contain only one of these letters, so they change one axis; a left or top
        // drag keeps the opposite edge fixed.
        const bool l = m_handle.find('l') != std::string::npos, r = m_handle.find('r') != std::string::npos;
        const bool t = m_handle.find('t') != std::string::npos, b = m_handle.find('b') != std::string::npos;
        if (l) {
            w = std::max(kMinSide, m_lw - dx);
            x = m_lx + m_lw - w;
        } else if (r) {
            w = std::max(kMinSide, m_lw + dx);
        }
        if (t) {
            h = std::max(kMinSide, m_lh - dy);
            y = m_ly + m_lh - h;
        } else if (b) {
            h = std::max(kMinSide, m_lh + dy);
        }
        LayerWarp warp;
        warp.box = QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(w)), int(std::lround(h)));
        // Scales the start size to the rounded box and moves the layer's origin to the box's
        // top-left. Example: a 100-wide layer dragged at r by 50 gets a 150-wide box and an x
        // scale of 1.5.
        warp.affine = QTransform(warp.box.width() / m_lw, 0, 0, warp.box.height() / m_lh, warp.box.left(), warp.box.top());
        return warp;
    }

    std::optional<LayerWarp> rotation(QPointF pointer) const
    {
        const QPointF c(m_lx + m_lw / 2, m_ly + m_lh / 2);
        // The angle, in radians, swept around the layer's centre from the press to the pointer.
        const double angle = std::atan2(pointer.y() - c.y(), pointer.x() - c.x()) - std::atan2(m_press.y() - c.y(), m_press.x() - c.x());
        const double cs = std::abs(std::cos(angle)), sn = std::abs(std::sin(angle));
        // The bounding size of the rotated rectangle; the epsilon keeps float noise from adding a
        // whole pixel. Example: 100x50 at 90 degrees gives 50x100, not 51x100.
        const int nw = int(std::ceil(m_lw * cs + m_lh * sn - 1e-9)), nh = int(std::ceil(m_lw * sn + m_lh * cs - 1e-9));
        LayerWarp warp;
        warp.box = QRect(int(std::lround(c.x() - nw / 2.0)), int(std::lround(c.y() - nh / 2.0)), nw, nh);
        // Qt applies the left transform first: it centres the layer on the origin, rotates it,
        // then moves it onto the box's centre.
        warp.affine = QTransform::fromTranslate(-m_lw / 2, -m_lh / 2) * QTransform().rotateRadians(angle) *
                      QTransform::fromTranslate(warp.box.left() + nw / 2.0, warp.box.top() + nh / 2.0);
        return warp;
    }

    std::optional<LayerWarp> distortion(double dx, double dy)
    {
        // The corners restart from the layer's rectangle on every move, so the offset from the
        // press is applied once rather than added up.
        m_corners = {QPointF(m_lx, m_ly), QPointF(m_lx + m_lw, m_ly), QPointF(m_lx + m_lw, m_ly + m_lh), QPointF(m_lx, m_ly + m_lh)};
        enum { TL, TR, BR, BL };
        const QPointF d(dx, dy);
        if (m_handle == "tl")
            m_corners[TL] += d;
        else if (m_handle == "tr")
            m_corners[TR] += d;
        else if (m_handle == "br")
            m_corners[BR] += d;
        else if (m_handle == "bl")
            m_corners[BL] += d;
        else if (m_handle == "t")
            m_corners[TL].ry() += dy, m_corners[TR].ry() += dy;
        else if (m_handle == "b")
            m_corners[BR].ry() += dy, m_corners[BL].ry() += dy;
        else if (m_handle == "l")
            m_corners[TL].rx() += dx, m_corners[BL].rx() += dx;
        else if (m_handle == "r")
            m_corners[TR].rx() += dx, m_corners[BR].rx() += dx;
        LayerWarp warp;
        warp.mesh = QuadMesh{m_corners, 10};
        const QRectF b = warp.mesh.bounds();
        // The box is the mesh's bounds widened to whole pixels, at least kMinSide in each
        // direction.
        const int x0 = int(std::floor(b.left())), y0 = int(std::floor(b.top()));
        const double w = std::max(kMinSide, std::ceil(b.right()) - x0), h = std::max(kMinSide, std::ceil(b.bottom()) - y0);
        // The negated less-than also rejects a NaN size; the previous warp then stays.
        if (!(w < 1e9 && h < 1e9))
            return std::nullopt;
        warp.box = QRect(x0, y0, int(w), int(h));
        return warp;
    }

    void finishHandle(EditorState& state)
    {
        if (!m_moved)
            return;
        // A release past the limit restores the start, shows the refusal and records nothing.
        if (m_overLimit) {
            restoreHandleStart(state);
            toast(state, *m_overLimit);
            composite(state);
            return;
        }
        Layer* layer = layerById(state, m_activeId);
        if (!layer)
            return;
        if (m_warp)
            applyLayerWarp(*layer, m_startCanvas, m_startMask, *m_warp);
        state._warpPreview.reset();
        composite(state);
        pushHistory(state, m_distort ? "Perspective Distort" : m_handle == "rotate" ? "Rotate Layer" : "Resize Layer");
    }

    void restoreHandleStart(EditorState& state)
    {
        // Only a uniform scale that moved has written to the layer; other gestures leave the layer
        // untouched until finishHandle, so dropping the preview restores them.
        if (Layer* layer = layerById(state, m_activeId); layer && m_uniform && m_moved) {
            layer->fx.scale = m_origScale;
            layer->x = m_lx;
            layer->y = m_ly;
        }
        state._warpPreview.reset();
    }

    void endGesture(EditorState& state)
    {
        m_gesture = Gesture::None;
        m_warp.reset();
        m_overLimit.reset();
        m_startCanvas = Surface();
        m_startMask.reset();
        m_bodyStarts.clear();
        state._warpPreview.reset();
        state._liveLayerView = false;
    }

    Gesture m_gesture = Gesture::None;
    bool m_moved = false;
    QPointF m_press;
    LayerId m_activeId = 0;
    // Body drag: each moving layer with its start position.
    std::vector<std::pair<LayerId, QPointF>> m_bodyStarts;
    // Handle drag.
    std::string m_handle;
    bool m_distort = false, m_uniform = false;
    // The layer's position, size and quick-effect scale at the press.
    double m_lx = 0, m_ly = 0, m_lw = 1, m_lh = 1, m_origScale = 100;
    QRectF m_visual;
    Surface m_startCanvas;
    std::optional<Surface> m_startMask;
    // The distort quad in document points, in TL, TR, BR, BL order, which paintOverlay reads.
    std::array<QPointF, 4> m_corners;
    std::optional<LayerWarp> m_warp;
    // Set while the current box is past the limit, and holds the refusal message that release
    // shows.
    std::optional<QString> m_overLimit;
    // Double-tap on a text layer.
    int64_t m_lastTapTime = -1;
    LayerId m_lastTapLayer = 0;
    bool m_openedByTap = false;
};

} // namespace

std::unique_ptr<Tool> makeMoveTool()
{
    return std::make_unique<MoveTool>();
}

} // namespace tc
