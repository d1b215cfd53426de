/*
 * A dismissible message strip made of a word-wrapping text label and a close button. It starts
 * hidden. showMessage sets the text, a tone property and a matching style sheet, then shows the
 * strip. The close button only hides it, so the text stays until the next message.
 */
#include "ui/banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tc {

Banner::Banner(const QString& objectName, QWidget* parent) : QFrame(parent), m_text(new QLabel)
{
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 4, 4);
    m_text->setObjectName(objectName + "-text");
    // Plain text keeps message content from being read as rich-text markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    auto* close = new QToolButton;
    close->setObjectName(objectName + "-close");
    close->setText(QString::fromUtf8("\u00d7"));
    close->setToolTip("Dismiss");
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    // Dismissing just hides the frame. Nothing is cleared or reported.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    layout->addWidget(close);
    hide();
}

void Banner::showMessage(const QString& text, Tone tone)
{
    m_text->setText(text);
    // The tone property is either "warning" or "info". Any tone other than Warning counts as info.
    setProperty("tone", tone == Tone::Warning ? "warning" : "info");
    // Colours that read on the light and the dark theme alike.
    setStyleSheet(tone == Tone::Warning ? "QFrame { background: #fde68a; color: #422006; }"
                                        : "QFrame { background: #bfdbfe; color: #172554; }");
    show();
}

QString Banner::text() const
{
    return m_text->text();
}

} // namespace tc
