// Drawing of the text styler: per-character placement on straight or arched lines, the fill and
// stroke passes, and the mesh warp of the finished picture.
#include "generators/text_styler.h"

#include "core/canvas2d.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tc {
namespace {

using std::numbers::pi;

// A placed grapheme. `pos` is its centre, `rotation` comes from the arch, and `measured` is its
// advance before `stretchX`; the bounds and the per-letter cells rely on `measured` because
// stretch is applied through the transform.
struct PlacedChar {
    QString text;
    QPointF pos;     // canvas pixels
    double rotation; // radians
    double measured; // unstretched advance
};

std::string fontCss(const TextStylerSettings& s)
{
    // The family in double quotes, with the system's sans-serif face behind it.
    QString family = s.font;
    // Double quotes are stripped so a family name cannot close the quoted name early. Size 200
    // with Impact gives `bold 200px "Impact", sans-serif`.
    family.remove('"');
    return QString("bold %1px \"%2\", sans-serif").arg(s.size).arg(family).toStdString();
}

// Every measurement here uses the canvas's current font, so the caller must set the font first, as
// `_tsRender` does through `prepareText`.
std::vector<PlacedChar> placeCharacters(Canvas2D& c, const TextStylerSettings& s, double W, double H)
{
    const QStringList lines = tsDrawnText(s).split('\n');
    const double gap = s.size * s.lineHeight * s.stretchY;
    // The block of lines is centred vertically. For example, with 2 lines, size 200, line height
    // 1, stretch 1 and H = 800, the gap is 200 and the lines sit at y = 300 and y = 500, around
    // the middle at 400.
    double lineY = H / 2 - lines.size() * gap / 2 + gap / 2;
    std::vector<PlacedChar> out;
    for (const QString& line : lines) {
        // Splitting into graphemes keeps combining marks and multi-code-point emoji drawn as one
        // unit.
        const std::vector<QString> chars = graphemes(line);
        std::vector<double> measured, widths;
        double width = 0;
        for (const QString& ch : chars) {
            measured.push_back(c.measureText(ch));
            widths.push_back(measured.back() * s.stretchX);
            width += widths.back();
        }
        // Spacing is added once between each pair of neighbours: n − 1 times for n characters.
        if (!chars.empty())
            width += s.spacing * double(chars.size() - 1);
        const bool arched = std::abs(s.arch) >= 1 && !chars.empty();
        // A is the total angle the line sweeps, so arch 100 bends it through π, a half circle. A
        // negative arch bends the other way through `sign`.
        const double A = s.arch / 100 * pi;
        const double sign = A < 0 ? -1 : 1;
        // R is chosen so the arc's length R·|A| equals the line's width, with a floor of half the
        // size. For example, width 600 at arch 50 gives A = π/2 and R ≈ 382.
        const double R = arched ? std::max(0.5 * s.size, width / std::abs(A)) : 0;
        double x = W / 2 - width / 2;
        for (size_t i = 0; i < chars.size(); ++i) {
            const double centre = x + widths[i] / 2;
            PlacedChar pc{chars[i], QPointF(centre, lineY), 0, measured[i]};
            if (arched && width > 0) {
                // Theta runs from −|A|/2 at the left edge to +|A|/2 at the right. With a positive
                // arch the circle's centre lies R below the line, so the middle character stays on
                // `lineY` and the ends drop; rotation follows the tangent.
                const double along = centre - (W / 2 - width / 2);
                const double theta = (along / width - 0.5) * std::abs(A);
                const double cy = lineY + sign * R;
                pc.pos = QPointF(W / 2 + R * std::sin(theta), cy - sign * R * std::cos(theta));
                pc.rotation = sign * theta;
            }
            out.push_back(pc);
            // The next character starts after this one's stretched width plus the spacing.
            x += widths[i] + s.spacing;
        }
        lineY += gap;
    }
    return out;
}

void paintBackground(Canvas2D& c, const TextStylerSettings& s)
{
    c.save();
    // The transform is reset so the clear and the fill cover the whole device surface whatever
    // scale is in force; `restore` then puts the caller's transform back.
    c.resetTransform();
    c.clearRect(0, 0, c.width(), c.height());
    if (!s.transparent) {
        c.setFillStyle(s.bgColor.toStdString());
        c.fillRect(0, 0, c.width(), c.height());
    }
    c.restore();
}

// Each character at its place, rotated, then stretched; `draw` paints it about (0, 0).
template <class Draw>
void eachCharacter(Canvas2D& c, const std::vector<PlacedChar>& chars, const TextStylerSettings& s, Draw draw)
{
    for (const PlacedChar& ch : chars) {
        c.save();
        // Translate, then rotate, then scale, so the stretch acts along the character's own
        // rotated axes.
        c.translate(ch.pos.x(), ch.pos.y());
        c.rotate(ch.rotation);
        c.scale(s.stretchX, s.stretchY);
        draw(ch);
        c.restore();
    }
}

void prepareText(Canvas2D& c, const std::string& font)
{
    c.setFont(font);
    // With centre alignment and a middle baseline, drawing at (0, 0) centres each character on its
    // placed position.
    c.setTextAlign(TextAlign::Center);
    c.setTextBaseline(TextBaseline::Middle);
}

// The picture kept inside white letters drawn on `target` (source-in), placed on the area.
void pictureInto(Canvas2D& target, const Surface& picture, QSizeF area, const TextStylerSettings& s)
{
    const QRectF r = tsImagePlacement(picture.size(), area, s.zoom, s.panX, s.panY);
    target.save();
    // Source-in keeps the picture only where the target already has pixels, that is inside the
    // white letters; save and restore stop the composite mode from leaking into later drawing.
    target.setGlobalCompositeOperation(CompositeOp::SourceIn);
    target.setImageSmoothingQuality(SmoothingQuality::High);
    target.drawImage(picture, r.x(), r.y(), r.width(), r.height());
    target.restore();
}

// Device pixels the characters may cover: each character's advance and line box with half
// the size to spare (for swashes and overhangs), placed, rotated and stretched as it is drawn.
QRect charactersBounds(Canvas2D& c, const std::vector<PlacedChar>& chars, const TextStylerSettings& s, double scale)
{
    const QFontMetricsF metrics(c.fontSpec().toQFont());
    // k converts the metrics from the QFont's pixel size to `s.size`. `max(1, ...)` guards the −1
    // that QFont returns when its size is set in points.
    const double k = s.size / std::max(1, c.fontSpec().toQFont().pixelSize());
    const double spare = 0.5 * s.size, up = metrics.ascent() * k + spare, down = metrics.descent() * k + spare;
    QRectF box;
    for (const PlacedChar& ch : chars) {
        QTransform t;
        // The device scale comes first, followed by the same translate, rotate and stretch order
        // that `eachCharacter` uses.
        t.scale(scale, scale);
        t.translate(ch.pos.x(), ch.pos.y());
        t.rotateRadians(ch.rotation);
        t.scale(s.stretchX, s.stretchY);
        box |= t.mapRect(QRectF(-ch.measured / 2 - spare, -(up + down) / 2, ch.measured + 2 * spare, up + down));
    }
    // `toAlignedRect` rounds outward to whole pixels, so partly covered edge pixels stay inside
    // the area.
    return box.toAlignedRect();
}

// The fill pass on a surface of its own over `area` (device pixels), so that its shadow is cast
// once by the whole fill and only around the letters.
Surface fillLayer(const TextStylerSettings& s, const Surface* picture, const std::vector<PlacedChar>& chars, QRect area,
                  double scale, double W, double H)
{
    Surface layer(area.width(), area.height());
    Canvas2D c(layer);
    // Scaling canvas units to device pixels and then shifting by the area's origin makes the
    // characters land at the same device positions as on the full output.
    c.setTransform(scale, 0, 0, scale, -area.x(), -area.y());
    const std::string font = fontCss(s);
    prepareText(c, font);
    // The image fill applies only when a non-null picture was supplied. Otherwise the Image style
    // draws solid slate letters.
    const bool image = s.fillStyle == TsFillStyle::Image && picture && !picture->isNull();
    auto fillAll = [&](std::string_view color) {
        c.setFillStyle(color);
        eachCharacter(c, chars, s, [&](const PlacedChar& ch) { c.fillText(ch.text, 0, 0); });
    };
    switch (s.fillStyle) {
    case TsFillStyle::Solid: fillAll(s.color.toStdString()); break;
    case TsFillStyle::Gradient: {
        fillAll("#ffffff");
        // The gradient runs through the canvas centre at the chosen angle, half a diagonal each
        // way, so it spans the canvas at any angle. At 90° it runs from above the top edge to
        // below the bottom, `color1` at the top.
        const double t = s.angle * pi / 180, half = std::hypot(W, H) / 2;
        auto g = Canvas2D::createLinearGradient(W / 2 - std::cos(t) * half, H / 2 - std::sin(t) * half,
                                                W / 2 + std::cos(t) * half, H / 2 + std::sin(t) * half);
        g->addColorStop(0, s.color1.toStdString());
        g->addColorStop(1, s.color2.toStdString());
        c.setGlobalCompositeOperation(CompositeOp::SourceIn);
        c.setFillStyle(g);
        // Source-in keeps the gradient only inside the white letters drawn just before.
        c.fillRect(0, 0, W, H);
        break;
    }
    case TsFillStyle::Image:
        if (!image) {
            fillAll("#475569");
        } else if (!s.perLetter) {
            fillAll("#ffffff");
            // One picture is laid across the whole canvas, so each letter shows the part of it
            // beneath its own position.
            pictureInto(c, *picture, QSizeF(W, H), s);
        } else {
            for (const PlacedChar& ch : chars) {
                // Each letter gets a cell at least 0.4 × size wide, or its stretched advance plus
                // 0.2 × size. For size 200 with an advance of 100 that is max(80, 140) = 140, and
                // the height is 240; the picture is then fitted to this cell.
                const double w = std::ceil(std::max(0.4 * s.size, ch.measured * s.stretchX + 0.2 * s.size));
                const double h = std::ceil(1.2 * s.size * s.stretchY);
                Surface cell(int(std::ceil(w * scale)), int(std::ceil(h * scale)));
                Canvas2D cc(cell);
                cc.setTransform(scale, 0, 0, scale, 0, 0);
                prepareText(cc, font);
                cc.setFillStyle("#ffffff");
                cc.save();
                // The letter is stretched but not rotated inside its cell; rotation is applied
                // when the cell is placed.
                cc.translate(w / 2, h / 2);
                cc.scale(s.stretchX, s.stretchY);
                cc.fillText(ch.text, 0, 0);
                cc.restore();
                pictureInto(cc, *picture, QSizeF(w, h), s);
                c.save();
                c.translate(ch.pos.x(), ch.pos.y());
                c.rotate(ch.rotation);
                c.setImageSmoothingQuality(SmoothingQuality::High);
                // The cell is drawn at w × h canvas units, so the device scale returns it to its
                // own pixel size.
                c.drawImage(cell, -w / 2, -h / 2, w, h);
                c.restore();
            }
        }
        break;
    // Outline Only fills nothing; the stroke pass draws its letters.
    case TsFillStyle::Outline: break;
    }
    return layer;
}

} // namespace

