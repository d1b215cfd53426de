#pragma once

class QPainter;

namespace tc {

struct EditorState;
struct ViewGeometry;

// A polygonal-lasso press closer than this to the first vertex closes the polygon, in document
// pixels whatever the zoom.
inline constexpr double kPolygonCloseDistance = 10;

// The marching ants of the current selection over the view, for the view's overlay painting,
// at the phase the ants' timer has reached (_marchAnts).
void paintSelectionOutline(QPainter& p, const EditorState& state, const ViewGeometry& view);

} // namespace tc
