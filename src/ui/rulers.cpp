#include "ui/rulers.h"

#include "core/editor_state.h"
#include "tools/viewport.h"
#include "ui/canvas_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace tc {

Ruler::Ruler(EditorState& state, CanvasView& view, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_state(state), m_view(view), m_orientation(orientation)
{
    setObjectName(orientation == Qt::Horizontal ? "ruler-h" : "ruler-v");
    if (orientation == Qt::Horizontal)
        setFixedHeight(kThickness);
    else
        setFixedWidth(kThickness);
    setCursor(Qt::PointingHandCursor);
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window).darker(115));
    if (m_state.layers.empty())
        return;
    const bool horizontal = m_orientation == Qt::Horizontal;
    const ViewGeometry v = m_view.view();
    // As large as the strip allows above the tick marks: 10 pixels is read at a glance.
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    const QColor ink = palette().color(QPalette::WindowText);
    p.setPen(ink);
    const double length = horizontal ? width() : height();
    const QFontMetricsF metrics(f);
    // Every tick is marked; a number is written only where it clears the previous one, so large
    // coordinates at low zoom never run together.
    // Horizontal numbers run right of their mark; vertical ones run upwards from theirs.
    double lastLabelled = -1e9, labelEnd = -1e9;
    for (const RulerTick& t : rulerTicks(v, horizontal, length)) {
        const QString label = QString::number(t.value);
        const double advance = metrics.horizontalAdvance(label) + 4;
        const bool labelFits = horizontal ? t.position >= labelEnd : t.position - advance >= lastLabelled;
        if (labelFits) {
            lastLabelled = t.position;
            labelEnd = t.position + 3 + advance;
        }
        if (horizontal) {
            p.fillRect(QRectF(t.position, 14, 1, 6), ink);
            if (labelFits)
                p.drawText(QPointF(t.position + 3, 11), label);
        } else {
            p.fillRect(QRectF(14, t.position, 6, 1), ink);
            if (!labelFits)
                continue;
            p.save();
            p.translate(11, t.position + 2);
            p.rotate(-90);
            p.drawText(QPointF(0, 0), label);
            p.restore();
        }
    }
}

void Ruler::mousePressEvent(QMouseEvent* e)
{
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Ruler and canvas area share their origin along the ruler.
    const double pos = horizontal ? e->position().x() : e->position().y();
    if (addGuideFromRuler(m_state, QSizeF(m_view.size()), horizontal, pos))
        emit guideAdded();
}

} // namespace tc
