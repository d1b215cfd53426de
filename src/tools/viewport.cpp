/*
 * Maps between document and screen coordinates inside a widget area. The document is centred in
 * the area, shifted by the pan, scaled by zoom, and its frame origin is rounded to a whole pixel.
 * The ruler ticks, guides placed from the rulers and snapping all go through that same frame. The
 * toggles flip a state flag, notify where views must redraw, and show a toast.
 */
#include "tools/viewport.h"

#include "core/compositing.h"
#include "core/editor_state.h"

#include <cmath>

namespace tc {

ViewGeometry ViewGeometry::of(const EditorState& state, QSizeF area)
{
    // This is a snapshot: later zoom or pan changes in the state do not reach an existing
    // `ViewGeometry`.
    return ViewGeometry{area, double(state.docW), double(state.docH), state.zoom, state.panX, state.panY};
}

QRectF ViewGeometry::frame() const
{
    // The frame starts on a whole screen pixel: drawn at half a pixel the document would show
    // blurred or shifted against the pointer, which maps through this same frame.
    const double cx = area.width() / 2 + panX, cy = area.height() / 2 + panY;
    // For example, an 800x600 area with a 1000x500 document, zoom 0.5 and no pan gives left
    // round(400-250)=150, top round(300-125)=175, size 500x250. Only the origin is rounded, not
    // the size.
    return QRectF(std::round(cx - zoom * docW / 2), std::round(cy - zoom * docH / 2), zoom * docW, zoom * docH);
}

QPointF ViewGeometry::docToScreen(QPointF doc) const
{
    const QRectF f = frame();
    return QPointF(f.left() + zoom * doc.x(), f.top() + zoom * doc.y());
}

QPointF ViewGeometry::screenToDoc(QPointF screen) const
{
    const QRectF f = frame();
    // This is the inverse of `docToScreen`: with the frame above, screen (400,300) maps to
    // ((400-150)/0.5, (300-175)/0.5) = (500,250), the document centre.
    return QPointF((screen.x() - f.left()) / zoom, (screen.y() - f.top()) / zoom);
}

QPointF screenToDoc(const EditorState& state, QSizeF area, QPointF screen)
{
    return ViewGeometry::of(state, area).screenToDoc(screen);
}

double rulerStep(double zoom)
{
    // The step is in document pixels, so at zoom 0.1 a 200 step puts ticks 20 screen pixels apart,
    // and at zoom 1 they are 50 apart.
    if (zoom < 0.2)
        return 200;
    if (zoom < 0.5)
        return 100;
    if (zoom < 2)
        return 50;
    return 20;
}

std::vector<RulerTick> rulerTicks(const ViewGeometry& view, bool horizontal, double length)
{
    std::vector<RulerTick> ticks;
    const double step = rulerStep(view.zoom);
    const double extent = horizontal ? view.docW : view.docH;
    const QRectF f = view.frame();
    const double origin = horizontal ? f.left() : f.top();
    // Ticks start at document 0 and stop before the extent. Labels are whole document pixels, and
    // ticks that fall outside 0..length on screen are dropped.
    for (double v = 0; v < extent; v += step) {
        const double pos = origin + v * view.zoom;
        if (pos < 0 || pos > length)
            continue;
        ticks.push_back({int(v), pos});
    }
    return ticks;
}

bool addGuideFromRuler(EditorState& state, QSizeF area, bool horizontalRuler, double areaPos)
{
    const ViewGeometry view = ViewGeometry::of(state, area);
    const QRectF f = view.frame();
    const double origin = horizontalRuler ? f.left() : f.top();
    const double extent = horizontalRuler ? state.docW : state.docH;
    // The position is rounded to a whole document pixel and accepted from 0 to the extent
    // inclusive. A drag from the horizontal ruler makes a vertical guide.
    const double pos = std::round((areaPos - origin) / state.zoom);
    if (pos < 0 || pos > extent)
        return false;
    state.guides.push_back(Guide{horizontalRuler ? Guide::Axis::Vertical : Guide::Axis::Horizontal, pos});
    notify(state, DocumentChange::Kind::Guides);
    return true;
}

double snapValue(const EditorState& state, double value, char axis)
{
    // Guides are tried first, in list order, then the document edges and centre. Matches must be
    // strictly within the threshold. With threshold 5, width 1000 and no vertical guide nearby,
    // 497 snaps to 500.
    if (!state.snapEnabled || state.guides.empty())
        return value;
    const auto wanted = axis == 'v' ? Guide::Axis::Vertical : Guide::Axis::Horizontal;
    const double t = state.snapThreshold;
    for (const Guide& g : state.guides)
        if (g.axis == wanted && std::abs(value - g.pos) < t)
            return g.pos;
    // Axis 'v' measures against the width; any other axis measures against the height.
    const double size = axis == 'v' ? state.docW : state.docH;
    if (std::abs(value) < t)
        return 0;
    if (std::abs(value - size) < t)
        return size;
    if (std::abs(value - size / 2) < t)
        return size / 2;
    return value;
}

void toggleRulers(EditorState& state)
{
    state.showRulers = !state.showRulers;
    notify(state, DocumentChange::Kind::Rulers);
    toast(state, state.showRulers ? "Rulers shown" : "Rulers hidden");
}

void toggleGrid(EditorState& state)
{
    state.showGrid = !state.showGrid;
    notify(state, DocumentChange::Kind::Guides);
    // The grid also needs the document recomposited, not just a guides notification.
    composite(state);
    toast(state, state.showGrid ? "Grid shown" : "Grid hidden");
}

void toggleSnap(EditorState& state)
{
    state.snapEnabled = !state.snapEnabled;
    // Snapping changes nothing on screen, so no notification is sent.
    toast(state, state.snapEnabled ? "Snap to guides enabled" : "Snap to guides disabled");
}

void clearGuides(EditorState& state)
{
    state.guides.clear();
    notify(state, DocumentChange::Kind::Guides);
}

} // namespace tc
