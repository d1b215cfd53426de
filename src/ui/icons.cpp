#include "ui/icons.h"

#include "ui/theme.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QToolButton>

namespace tc {
namespace {

// The bundled icons draw their monochrome parts in this colour (the theme's text colour class).
constexpr char kInkColour[] = "#232629";

QString bundledPath(const QString& name)
{
    return ":/icons/" + name + ".svg";
}

QPixmap renderSvg(const QByteArray& svg, int side, qreal dpr)
{
    QSvgRenderer renderer(svg);
    QPixmap pm(QSize(side, side) * dpr);
    pm.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter p(&pm);
        renderer.render(&p);
    }
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QIcon bundledIcon(const QString& name)
{
    QFile file(bundledPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray svg = file.readAll();
    const QPalette pal = QApplication::palette();
    auto inked = [&svg](const QColor& c) {
        QByteArray out = svg;
        return out.replace(kInkColour, c.name().toLatin1());
    };
    const QByteArray normal = inked(pal.color(QPalette::ButtonText));
    const QByteArray checked = inked(pal.color(QPalette::HighlightedText));
    QIcon icon;
    for (int side : {16, 20, 22, 24, 32}) {
        for (qreal dpr : {1.0, 2.0}) {
            icon.addPixmap(renderSvg(normal, side, dpr), QIcon::Normal, QIcon::Off);
            icon.addPixmap(renderSvg(checked, side, dpr), QIcon::Normal, QIcon::On);
        }
    }
    return icon;
}

} // namespace

QIcon themeIcon(const QString& name)
{
    registerUiResources();
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    // Drawn once per name: the palette is fixed when the interface starts.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, bundledIcon(name));
    return *it;
}

QToolButton* makeCloseButton(const QString& tooltip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName("close-button");
    b->setIcon(themeIcon("window-close"));
    b->setIconSize(QSize(10, 10));
    b->setFixedSize(18, 18);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    return b;
}

} // namespace tc
