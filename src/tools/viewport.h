#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace tc {

struct EditorState;
struct Guide;

// Where the document box sits in the canvas area: centred, moved by the pan, scaled by the zoom
// about its own centre. Coordinates are the canvas area's, in interface pixels.
struct ViewGeometry {
    QSizeF area;
    double docW = 0, docH = 0;
    double zoom = 1, panX = 0, panY = 0;

    static ViewGeometry of(const EditorState& state, QSizeF area);
    QRectF frame() const;
    QPointF docToScreen(QPointF doc) const;
    QPointF screenToDoc(QPointF screen) const;
};

QPointF screenToDoc(const EditorState& state, QSizeF area, QPointF screen);

// Ruler ticks: document coordinates 0, step, 2 step ... below the document's extent, with
// their position along the ruler; ticks outside the ruler's length are left out.
double rulerStep(double zoom);
struct RulerTick {
    int value;
    double position;
};
std::vector<RulerTick> rulerTicks(const ViewGeometry& view, bool horizontal, double length);

// A click on a ruler at an area position: a guide at the rounded document coordinate when it
// lies within the document, else nothing. The horizontal ruler makes vertical guides.
bool addGuideFromRuler(EditorState& state, QSizeF area, bool horizontalRuler, double areaPos);

// The snapped coordinate of `value` along an axis ('v': x values, 'h': y values): the first
// guide of that axis within the threshold, else the document's edges and centre, else value.
// Only with snapping on and at least one guide of either kind.
double snapValue(const EditorState& state, double value, char axis);

void toggleRulers(EditorState& state);
void toggleGrid(EditorState& state);
void toggleSnap(EditorState& state);
void clearGuides(EditorState& state);

} // namespace tc
