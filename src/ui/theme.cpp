/*
 * Sets up the application's look: it registers the built-in resources once, chooses a light or
 * dark palette from the system, and installs a Fusion-based proxy style that tints tagged menu
 * entries and outlines check boxes. applyTheme runs the steps in order: resources, style, palette,
 * then the style sheet and window icon read from those resources.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

// Resources of a static library register only when asked to, outside any namespace.
static void initUiResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace tc {

void registerUiResources()
{
    // A function-local static is initialised only once, even with concurrent callers. The comma
    // expression therefore registers the resources on the first call, and later calls do nothing.
    static const bool once = (initUiResources(), true);
    (void)once;
}

namespace {

// org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light.
int portalColorScheme()
{
    // Asks the desktop portal's Settings interface on the session bus. If no portal answers, 0
    // means no preference, and the caller moves on to its next source.
    QDBusInterface portal("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                          "org.freedesktop.portal.Settings");
    if (!portal.isValid())
        return 0;
    // Caps the blocking call at 300 ms, so a slow portal cannot hold up start-up for the default
    // bus timeout.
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
    // Only an explicit dark or light answer decides here. The value 0, or any other value, falls
    // through to GTK_THEME.
    switch (portalColorScheme()) {
    case 1: return true;
    case 2: return false;
    default: break;
    }
    const QByteArray gtk = qgetenv("GTK_THEME").toLower();
    // Any non-empty value decides by substring: "mytheme:dark" counts as dark, and any value
    // without "dark" counts as light.
    if (!gtk.isEmpty())
        return gtk.contains("dark");
    // Last resort is the palette already in force. A window lightness of 40 counts as dark, and
    // one of 240 as light.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

namespace {

// Menu entries marked with the property "tone" ("danger" or "accent") are drawn in that colour;
// style sheets cannot select single menu entries. Check boxes get an edge that shows on dark
// palettes, where the base style draws it darker than the window.
class MenuToneStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        // The base check box is drawn first and the outline on top of it. The half-pixel inset
        // puts the one-pixel antialiased pen on pixel centres instead of smearing it over two
        // pixels.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(option->palette.color(QPalette::Mid));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The entry is found by the action under the centre of its rectangle. Anything that is not
        // a menu item of a QMenu gets no action and so no tone.
        const QAction* action = element == CE_MenuItem && menu && item ? menu->actionAt(item->rect.center()) : nullptr;
        const QColor tone = action ? toneColour(action->property("tone").toString()) : QColor();
        // Selected entries keep the normal highlighted text colour. Untoned entries go straight to
        // the base style.
        if (!tone.isValid() || (item->state & State_Selected)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The tone is applied to a copy, so only this drawing changes. All three text roles are
        // set, so whichever one the base style reads for the label gets the tone.
        QStyleOptionMenuItem toned(*item);
        for (const auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            toned.palette.setColor(role, tone);
        QProxyStyle::drawControl(element, &toned, painter, widget);
    }

private:
    static QColor toneColour(const QString& tone)
    {
        if (tone == "danger")
            return QColor(229, 72, 77);
        if (tone == "accent")
            return QColor(99, 102, 241);
        return {};
    }
};

} // namespace

QPixmap framedThumbnail(QPixmap picture, const QColor& frame)
{
    QPainter p(&picture);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // Shrinks the rectangle by one on the right and bottom because a one-pixel pen draws a w by h
    // rectangle across w+1 by h+1 pixels. This keeps the frame inside the picture. Only the
    // by-value copy is painted.
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    p.end();
    return picture;
}

void applyTheme(QApplication& app)
{
    registerUiResources();
    // The proxy takes ownership of the Fusion style, and the application takes ownership of the
    // proxy. The palette is set afterwards so that standardPalette comes from this style.
    app.setStyle(new MenuToneStyle(QStyleFactory::create("Fusion")));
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
