#pragma once

#include "core/surface.h"

#include <QRect>
#include <QSize>

#include <optional>

namespace tc {

// Quarter turns are exact: every pixel moves whole to its place, nothing is resampled, so four
// quarter turns give back the same pixels. Layer rotation, the quick-effect rotation, canvas
// rotation and masks share these.

// The clockwise quarter turns (0 to 3) that `degrees` makes when it is a whole multiple of 90
// (negative angles turn anticlockwise); nothing for any other angle.
std::optional<int> quarterTurns(double degrees);

// `source` turned clockwise by `turns` quarter turns (any integer): h x w for odd turns.
// Only the pixels of `area` (source pixels; the whole surface when empty) are turned, into a
// surface of their own.
Surface quarterTurn(const Surface& source, int turns, QRect area = {});

// Where the pixel rectangle `r` of a surface of `size` lies after the turn, in the turned
// surface's pixels. Turning back by -turns (within the turned size) maps it home again.
QRect quarterTurnRect(QRect r, QSize size, int turns);

// The size of a surface of `size` after the turn.
QSize quarterTurnSize(QSize size, int turns);

} // namespace tc
