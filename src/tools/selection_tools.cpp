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

Selection lassoRecord(const std::vector<QPointF>& points)
{
    Selection s;
    s.type = Selection::Type::Lasso;
    s.path = points;
    double x0 = points.front().x(), y0 = points.front().y(), x1 = x0, y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    s.x = x0;
    s.y = y0;
    s.w = x1 - x0;
    s.h = y1 - y0;
    return s;
}

enum class LassoKind { Freehand, Polygon };

// A lasso in progress: the polyline through its points, 1 document pixel wide, white, dashed 4
// on 4; a polygon also marks its first point, where a press closes it.
void paintLassoPreview(QPainter& p, const EditorState& state, const ViewGeometry& view, LassoKind kind)
{
    const std::vector<QPointF>& points = state.lassoPoints;
    if (points.empty())
        return;
    p.save();
    mapDocument(p, view);
    const bool polygon = kind == LassoKind::Polygon;
    p.setRenderHint(QPainter::Antialiasing, polygon);
    QPen pen(Qt::white, 1.0);
    pen.setDashPattern({4.0, 4.0});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points.data(), int(points.size()));
    if (polygon) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4F, 0x46, 0xE5));
        p.drawEllipse(points.front(), 5.0, 5.0);
    }
    p.restore();
}

// A finished lasso becomes the selection, combined with the one before by the Mode.
void commitLasso(EditorState& state, const std::vector<QPointF>& points)
{
    setSelection(state, combineSelection(state.selection, lassoRecord(points), modeOption(state), state.docW, state.docH,
                                         featherOption(state)));
}

// Rectangular and elliptical marquee: every drag move replaces the selection with the box from
// the press to the pointer, combined with the selection from before the press by the Mode. A
// press and release without a move changes nothing.
class MarqueeTool : public Tool {
public:
    explicit MarqueeTool(Selection::Type type) : m_type(type) {}

    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        m_start = e.doc();
        m_before = state.selection;
        m_mode = modeOption(state);
        m_feather = featherOption(state);
        m_moved = false;
        return PressResult::Continue;
    }

    void drag(EditorState& state, const PointerEvent& e) override
    {
        m_shape.type = m_type;
        m_shape.x = std::min(m_start.x(), e.docX);
        m_shape.y = std::min(m_start.y(), e.docY);
        m_shape.w = std::abs(e.docX - m_start.x());
        m_shape.h = std::abs(e.docY - m_start.y());
        m_moved = true;
        // Feathering waits for the release: blurring on every move would lag behind the pointer.
        setSelection(state, combineSelection(m_before, m_shape, m_mode, state.docW, state.docH));
    }

    void release(EditorState& state, const PointerEvent&) override
    {
        if (m_moved && m_feather > 0)
            setSelection(state, combineSelection(m_before, m_shape, m_mode, state.docW, state.docH, m_feather));
        m_before.reset();
    }

private:
    Selection::Type m_type;
    Selection m_shape;
    QPointF m_start;
    std::optional<Selection> m_before;
    SelectionMode m_mode = SelectionMode::New;
    int m_feather = 0;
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
// than 2 vertices closes the polygon into the selection.
class PolygonLassoTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        std::vector<QPointF>& points = state.lassoPoints;
        const QPointF d = points.empty() ? QPointF() : e.doc() - points.front();
        if (points.size() > 2 && std::hypot(d.x(), d.y()) < kPolygonCloseDistance) {
            commitLasso(state, std::exchange(points, {}));
            return PressResult::Done;
        }
        points.push_back(e.doc());
        notify(state, Kind::Selection);
        return PressResult::Done;
    }

    // A polygon left behind would come back unseen under the next lasso press.
    void deactivate(EditorState& state) override
    {
        if (state.lassoPoints.empty())
            return;
        state.lassoPoints.clear();
        notify(state, Kind::Selection);
    }

    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override
    {
        paintLassoPreview(p, state, view, LassoKind::Polygon);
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