double tsStrokeWidth(const TextStylerSettings& s)
{
    if (!s.outline && s.fillStyle != TsFillStyle::Outline)
        return 0;
    // For example, size 200 with Outline Only and no outline gives round(6.67) = 7; with stretch 2
    // × 1 the mean is 1.5, so the function returns 4.67.
    const double width = s.outline ? s.outlineWidth : std::max(2.0, std::round(s.size / 30));
    return width / ((s.stretchX + s.stretchY) / 2);
}

QRectF tsImagePlacement(QSize picture, QSizeF area, double zoom, double panX, double panY)
{
    if (picture.isEmpty())
        return {};
    // The picture covers the area: the larger ratio is used, then the zoom. For example, a
    // 1000×500 picture on 1200×800 gives k = 1.6 and a 1600×800 rect, with x = −200 at pan 0, −400
    // at pan 100 and 0 at pan −100.
    const double k = std::max(area.width() / picture.width(), area.height() / picture.height()) * zoom;
    const double w = picture.width() * k, h = picture.height() * k;
    return QRectF((area.width() - w) / 2 - panX / 100 * (w - area.width()) / 2,
                  (area.height() - h) / 2 - panY / 100 * (h - area.height()) / 2, w, h);
}

QPointF tsPanAfterDrag(QPointF startPan, QPointF drag, QSize picture, QSize canvas, double zoom)
{
    // The placement is computed at pan 0 only to learn the overflow on each axis.
    const QRectF r = tsImagePlacement(picture, QSizeF(canvas), zoom, 0, 0);
    QPointF pan = startPan;
    if (r.width() > canvas.width())
        pan.setX(std::clamp(startPan.x() - 2 * drag.x() / (r.width() - canvas.width()) * 100, -100.0, 100.0));
    if (r.height() > canvas.height())
        pan.setY(std::clamp(startPan.y() - 2 * drag.y() / (r.height() - canvas.height()) * 100, -100.0, 100.0));
    return pan;
}

