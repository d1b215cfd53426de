#pragma once

#include "core/color.h"
#include "core/surface.h"

#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <optional>

namespace tc {

// A canvas shadow ready to composite: the shadow colour times the shadow's coverage,
// premultiplied, with its top-left at device point `at`. Offsets are the caller's.
struct ShadowImage {
    Surface pixels;
    QPoint at;
};

// The shadow of a solid fill of the axis-aligned device rectangle `rect` whose colour has alpha
// `fillAlpha` (global alpha included): a Gaussian of standard deviation sigma in closed form (the
// integral of three boxes 2 sigma wide, as a browser draws a rectangle's shadow), computed only
// over `area`. Nothing when the rectangle is too small for that form (under about 6 sigma a
// side): such rectangles, like every other drawing, take drawingShadow.
std::optional<ShadowImage> rectShadow(QRectF rect, double sigma, Rgba colour, double fillAlpha, QRect area);

// The shadow of drawn pixels whose top-left lies at device point `at`: their alpha blurred by
// the filter's three-box blur of standard deviation sigma, spreading at most `extent` pixels
// each way.
ShadowImage drawingShadow(const Surface& drawing, QPoint at, double sigma, Rgba colour, int extent);

// The rectangle a path outlines when it is one closed axis-aligned rectangle of lines (such a
// fill casts the closed-form shadow).
std::optional<QRectF> axisAlignedRect(const QPainterPath& path);

} // namespace tc
