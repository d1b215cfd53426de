// Drawing a finished layout; palette, outline, background and font may change without a new
// layout.
#include "generators/word_cloud.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace tc {

// Draws every placed word as filled glyph outlines on a fresh image whose size is the layout's
// canvas times `scale`, rounded and never below 1x1; for example, a 400x300 canvas at scale 2
// gives 800x600.
QImage _wcRender(const WcLayout& layout, const WcStyle& style, double scale)
{
    const QSize size(std::max(1, int(std::lround(layout.canvas.width() * scale))),
                     std::max(1, int(std::lround(layout.canvas.height() * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.transparent ? QColor(Qt::transparent) : QColor(0x0f, 0x0f, 0x17));
    const QList<QColor> colours = wcPaletteColours(style);
    // With no palette colours, only the background comes back; this also keeps the modulo below
    // from dividing by zero.
    if (colours.isEmpty())
        return image;
    // A default-constructed colour is invalid, so Off leaves no outline; the draw step tests
    // `isValid()`.
    QColor outline;
    switch (style.outline) {
    case WcOutline::Off: break;
    case WcOutline::White: outline = Qt::white; break;
    case WcOutline::Black: outline = Qt::black; break;
    case WcOutline::Custom: outline = QColor(style.outlineColour); break;
    }
    QPainterPathStroker stroker;
    // The stroke is centred on the glyph edge and the fill is painted over its inner half, so what
    // shows outside is `thickness * scale` wide.
    stroker.setWidth(2 * style.thickness * scale);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);

    // Caches one reference-size path per distinct text, so letters that repeat in curved words are
    // shaped only once.
    QHash<QString, QPainterPath> paths;
    auto pathOf = [&](const QString& text) -> const QPainterPath& {
        auto it = paths.find(text);
        if (it == paths.end())
            it = paths.insert(text, wcGlyphs(style.fontList, text).path);
        return *it;
    };
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    auto draw = [&](const QString& text, double px, double x, double y, double angle, double yOffset, const QColor& colour) {
        const double k = px * scale / WcGlyphs::kReferencePx;
        // The transform moves to the anchor, rotates, then shifts by `yOffset` along the rotated y
        // axis, and only then scales the reference glyphs down to the word's size.
        QTransform t;
        t.translate(x * scale, y * scale);
        t.rotateRadians(angle);
        t.translate(0, yOffset * scale);
        t.scale(k, k);
        const QPainterPath glyphs = t.map(pathOf(text));
        if (outline.isValid())
            p.fillPath(stroker.createStroke(glyphs), outline);
        p.fillPath(glyphs, colour);
    };
    for (const WcPlacedWord& w : layout.placed) {
        const QColor& colour = colours[w.colorIdx % colours.size()];
        // A curved word is drawn one character at a time, each at its own point and angle, with no
        // y offset.
        if (w.curve) {
            for (const WcCharPlacement& c : *w.curve)
                draw(c.ch, w.size, c.x, c.y, c.angle, 0, colour);
        } else {
            draw(w.text, w.size, w.x, w.y, w.angle, w.drawYOffset, colour);
        }
    }
    return image;
}

} // namespace tc
