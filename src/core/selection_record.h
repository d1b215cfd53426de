#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <memory>
#include <vector>

namespace tc {

// The document's selection, in document pixels: a rectangle, the ellipse inscribed in a box, a
// closed polygon (non-zero rule), or per-pixel coverage, which is what combining, inverting and
// feathering selections give. Every consumer (fill, delete, copy, filters, gradient, move,
// crop) asks for the coverage (selectionCoverage, or selection/coverage_mask.h) rather than
// reading the shape, so all four kinds work alike.
struct Selection {
    enum class Type { Rect, Ellipse, Lasso, Mask };
    Type type = Type::Rect;
    // The shape's box; for a mask, the whole-pixel rectangle its coverage image covers.
    double x = 0, y = 0, w = 0, h = 0;
    std::vector<QPointF> path; // lasso vertices
    int feather = 0;
    // Mask only: coverage 0..255 (Format_Alpha8) of the w by h document pixels from (x, y).
    std::shared_ptr<const QImage> coverage;

    static Selection of(Type type, double x, double y, double w, double h)
    {
        Selection s;
        s.type = type;
        s.x = x, s.y = y, s.w = w, s.h = h;
        return s;
    }
    // A mask whose coverage pixel (0, 0) lies at document pixel `at`.
    static Selection ofCoverage(QImage coverage, QPoint at, int feather = 0);

    bool isMask() const { return type == Type::Mask; }
    QRectF bounds() const { return QRectF(x, y, w, h); }
    // Where a mask's coverage lies, in document pixels.
    QRect coverageRect() const { return QRect(int(x), int(y), int(w), int(h)); }
    // The shape as a path in document coordinates; empty for a mask.
    QPainterPath shapePath() const;
    // The selection moved by (dx, dy) together with what it covers: a shape exactly, a mask by
    // whole pixels (the offset rounded), its coverage shared, not copied.
    Selection translated(double dx, double dy) const;
};

// Coverage of `area` (document pixels) by the selection: Format_Alpha8, area-sized, 255 inside,
// 0 outside, anti-aliased along the shape's edge.
QImage selectionCoverage(const Selection& selection, QRect area);

} // namespace tc
