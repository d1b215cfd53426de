#pragma once

#include "core/surface.h"
#include "text/text_data.h"

namespace tc {

// A column warp moves every pixel column of the painted text down by `offset` and stretches it
// to `scale` times its height.
struct ColumnShift {
    double offset = 0;
    double scale = 1;
};
// For the column at t = c / width (0..1); a = warp amount / 100, H the painted height.
ColumnShift columnShift(TextWarp warp, double t, double a, double H, double size);

// The painted surface warped column by column in one resampling pass. The result is taller by
// 1.5 x |amount|, the columns lowered by 0.75 x |amount|; "arc" and "arch" grow further so that
// no column is cut. `amount` is the effective warp amount (never 0).
Surface applyColumnWarp(const Surface& painted, TextWarp warp, double amount, double size);

// The side of the circle warp's square is capped, so that a very small amount on a long line
// gives a large circle instead of an impossible surface.
inline constexpr int kMaxCircleSide = std::min(16384, kMaxSurfaceSide);
struct CircleGeometry {
    double radius = 80;
    long long side = 0;
};
// a = warp amount / 100 (never 0); maxW the widest line.
CircleGeometry circleGeometry(double maxW, double a, double size, double effectPad);

} // namespace tc
