#pragma once

#include "core/selection_record.h"

#include <QImage>
#include <QPainterPath>

class QPainter;

namespace tc {

struct EditorState;

// The line the marching ants trace, in document coordinates: a "rect" through its edge pixels'
// centres (x + 0.5, y + 0.5, w by h), an "ellipse" in its box, a "lasso" as its closed polygon
// (nothing for 2 points or fewer), a mask as its contour at 50 % coverage. The contour of the
// last coverage asked for is kept, so the ants' ten redraws a second cost nothing.
QPainterPath selectionOutline(const Selection& selection);

// The contour of a coverage mask where it crosses 50 %: closed subpaths through the pixel
// centres (marching squares, linearly interpolated; beyond the mask counts as 0), each with
// the selected side on its left as drawn on screen.
QPainterPath coverageOutline(const QImage& mask);

// Strokes `outline` as marching ants: dashes of 5 on and 5 off, 1 screen pixel wide, white at
// dash offset `marchOffset` under black at `marchOffset` + 5. The painter maps document
// coordinates to the screen; the ants keep their screen size at every zoom.
void renderSelection(QPainter& p, const QPainterPath& outline, int marchOffset);

// One tick of the ants' 100 ms timer: steps `_marchOffset` through 0..9 and says whether the
// timer should keep running (false, without stepping, once the selection has gone).
bool _marchAnts(EditorState& state);

} // namespace tc
