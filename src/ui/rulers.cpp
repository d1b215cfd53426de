#include "ui/rulers.h"

#include "core/editor_state.h"
#include "tools/viewport.h"
#include "ui/canvas_view.h"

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
    for (const RulerTick& t : rulerTicks(v, horizontal, length)) {
        if (horizontal) {
            p.fillRect(QRectF(t.position, 14, 1, 6), ink);
            p.drawText(QPointF(t.position + 3, 11), QString::number(t.value));
        } else {
            p.fillRect(QRectF(14, t.position, 6, 1), ink);
            p.save();
            p.translate(11, t.position + 2);
            p.rotate(-90);
            p.drawText(QPointF(0, 0), QString::number(t.value));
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
