#include "ui/theme.h"

#include <QApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

// Resources of a static library register only when asked to, outside any namespace.
static void initUiResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace tc {

void registerUiResources()
{
    static const bool once = (initUiResources(), true);
    (void)once;
}

namespace {

// org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light.
int portalColorScheme()
{
    QDBusInterface portal("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                          "org.freedesktop.portal.Settings");
    if (!portal.isValid())
        return 0;
    portal.setTimeout(300);
    const QDBusReply<QDBusVariant> reply = portal.call("Read", "org.freedesktop.appearance", "color-scheme");
    if (!reply.isValid())
        return 0;
    QVariant v = reply.value().variant();
    // Some portals wrap the value twice.
    if (v.canConvert<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v.toInt();
}

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x26, 0x27, 0x2d), base(0x1d, 0x1e, 0x23), text(0xe8, 0xe8, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window.lighter(115));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window.lighter(110));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x4f, 0x46, 0xe5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x81, 0x8c, 0xf8));
    p.setColor(QPalette::Mid, window.lighter(140));
    p.setColor(QPalette::Dark, window.darker(130));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x88));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x88));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x88));
    return p;
}

} // namespace

bool systemPrefersDark()
{
    const QByteArray forced = qgetenv("TINCTORA_THEME").toLower();
    if (forced == "dark")
        return true;
    if (forced == "light")
        return false;
    switch (portalColorScheme()) {
    case 1: return true;
    case 2: return false;
    default: break;
    }
    const QByteArray gtk = qgetenv("GTK_THEME").toLower();
    if (!gtk.isEmpty())
        return gtk.contains("dark");
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

void applyTheme(QApplication& app)
{
    registerUiResources();
    app.setStyle(QStyleFactory::create("Fusion"));
    if (systemPrefersDark())
        app.setPalette(darkPalette());
    else
        app.setPalette(app.style()->standardPalette());
    QFile qss(":/ui.qss");
    if (qss.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(qss.readAll()));
    app.setWindowIcon(QIcon(":/icons/tinctora.svg"));
}

} // namespace tc
