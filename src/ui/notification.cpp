#include "ui/notification.h"

#include <QEvent>

namespace tc {

Notification::Notification(QWidget* window) : QLabel(window), m_hide(new QTimer(this))
{
    setObjectName("toast");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    // Messages carry names from files and layers: never read as markup.
    setTextFormat(Qt::PlainText);
    setMargin(8);
    hide();
    m_hide->setSingleShot(true);
    m_hide->setInterval(kVisibleMs);
    connect(m_hide, &QTimer::timeout, this, &QLabel::hide);
    window->installEventFilter(this);
}

void Notification::show(const QString& message)
{
    // A line, not a page: a message naming something huge shows its start.
    constexpr int kShown = 300;
    setText(message.size() > kShown ? message.left(kShown) + QChar(0x2026) : message);
    adjustSize();
    reposition();
    raise();
    QLabel::show();
    m_hide->start();
}

void Notification::reposition()
{
    if (QWidget* w = parentWidget())
        move((w->width() - width()) / 2, w->height() - height() - 36);
}

bool Notification::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        reposition();
    return QLabel::eventFilter(watched, event);
}

} // namespace tc
