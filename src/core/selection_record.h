#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <vector>

namespace tc {

// The document's selection: a rectangle, the ellipse inscribed in a box, or a closed polygon
// (non-zero rule), in document pixels. Combining, inverting and feathering selections gives a
// per-pixel coverage mask at document resolution instead; consumers then use the mask.
struct Selection {
    enum class Type { Rect, Ellipse, Lasso };
    Type type = Type::Rect;
    double x = 0, y = 0, w = 0, h = 0;
    std::vector<QPointF> path; // lasso vertices
    int feather = 0;
    // Coverage 0..255 per document pixel (Format_Alpha8, document size), when the selection is
    // more than its shape.
    std::shared_ptr<const QImage> mask;

    static Selection of(Type type, double x, double y, double w, double h)
    {
        Selection s;
        s.type = type;
        s.x = x, s.y = y, s.w = w, s.h = h;
        return s;
    }
    QRectF bounds() const { return QRectF(x, y, w, h); }
    // The shape as a path in document coordinates (its mask's outline is not included).
    QPainterPath shapePath() const;
};

// Coverage of `area` (document pixels) by the selection: Format_Alpha8, area-sized, 255 inside,
// 0 outside, anti-aliased along the shape's edge.
QImage selectionCoverage(const Selection& selection, QRect area);

} // namespace tc
