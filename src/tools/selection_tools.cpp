#include "tools/selection_tools.h"

#include "core/editor_state.h"
#include "selection/selection_ops.h"
#include "selection/selection_outline.h"
#include "tools/tool.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

SelectionMode modeOption(const EditorState& state)
{
    switch (int(optionValue(state, "opt-select-mode"))) {
    case 1:
        return SelectionMode::Add;
    case 2:
        return SelectionMode::Subtract;
    default:
        return SelectionMode::New;
    }
}

int featherOption(const EditorState& state)
{
    return int(std::lround(optionValue(state, "opt-select-feather")));
}

// Makes the painter draw in document coordinates.
void mapDocument(QPainter& p, const ViewGeometry& view)
{
    const QRectF frame = view.frame();
    p.translate(frame.topLeft());
    p.scale(view.zoom, view.zoom);
}

enum class LassoKind { Freehand, Polygon };

// A lasso in progress: the polyline through its points, white, dashed 4 on 4 over black so it
// shows on light pictures too; a polygon also marks its first point, where a press closes it.
// Drawn in screen pixels, so it stays visible at any zoom and the dot shows the distance that
// closes.
void paintLassoPreview(QPainter& p, const EditorState& state, const ViewGeometry& view, LassoKind kind)
{
    const std::vector<QPointF>& points = state.lassoPoints;
    if (points.empty())
        return;
    std::vector<QPointF> screen;
    screen.reserve(points.size());
    for (const QPointF& d : points)
        screen.push_back(view.docToScreen(d));
    p.save();
    const bool polygon = kind == LassoKind::Polygon;
    p.setRenderHint(QPainter::Antialiasing, polygon);
    QPen pen(Qt::black, 1.0);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(screen.data(), int(screen.size()));
    pen.setColor(Qt::white);
    pen.setDashPattern({4.0, 4.0});
    p.setPen(pen);
    p.drawPolyline(screen.data(), int(screen.size()));
    if (polygon) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4F, 0x46, 0xE5));
        p.drawEllipse(screen.front(), 5.0, 5.0);
    }
    p.restore();
}

// A finished lasso becomes the selection, combined with the one before by the Mode.
void commitLasso(EditorState& state, const std::vector<QPointF>& points)
{
    setSelection(state, combineSelection(state.selection, lassoSelection(points), modeOption(state), state.docW, state.docH,
                                         featherOption(state)));
}

// The marquee's box from the press to the pointer; Shift makes it a square (a circle for the
// ellipse) whose side is the longer of the two distances, on the pointer's side of the press.
QRectF marqueeBox(QPointF start, QPointF pointer, bool square)
{
    double dx = pointer.x() - start.x(), dy = pointer.y() - start.y();
    if (square) {
        const double side = std::max(std::abs(dx), std::abs(dy));
        dx = std::copysign(side, dx);
        dy = std::copysign(side, dy);
    }
    return QRectF(start, QSizeF(dx, dy)).normalized();
}

// Rectangular and elliptical marquee: every drag move replaces the selection with the box from
// the press to the pointer, combined with the selection from before the press by the Mode. A
// press and release without a move changes nothing. Pressing or releasing Shift during the drag
// reshapes the box at once.
class MarqueeTool : public Tool {
public:
    explicit MarqueeTool(Selection::Type type) : m_type(type) {}

    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        m_start = m_pointer = e.doc();
        m_square = e.modifiers & Qt::ShiftModifier;
        m_before = state.selection;
        m_mode = modeOption(state);
        m_feather = featherOption(state);
        m_dragging = true;
        m_moved = false;
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        m_pointer = e.doc();
        m_square = e.modifiers & Qt::ShiftModifier;
        m_moved = true;
        // Feathering waits for the release: blurring on every move would lag behind the pointer.
        update(state, 0);
    }

    void release(EditorState& state, const PointerEvent&) override
    {
        if (m_moved && m_feather > 0)
            update(state, m_feather);
        m_before.reset();
        m_dragging = false;
    }

    bool keyPress(EditorState& state, const KeyEvent& e) override { return shiftChanged(state, e, true); }
    bool keyRelease(EditorState& state, const KeyEvent& e) override { return shiftChanged(state, e, false); }

