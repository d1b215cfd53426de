#include "core/selection_record.h"

#include <QPainter>

namespace tc {

QPainterPath Selection::shapePath() const
{
    QPainterPath p;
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
    }
    return p;
}

QImage selectionCoverage(const Selection& selection, QRect area)
{
    QImage out(area.size(), QImage::Format_Alpha8);
    out.fill(0);
    if (area.isEmpty())
        return out;
    QPainter p(&out);
    p.translate(-area.topLeft());
    if (selection.mask) {
        p.drawImage(QPointF(0, 0), *selection.mask);
        return out;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(selection.shapePath(), Qt::black);
    return out;
}

} // namespace tc
