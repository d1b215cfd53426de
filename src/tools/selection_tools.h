#pragma once

class QPainter;

namespace tc {

struct EditorState;
struct ViewGeometry;

// A polygonal-lasso press closer than this to the first vertex closes the polygon, in screen
// pixels: at a low zoom a distance in document pixels would shrink to nothing under the pointer.
inline constexpr double kPolygonCloseDistance = 10;

// The marching ants of the current selection over the view, for the view's overlay painting,
// at the phase the ants' timer has reached (_marchAnts).
void paintSelectionOutline(QPainter& p, const EditorState& state, const ViewGeometry& view);

} // namespace tc