private:
    bool shiftChanged(EditorState& state, const KeyEvent& e, bool down)
    {
        if (e.key != Qt::Key_Shift || !m_dragging)
            return false;
        m_square = down;
        if (m_moved)
            update(state, 0);
        return true;
    }

    void update(EditorState& state, int feather)
    {
        const QRectF box = marqueeBox(m_start, m_pointer, m_square);
        Selection shape;
        shape.type = m_type;
        shape.x = box.x();
        shape.y = box.y();
        shape.w = box.width();
        shape.h = box.height();
        setSelection(state, combineSelection(m_before, shape, m_mode, state.docW, state.docH, feather));
    }

    Selection::Type m_type;
    QPointF m_start, m_pointer;
    bool m_square = false;
    std::optional<Selection> m_before;
    SelectionMode m_mode = SelectionMode::New;
    int m_feather = 0;
    bool m_dragging = false;
    bool m_moved = false;
};

// Freehand lasso: collects the pointer's points from press to release; more than 2 make the
// selection, fewer keep the old one.
class LassoTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        state.lassoPoints = {e.doc()};
        notify(state, Kind::Selection);
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        state.lassoPoints.push_back(e.doc());
        notify(state, Kind::Selection);
    }

    void release(EditorState& state, const PointerEvent&) override
    {
        std::vector<QPointF> points = std::exchange(state.lassoPoints, {});
        if (points.size() > 2)
            commitLasso(state, points);
        else
            notify(state, Kind::Selection);
    }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        paintLassoPreview(p, state, view, LassoKind::Freehand);
    }
};

// Polygonal lasso: each press is a vertex and completes at once; a press near the first of more
// than 2 vertices closes the polygon into the selection, as do Enter and a double-click. Escape
// drops the polygon in progress.
class PolygonLassoTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        std::vector<QPointF>& points = state.lassoPoints;
        const QPointF d = points.empty() ? QPointF() : e.doc() - points.front();
        if (points.size() > 2 && std::hypot(d.x(), d.y()) * state.zoom < kPolygonCloseDistance) {
            close(state);
            return PressResult::Done;
        }
        points.push_back(e.doc());
        notify(state, Kind::Selection);
        return PressResult::Done;
    }

    // The double-click's first press has already placed the last vertex.
    void doubleClick(EditorState& state, const PointerEvent&) override { close(state); }

    bool keyPress(EditorState& state, const KeyEvent& e) override
    {
        if (e.key == Qt::Key_Return || e.key == Qt::Key_Enter)
            return close(state);
        if (e.key == Qt::Key_Escape && !state.lassoPoints.empty()) {
            drop(state);
            return true;
        }
        return false;
    }

    // A polygon left behind would come back unseen under the next lasso press.
    void deactivate(EditorState& state) override { drop(state); }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        paintLassoPreview(p, state, view, LassoKind::Polygon);
    }

private:
    static bool close(EditorState& state)
    {
        if (state.lassoPoints.size() <= 2)
            return false;
        commitLasso(state, std::exchange(state.lassoPoints, {}));
        return true;
    }

    static void drop(EditorState& state)
    {
        if (state.lassoPoints.empty())
            return;
        state.lassoPoints.clear();
        notify(state, Kind::Selection);
    }
};

} // namespace

void paintSelectionOutline(QPainter& p, const EditorState& state, const ViewGeometry& view)
{
    if (!state.selection)
        return;
    p.save();
    mapDocument(p, view);
    renderSelection(p, selectionOutline(*state.selection), state._marchOffset);
    p.restore();
}

std::unique_ptr<Tool> makeRectSelectTool()
{
    return std::make_unique<MarqueeTool>(Selection::Type::Rect);
}

std::unique_ptr<Tool> makeEllipseSelectTool()
{
    return std::make_unique<MarqueeTool>(Selection::Type::Ellipse);
}

std::unique_ptr<Tool> makeLassoTool()
{
    return std::make_unique<LassoTool>();
}

std::unique_ptr<Tool> makePolygonLassoTool()
{
    return std::make_unique<PolygonLassoTool>();
}

} // namespace tc
