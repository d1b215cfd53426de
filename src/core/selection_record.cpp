/*
 * Builds and moves selections and paints their coverage. ofCoverage makes a mask selection from an
 * alpha image, shapePath traces rectangles, ellipses and lassos, and translated moves a selection.
 * selectionCoverage renders any selection into an 8-bit alpha image over a given area.
 */
#include "core/selection_record.h"

#include <QPainter>

#include <cmath>

namespace tc {

Selection Selection::ofCoverage(QImage coverage, QPoint at, int feather)
{
    Selection s;
    s.type = Type::Mask;
    s.x = at.x(), s.y = at.y(), s.w = coverage.width(), s.h = coverage.height();
    s.feather = feather;
    if (coverage.format() != QImage::Format_Alpha8)
        coverage = coverage.convertToFormat(QImage::Format_Alpha8);
    s.coverage = std::make_shared<const QImage>(std::move(coverage));
    return s;
}

QPainterPath Selection::shapePath() const
{
    QPainterPath p;
    // Winding fill keeps a self-crossing lasso filled where its loops overlap, instead of leaving
    // holes as odd-even fill would.
    p.setFillRule(Qt::WindingFill);
    switch (type) {
    case Type::Rect:
        p.addRect(QRectF(x, y, w, h).normalized());
        break;
    case Type::Ellipse:
        p.addEllipse(QRectF(x, y, w, h).normalized());
        break;
    case Type::Lasso:
        if (!path.empty()) {
            p.moveTo(path.front());
            for (size_t i = 1; i < path.size(); ++i)
                p.lineTo(path[i]);
            p.closeSubpath();
        }
        break;
    case Type::Mask:
        break;
    }
    return p;
}

Selection Selection::translated(double dx, double dy) const
{
    Selection s = *this;
    if (isMask()) {
        // Mask coverage is a pixel image, so it moves by whole pixels: a dx of 2.6 becomes 3.
        dx = std::round(dx);
        dy = std::round(dy);
    }
    s.x += dx;
    s.y += dy;
    for (QPointF& p : s.path)
        p += QPointF(dx, dy);
    return s;
}

QImage selectionCoverage(const Selection& selection, QRect area)
{
    QImage out(area.size(), QImage::Format_Alpha8);
    out.fill(0);
    if (area.isEmpty())
        return out;
    QPainter p(&out);
    // Shifts painting so that the area's top-left corner lands at the image's origin.
    p.translate(-area.topLeft());
    if (selection.isMask()) {
        if (selection.coverage)
            p.drawImage(selection.coverageRect().topLeft(), *selection.coverage);
        return out;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(selection.shapePath(), Qt::black);
    return out;
}

} // namespace tc