std::optional<Surface> _tsRender(const TextStylerSettings& s, const Surface* picture, QSize canvas, double scale,
                                 const TsProgress& progress)
{
    // With no callback every report passes. The stages report 0.1 after placement, 0.5 after the
    // fill, 0.6 after the stroke, and the warp covers 0.6 to 1.
    auto report = [&](double done) { return !progress || progress(done); };
    const double W = canvas.width(), H = canvas.height();
    // The device size is rounded and at least 1 px, so a 1200×800 canvas at scale 0.5 gives
    // 600×400.
    const QSize device(std::max(1, int(std::lround(W * scale))), std::max(1, int(std::lround(H * scale))));
    Surface out(device.width(), device.height());
    if (out.isNull())
        return std::nullopt;
    Canvas2D c(out);
    paintBackground(c, s);
    // From here the drawing is in canvas units. The font must be set before `placeCharacters`
    // measures anything.
    c.setTransform(scale, 0, 0, scale, 0, 0);
    prepareText(c, fontCss(s));
    const std::vector<PlacedChar> chars = placeCharacters(c, s, W, H);
    if (!report(0.1))
        return std::nullopt;

    // Fill, casting the shadow when it is on.
    if (s.fillStyle != TsFillStyle::Outline) {
        // The fill surface is only as large as the letters' bounds, clipped to the output.
        const QRect area = charactersBounds(c, chars, s, scale) & out.rect();
        const Surface fill = fillLayer(s, picture, chars, area, scale, W, H);
        c.save();
        // The fill is already in device pixels, so the transform is reset; for the same reason the
        // shadow's blur and offsets are multiplied by `scale`.
        c.resetTransform();
        if (s.shadow) {
            c.setShadowColor(s.shadowColor.toStdString());
            c.setShadowBlur(s.shadowBlur * scale);
            c.setShadowOffsetX(s.shadowX * scale);
            c.setShadowOffsetY(s.shadowY * scale);
        }
        if (!fill.isNull())
            c.drawImage(fill, area.x(), area.y());
        // `restore` removes the shadow settings, so the stroke that follows casts none, and brings
        // back the scale transform.
        c.restore();
    }
    if (!report(0.5))
        return std::nullopt;

    // Stroke, never shadowed.
    if (const double width = tsStrokeWidth(s); width > 0) {
        // The outline colour is used when outline is on. Otherwise, for Outline Only, the fill
        // colour is used, or white when that is empty.
        const QString color = s.outline ? s.outlineColor : (s.color.isEmpty() ? "#ffffff" : s.color);
        c.setStrokeStyle(color.toStdString());
        c.setLineWidth(width);
        c.setLineJoin(LineJoin::Round);
        eachCharacter(c, chars, s, [&](const PlacedChar& ch) { c.strokeText(ch.text, 0, 0); });
    }
    if (!report(0.6))
        return std::nullopt;

    if (s.warp != TsWarp::None && s.warpAmount != 0) {
        // The warp's own 0..1 progress is mapped onto 0.6..1 of the overall progress.
        auto warped = _tsApplyWarp(out, s.warp, s.warpAmount, [&](double done) { return report(0.6 + 0.4 * done); });
        if (!warped)
            return std::nullopt;
        // A transparent result is replaced outright. An opaque one gets a fresh background with
        // the warped picture drawn over it, so the background is not distorted and areas the warp
        // leaves empty show the background colour.
        if (s.transparent) {
            out = std::move(*warped);
        } else {
            paintBackground(c, s);
            // `paintBackground` restores the scale transform, which is reset again because the
            // warped picture is in device pixels.
            c.resetTransform();
            c.drawImage(*warped, 0, 0);
        }
    }
    if (!report(1))
        return std::nullopt;
    return out;
}

