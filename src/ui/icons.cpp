/*
 * Gives toolbar and panel buttons their icons. A name is looked up in the system icon theme first;
 * otherwise it is drawn from a bundled SVG recoloured to the current palette and cached.
 * applyInterfaceIcons maps the object names of tool buttons to icon names and sizes through a
 * fixed table, and makeCloseButton builds the shared small close button. Buttons created after
 * applyInterfaceIcons runs get no icon from it.
 */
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
    // A Qt resource path: "draw-brush" becomes ":/icons/draw-brush.svg".
    return ":/icons/" + name + ".svg";
}

QPixmap renderSvg(const QByteArray& svg, int side, qreal dpr)
{
    QSvgRenderer renderer(svg);
    // The pixmap holds side × dpr physical pixels and, after setDevicePixelRatio, reports side
    // logical pixels. An SVG that does not parse gives a fully transparent square.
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
    // A missing bundled file yields a null icon, which themeIcon then caches like any other.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray svg = file.readAll();
    const QPalette pal = QApplication::palette();
    auto inked = [&svg](const QColor& c) {
        // Works on a copy because QByteArray::replace changes the array in place, and svg is
        // needed for both colours.
        QByteArray out = svg;
        return out.replace(kInkColour, c.name().toLatin1());
    };
    const QByteArray normal = inked(pal.color(QPalette::ButtonText));
    const QByteArray checked = inked(pal.color(QPalette::HighlightedText));
    QIcon icon;
    // Five sizes at two pixel ratios give ten pixmaps per state. Unchecked buttons use the
    // button-text colour and checked buttons the highlighted-text colour.
    for (int side : {16, 20, 22, 24, 32}) {
        for (qreal dpr : {1.0, 2.0}) {
            icon.addPixmap(renderSvg(normal, side, dpr), QIcon::Normal, QIcon::Off);
            icon.addPixmap(renderSvg(checked, side, dpr), QIcon::Normal, QIcon::On);
        }
    }
    return icon;
}

struct ButtonIcon {
    const char* button; // object name
    const char* icon;   // freedesktop name
    int size;
};
constexpr ButtonIcon kButtonIcons[] = {
    {"tool-move", "transform-move", 20},
    {"tool-select-rect", "select-rectangular", 20},
    {"tool-select-ellipse", "tool_elliptical_selection", 20},
    {"tool-lasso", "edit-select-lasso", 20},
    {"tool-lasso-poly", "draw-polyline", 20},
    {"tool-brush", "draw-brush", 20},
    {"tool-eraser", "draw-eraser", 20},
    {"tool-pencil", "draw-freehand", 20},
    {"tool-magic-wand", "tools-wizard", 20},
    {"tool-quick-select", "draw-highlight", 20},
    {"tool-clone-stamp", "edit-clone", 20},
    {"tool-heal", "draw-watercolor", 20},
    {"tool-patch", "edit-paste", 20},
    {"tool-dodge", "brightness-high", 20},
    {"tool-burn", "brightness-low", 20},
    {"tool-smudge", "fingerprint", 20},
    {"tool-blur-brush", "blurimage", 20},
    {"tool-liquify", "draw-spiral", 20},
    {"tool-gradient", "paint-gradient-linear", 20},
    {"tool-shape", "draw-rectangle", 20},
    {"tool-pen", "draw-bezier-curves", 20},
    {"tool-fill-bucket", "fill-color", 20},
    {"tool-eyedropper", "color-picker", 20},
    {"tool-text", "draw-text", 20},
    {"tool-zoom", "edit-find", 20},
    {"tool-hand", "transform-browse", 20},
    {"swap-colors", "exchange-positions", 16},
    {"palette-btn", "color-management", 20},
    {"palette-save", "document-save", 16},
    {"palette-copy", "edit-copy", 16},
    {"palette-export", "document-export", 16},
    {"layers-btn-addLayer", "list-add", 16},
    {"layers-btn-addLayerGroup", "folder-new", 16},
    {"layers-btn-duplicateLayer", "edit-copy", 16},
    {"layers-btn-addLayerMask", "path-mask-edit", 16},
    {"layers-btn-toggleClippingMask", "path-clip-edit", 16},
    {"layers-btn-moveLayerUp", "go-up", 16},
    {"layers-btn-moveLayerDown", "go-down", 16},
    {"layers-btn-deleteLayer", "edit-delete", 16},
    {"layers-btn-toggleMultiSelect", "checkbox", 16},
    {"layers-btn-renameActiveLayer", "edit-rename", 16},
    {"layers-btn-exportLayer", "document-export", 16},
    {"status-zoom-out", "zoom-out", 16},
    {"status-zoom-in", "zoom-in", 16},
    {"status-zoom-fit", "zoom-fit-best", 16},
    {"btn-undo", "edit-undo", 18},
    {"btn-redo", "edit-redo", 18},
    {"btn-compare", "contrast", 18},
    {"tab-new", "list-add", 16},
};

} // namespace

void applyInterfaceIcons(QWidget* root)
{
    for (QToolButton* b : root->findChildren<QToolButton*>()) {
        // Every entry is tried for each button, so a name listed twice in the table would end with
        // its last match.
        for (const ButtonIcon& entry : kButtonIcons) {
            if (b->objectName() != QLatin1String(entry.button))
                continue;
            b->setIcon(themeIcon(entry.icon));
            b->setIconSize(QSize(entry.size, entry.size));
            b->setToolButtonStyle(Qt::ToolButtonIconOnly); // the glyph it had goes
        }
    }
}

QIcon themeIcon(const QString& name)
{
    registerUiResources();
    // A theme icon takes precedence over the bundled one.
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    // Drawn once per name: the palette is fixed when the interface starts.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    // A null icon from a missing file is cached too, so a missing file is not read again for that
    // name.
    if (it == cache.end())
        it = cache.insert(name, bundledIcon(name));
    return *it;
}

QToolButton* makeCloseButton(const QString& tooltip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName("close-button");
    b->setIcon(themeIcon("window-close"));
    // A 10-pixel glyph inside an 18-pixel button.
    b->setIconSize(QSize(10, 10));
    b->setFixedSize(18, 18);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    // NoFocus keeps a click from pulling keyboard focus. The arrow cursor set on the button itself
    // replaces any other cursor the parent area shows.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    return b;
}

} // namespace tc
