/*
 * A swatch button that opens QColorDialog on the current colour and shows whatever colour it is
 * given or chosen.
 */
#include "ui/color_well.h"

#include <QColorDialog>

namespace tc {

ColorWell::ColorWell(const QString& title, std::function<void()> picked, QWidget* parent)
    : QToolButton(parent), m_picked(std::move(picked))
{
    setFixedSize(44, 22);
    setToolTip(title);
    connect(this, &QToolButton::clicked, this, [this, title] {
        // A cancelled dialog returns an invalid colour, so nothing changes and picked does not
        // run.
        const QColor chosen = QColorDialog::getColor(QColor(m_hex), this, title);
        if (!chosen.isValid())
            return;
        setHex(chosen.name());
        if (m_picked)
            m_picked();
    });
}

void ColorWell::setHex(const QString& hex)
{
    m_hex = hex;
    // QColor(hex).name() normalises the colour for the stylesheet, while m_hex keeps the string as
    // given.
    setStyleSheet(QString("QToolButton { background: %1; border: 1px solid palette(mid); border-radius: 3px; }")
                      .arg(QColor(hex).name()));
}

} // namespace tc