QPointF tsWarpPoint(TsWarp warp, QPointF p, double a)
{
    // `p` is normalised to 0..1 on both axes and `a` lies in −1..1.
    const double x = p.x(), y = p.y();
    const QPointF d(x - 0.5, y - 0.5);
    const double r = std::hypot(d.x(), d.y());
    switch (warp) {
    case TsWarp::None: return p;
    // For example, at a = 1 the middle column rises by 0.22 of the height while the left and right
    // edges stay put.
    case TsWarp::Arc: return {x, y - a * std::sin(pi * x) * 0.22};
    // The factor (1 − y) bends the top rows most and leaves the bottom row fixed.
    case TsWarp::Arch: return {x, y - a * std::sin(pi * x) * (1 - y) * 0.32};
    // The wave makes two full periods across the width; the flag makes 1.5 periods, growing with x
    // so that its left edge is fixed.
    case TsWarp::Wave: return {x, y + a * std::sin(4 * pi * x) * 0.06};
    case TsWarp::Flag: return {x, y + a * std::sin(3 * pi * x) * x * 0.12};
    // Bulge and Pinch scale points radially with a falloff of 1 − 2r, so nothing outside radius
    // 0.5 from the centre moves.
    case TsWarp::Bulge: return QPointF(0.5, 0.5) + d * (1 + a * std::max(0.0, 1 - 2 * r) * 0.35);
    case TsWarp::Pinch: return QPointF(0.5, 0.5) + d * (1 - a * std::max(0.0, 1 - 2 * r) * 0.35);
    case TsWarp::Twist: {
        // The twist turns the centre by up to 0.45π at a = 1, easing to no turn at radius 0.5.
        const double t = a * std::max(0.0, 1 - 2 * r) * 0.45 * pi;
        return {0.5 + d.x() * std::cos(t) - d.y() * std::sin(t), 0.5 + d.x() * std::sin(t) + d.y() * std::cos(t)};
    }
    case TsWarp::Fisheye: {
        // The fisheye's factor grows with distance and saturates at radius 0.5 and beyond, so the
        // outer parts, corners included, are pushed out the most.
        const double k = std::min(1.0, 2 * r);
        return QPointF(0.5, 0.5) + d * (1 + a * k * k * 0.35);
    }
    }
    return p;
}

