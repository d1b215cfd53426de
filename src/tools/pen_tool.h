#pragma once

#include <QPainterPath>

class QPainter;

namespace tc {

struct EditorState;
struct ViewGeometry;

// A press within this many screen pixels of the first anchor of a path of three or more closes it.
inline constexpr double kPenCloseDistance = 12;

// The pen path (EditorState::penPath) as geometry in document coordinates: a cubic segment to
// each anchor from the one before, whose control points are the previous anchor's outgoing
// handle and this anchor's incoming one (the anchors themselves where they have none), and the
// closing segment back to the first anchor once closed. Empty under two anchors.
QPainterPath _buildPenPath2D(const EditorState& state);

// The preview over the picture: the path, its anchors (the first in green) and handles.
void _drawPenPath(QPainter& p, const EditorState& state, const ViewGeometry& view);

// "Stroke Path": the path on the active layer in the foreground colour, Stroke wide (2 when it
// is 0), round joins and caps; with the Fill check box on, the path is filled first. "Draw a
// path first" under two anchors.
void strokePenPath(EditorState& state);
// "Fill Path": the path filled (an open one as if closed) in the foreground colour.
void fillPenPath(EditorState& state);
// "→ Selection": a closed path of three or more anchors becomes a lasso selection through its
// anchors (curves become straight edges) and the path is cleared; else "Close the path first".
void penToSelection(EditorState& state);
// "Clear": an empty, open path.
void clearPenPath(EditorState& state);

} // namespace tc
