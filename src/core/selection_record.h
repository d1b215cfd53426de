#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

namespace tc {

// The document's selection: a rectangle, the ellipse inscribed in a box, or a closed polygon
// (non-zero rule), in document pixels.
struct Selection {
    enum class Type { Rect, Ellipse, Lasso };
    Type type = Type::Rect;
    double x = 0, y = 0, w = 0, h = 0;
    std::vector<QPointF> path; // lasso vertices
    int feather = 0;

    QRectF bounds() const { return QRectF(x, y, w, h); }
};

} // namespace tc