// Each source cell is drawn, scaled, into the axis-aligned box around its four moved corners.
// Cells are stretched rather than resampled per pixel. Progress is reported, and a stop honoured,
// after each row.
std::optional<Surface> _tsApplyWarp(const Surface& picture, TsWarp warp, double amount, const TsProgress& progress)
{
    constexpr int kCells = 30;
    const double a = amount / 100;
    const int W = picture.width(), H = picture.height();
    Surface out(W, H);
    if (out.isNull())
        return std::nullopt;
    // The painter writes into `out`'s image; `end()` finishes painting before the surface is
    // returned.
    QPainter p(&out.image());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& source = picture.image();
    bool stopped = false;
    for (int j = 0; j < kCells && !stopped; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const QPointF corners[4] = {
                tsWarpPoint(warp, QPointF(double(i) / kCells, double(j) / kCells), a),
                tsWarpPoint(warp, QPointF(double(i + 1) / kCells, double(j) / kCells), a),
                tsWarpPoint(warp, QPointF(double(i) / kCells, double(j + 1) / kCells), a),
                tsWarpPoint(warp, QPointF(double(i + 1) / kCells, double(j + 1) / kCells), a),
            };
            double x0 = corners[0].x(), x1 = x0, y0 = corners[0].y(), y1 = y0;
            for (const QPointF& q : corners) {
                x0 = std::min(x0, q.x());
                x1 = std::max(x1, q.x());
                y0 = std::min(y0, q.y());
                y1 = std::max(y1, q.y());
            }
            // Each source cell is W/30 by H/30 pixels, for example 40 px wide for a 1200 px
            // picture.
            const QRectF from(double(i) * W / kCells, double(j) * H / kCells, double(W) / kCells, double(H) / kCells);
            // Half a pixel more on every side, so that neighbouring cells leave no seam.
            const QRectF to(x0 * W - 0.5, y0 * H - 0.5, (x1 - x0) * W + 1, (y1 - y0) * H + 1);
            p.drawImage(to, source, from);
        }
        stopped = progress && !progress(double(j + 1) / kCells);
    }
    p.end();
    if (stopped)
        return std::nullopt;
    return out;
}

} // namespace tc
