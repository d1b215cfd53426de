// The word cloud's silhouettes: 22 drawn shapes, a big text, or the dark (or light) parts of a
// picture, as an 8-bit mask.
#include "core/font_spec.h"
#include "generators/word_cloud.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <functional>

namespace tc {
namespace {

using Paths = std::vector<QPainterPath>;

// Shapes are written in units of s around the centre, y downwards, as the shape table gives them.
struct Units {
    // The centre, in canvas pixels.
    QPointF c;
    // Pixels per unit.
    double s;
    QPointF p(double x, double y) const { return {c.x() + x * s, c.y() + y * s}; }
};

// The first pair starts the outline and each later pair draws a line to it; `closeSubpath` joins
// the last point back to the first.
QPainterPath polygon(const Units& u, std::initializer_list<std::pair<double, double>> points)
{
    QPainterPath path;
    bool first = true;
    for (auto [x, y] : points) {
        if (first)
            path.moveTo(u.p(x, y));
        else
            path.lineTo(u.p(x, y));
        first = false;
    }
    path.closeSubpath();
    return path;
}

// The ellipse is built around the origin and then mapped, so it turns by `rotation` radians about
// its own centre before it moves to (x, y) in units.
QPainterPath ellipse(const Units& u, double x, double y, double rx, double ry, double rotation = 0)
{
    QPainterPath e;
    e.addEllipse(QPointF(0, 0), rx * u.s, ry * u.s);
    QTransform t;
    t.translate(u.p(x, y).x(), u.p(x, y).y());
    t.rotateRadians(rotation);
    return t.map(e);
}

// Unlike the unit helpers, this takes its centre and radius in pixels.
QPainterPath disc(QPointF centre, double r)
{
    QPainterPath path;
    path.addEllipse(centre, r, r);
    return path;
}

void cubic(QPainterPath& path, const Units& u, double x1, double y1, double x2, double y2, double x, double y)
{
    path.cubicTo(u.p(x1, y1), u.p(x2, y2), u.p(x, y));
}

QPainterPath rectangle(const Units& u, double x, double y, double w, double h)
{
    QPainterPath path;
    path.addRect(QRectF(u.p(x, y), QSizeF(w * u.s, h * u.s)));
    return path;
}

// Puts `points` vertices evenly round `c`, with odd ones on `inner` when it is positive; with
// `inner` 0 this is a regular polygon. The star's 10 vertices give 5 tips, and a phase of -pi/2
// puts the first one straight up because y points down.
QPainterPath star(QPointF c, double outer, double inner, int points, double phase)
{
    QPainterPath path;
    for (int i = 0; i < points; ++i) {
        const double r = (inner > 0 && i % 2 == 1) ? inner : outer;
        const double a = i * 2 * M_PI / points + phase;
        const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(q);
        else
            path.lineTo(q);
    }
    path.closeSubpath();
    return path;
}

Paths heart(QPointF c, double m)
{
    const Units u{c, 0.45 * m};
    // Starts at the bottom tip; two mirrored cubics go up to the notch at (0, -0.3) and back down.
    QPainterPath path(u.p(0, 0.7));
    cubic(path, u, 1.3, -0.3, 0.5, -1.1, 0, -0.3);
    cubic(path, u, -0.5, -1.1, -1.3, -0.3, 0, 0.7);
    return {path};
}

Paths flame(QPointF c, double m)
{
    const Units u{c, 0.42 * m};
    // Starts at the tip (0, -1), runs down the right side to the base at (0, 1), then up the left
    // side and back to the tip.
    QPainterPath path(u.p(0, -1));
    cubic(path, u, 0.5, -0.4, 0.8, 0, 0.6, 0.4);
    cubic(path, u, 0.5, 0.9, 0.3, 1, 0, 1);
    cubic(path, u, -0.3, 1, -0.5, 0.9, -0.6, 0.4);
    cubic(path, u, -0.8, 0, -0.2, -0.1, -0.15, -0.5);
    cubic(path, u, -0.1, -0.2, 0.05, -0.5, 0, -1);
    return {path};
}

Paths music(QPointF c, double m)
{
    const Units u{c, 0.4 * m};
    QPainterPath flag(u.p(0.02, -0.55));
    cubic(flag, u, 0.5, -0.4, 0.35, 0.05, 0.02, 0.15);
    cubic(flag, u, 0.25, 0, 0.3, -0.25, 0.02, -0.3);
    // The note head is a tilted ellipse, the stem is 1.1 units tall from y = -0.55, and the flag
    // curves out to the right from the top of the stem.
    return {ellipse(u, -0.35, 0.55, 0.3, 0.22, -0.25), rectangle(u, -0.1, -0.55, 0.12, 1.1), flag};
}

Paths bubble(QPointF c, double m)
{
    const Units u{c, 0.42 * m};
    QPainterPath body;
    // The rectangle runs from corner (-1, -0.5) to (1, 0.3), with corners of radius 0.25 units.
    body.addRoundedRect(QRectF(u.p(-1, -0.5), u.p(1, 0.3)), 0.25 * u.s, 0.25 * u.s);
    // The tail is a triangle hanging from the underside of the body, left of centre.
    return {body, polygon(u, {{-0.55, 0.3}, {-0.75, 0.85}, {-0.15, 0.3}})};
}

Paths cloud(QPointF c, double m)
{
    // The smallest puff's radius is also the unit, so the puff offsets and radii below are
    // multiples of it.
    const double r = 0.17 * m;
    const Units u{c, r};
    return {disc(u.p(-1.5, 0.2), r), disc(u.p(-0.3, -0.8), 1.4 * r), disc(u.p(1.2, -0.4), 1.2 * r),
            disc(u.p(1.8, 0.4), r), disc(u.p(0, 0.6), 1.5 * r)};
}

Paths padlock(QPointF c, double m)
{
    const Units u{c, 0.38 * m};
    // Body: 1.5 x 1.1 from y = 0.05, corners rounded by quadratic curves of 0.15.
    const double l = -0.75, r = 0.75, t = 0.05, b = 1.15, k = 0.15;
    QPainterPath body(u.p(l + k, t));
    body.lineTo(u.p(r - k, t));
    body.quadTo(u.p(r, t), u.p(r, t + k));
    body.lineTo(u.p(r, b - k));
    body.quadTo(u.p(r, b), u.p(r - k, b));
    body.lineTo(u.p(l + k, b));
    body.quadTo(u.p(l, b), u.p(l, b - k));
    body.lineTo(u.p(l, t + k));
    body.quadTo(u.p(l, t), u.p(l + k, t));
    body.closeSubpath();
    // Shackle: the band between radius 0.55 and 0.32 around (0, -0.4), upper half plus legs.
    const QPointF centre = u.p(0, -0.4);
    const double outer = 0.55 * u.s, inner = 0.32 * u.s;
    QPainterPath shackle(u.p(-0.55, 0.2));
    shackle.lineTo(u.p(-0.55, -0.4));
    // Qt angles run counter-clockwise from 3 o'clock with the top at 90, so 180 to 0 with a sweep
    // of -180 traces the upper half of the outer circle, left to right.
    shackle.arcTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), 180, -180);
    shackle.lineTo(u.p(0.55, 0.2));
    // The outline steps across to the inner radius at the foot of the right leg, then returns over
    // the inner arc (0 to 180), so the band closes into one outline with an open middle.
    shackle.lineTo(u.p(0.32, 0.2));
    shackle.lineTo(u.p(0.32, -0.4));
    shackle.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), 0, 180);
    shackle.lineTo(u.p(-0.32, 0.2));
    shackle.closeSubpath();
    return {body, shackle};
}

Paths pine(QPointF c, double m)
{
    const Units u{c, 0.45 * m};
    // Three overlapping triangles, each lower one wider, stand on a trunk 0.24 units wide.
    return {polygon(u, {{0, -1}, {0.4, -0.35}, {-0.4, -0.35}}), polygon(u, {{0, -0.6}, {0.6, 0.1}, {-0.6, 0.1}}),
            polygon(u, {{0, -0.2}, {0.8, 0.6}, {-0.8, 0.6}}), rectangle(u, -0.12, 0.55, 0.24, 0.3)};
}

Paths sun(QPointF c, double m)
{
    const Units u{c, 0.47 * m};
    // The disc's radius is 0.48 units. Each of the eight rays, set 45 degrees apart, is a triangle
    // with its base on the disc's edge, 0.24 units wide, and its tip 1 unit from the centre.
    Paths out{disc(c, 0.48 * u.s)};
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const QPointF dir(std::cos(a), std::sin(a)), side(-std::sin(a), std::cos(a));
        auto at = [&](double along, double across) { return c + (dir * along + side * across) * u.s; };
        QPainterPath ray(at(1, 0));
        ray.lineTo(at(0.48, 0.12));
        ray.lineTo(at(0.48, -0.12));
        ray.closeSubpath();
        out.push_back(ray);
    }
    return out;
}

Paths moon(QPointF c, double m)
{
    const Units u{c, 0.45 * m};
    // Cutting a 0.9-radius disc, shifted right and slightly up, out of the full disc leaves a
    // crescent that opens to the right.
    return {disc(c, u.s).subtracted(disc(u.p(0.35, -0.05), 0.9 * u.s))};
}

Paths ghost(QPointF c, double m)
{
    const Units u{c, 0.42 * m};
    const QPointF centre = u.p(0, -0.25);
    const double r = 0.7 * u.s;
    QPainterPath path(u.p(-0.7, -0.25));
    // The dome is the upper half of a 0.7-unit circle, drawn left to right, before the right side
    // drops to the hem at y = 0.55.
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 180, -180);
    path.lineTo(u.p(0.7, 0.55));
    const double scallops[5][4] = {{0.55, 0.85, 0.4, 0.55}, {0.25, 0.9, 0.1, 0.55}, {-0.05, 0.85, -0.2, 0.55},
                                   {-0.35, 0.9, -0.5, 0.55}, {-0.6, 0.85, -0.7, 0.55}};
    // Each quadratic dips to a control point below the 0.55 line on its way leftwards, from x =
    // 0.7 to -0.7, which scallops the hem.
    for (const auto& q : scallops)
        path.quadTo(u.p(q[0], q[1]), u.p(q[2], q[3]));
    path.closeSubpath();
    return {path};
}

Paths wave(QPointF c, double m)
{
    const Units u{c, 0.45 * m};
    // The crest rises from the lower left, curls back in near its top and runs out to the right
    // edge at y = 0.5; the sides then close down to a flat base at y = 0.8.
    QPainterPath path(u.p(-1, 0.5));
    cubic(path, u, -0.5, -0.6, 0.2, -0.8, 0.6, -0.2);
    cubic(path, u, 0.8, 0.1, 0.5, 0.3, 0.2, 0.1);
    cubic(path, u, 0, 0, 0, 0.2, 0.3, 0.3);
    cubic(path, u, 0.7, 0.4, 0.9, 0.4, 1, 0.5);
    path.lineTo(u.p(1, 0.8));
    path.lineTo(u.p(-1, 0.8));
    path.closeSubpath();
    return {path};
}

struct ShapeRow {
    WcShapeInfo info;
    // Takes the canvas centre and `m`, the canvas's smaller side, and returns paths in pixels;
    // factors such as 0.47 * m keep each shape within about 94% of that side.
    std::function<Paths(QPointF c, double m)> draw; // empty for text and custom
};

// Built once on first use. Its order is the order `wcShapes` reports, and its first row, the
// heart, is the fallback in `_wcBuildMask`.
const std::vector<ShapeRow>& shapeRows()
{
    static const std::vector<ShapeRow> rows{
        {{"heart", "\u2665"}, heart},
        {{"star", "\u2605"}, [](QPointF c, double m) { return Paths{star(c, 0.47 * m, 0.42 * 0.47 * m, 10, -M_PI / 2)}; }},
        {{"circle", "\u25cf"}, [](QPointF c, double m) { return Paths{disc(c, 0.47 * m)}; }},
        {{"paw", "\U0001F43E"}, [](QPointF c, double m) {
             const Units u{c, 0.4 * m};
             return Paths{ellipse(u, 0, 0.35, 0.55, 0.45), ellipse(u, -0.6, -0.15, 0.22, 0.28),
                          ellipse(u, -0.22, -0.55, 0.22, 0.28), ellipse(u, 0.22, -0.55, 0.22, 0.28),
                          ellipse(u, 0.6, -0.15, 0.22, 0.28)};
         }},
        {{"butterfly", "\U0001F98B"}, [](QPointF c, double m) {
             const Units u{c, 0.42 * m};
             return Paths{ellipse(u, -0.45, -0.25, 0.5, 0.42, -0.25), ellipse(u, 0.45, -0.25, 0.5, 0.42, 0.25),
                          ellipse(u, -0.38, 0.35, 0.38, 0.32, 0.35), ellipse(u, 0.38, 0.35, 0.38, 0.32, -0.35),
                          ellipse(u, 0, 0, 0.09, 0.55)};
         }},
        {{"flame", "\U0001F525"}, flame},
        {{"crown", "\U0001F451"}, [](QPointF c, double m) {
             return Paths{polygon({c, 0.42 * m}, {{-1, 0.6}, {-1, 0.2}, {-0.8, -0.5}, {-0.45, 0.05}, {-0.15, -0.7},
                                                  {0.15, -0.7}, {0.45, 0.05}, {0.8, -0.5}, {1, 0.2}, {1, 0.6}})};
         }},
        {{"lightning", "\u26a1"}, [](QPointF c, double m) {
             return Paths{polygon({c, 0.45 * m}, {{0.25, -1}, {-0.45, 0.1}, {0.05, 0.1}, {-0.25, 1}, {0.45, -0.1}, {-0.05, -0.1}})};
         }},
        {{"music", "\u266a"}, music},
        {{"bubble", "\U0001F4AC"}, bubble},
        {{"cloud", "\u2601"}, cloud},
        {{"hexagon", "\u2b21"}, [](QPointF c, double m) { return Paths{star(c, 0.47 * m, 0, 6, -M_PI / 6)}; }},
        {{"square", "\u25a0"}, [](QPointF c, double m) {
             QPainterPath p;
             // A square 0.92 * m on each side, centred on `c`.
             p.addRect(QRectF(c.x() - 0.46 * m, c.y() - 0.46 * m, 0.92 * m, 0.92 * m));
             return Paths{p};
         }},
        {{"triangle", "\u25b2"}, [](QPointF c, double m) { return Paths{polygon({c, 0.92 * m}, {{0, -0.5}, {0.5, 0.5}, {-0.5, 0.5}})}; }},
        {{"diamond", "\u25c6"}, [](QPointF c, double m) { return Paths{polygon({c, 0.48 * m}, {{0, -1}, {1, 0}, {0, 1}, {-1, 0}})}; }},
        {{"padlock", "\U0001F512"}, padlock},
        {{"house", "\U0001F3E0"}, [](QPointF c, double m) {
             const Units u{c, 0.42 * m};
             return Paths{polygon(u, {{-1.1, -0.05}, {0, -0.9}, {1.1, -0.05}}), rectangle(u, -0.85, -0.1, 1.7, 1.0)};
         }},
        {{"pine", "\U0001F332"}, pine},
        {{"sun", "\u2600"}, sun},
        {{"moon", "\U0001F319"}, moon},
        {{"ghost", "\U0001F47B"}, ghost},
        {{"wave", "\U0001F30A"}, wave},
        {{"text", "Aa"}, {}},
        {{"custom", "\U0001F4F7"}, {}},
    };
    return rows;
}

QImage blankCanvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Transparent ARGB32, which is the 32-bit layout `alphaMask` reads as `QRgb` rows.
    image.fill(Qt::transparent);
    return image;
}

// Inside where the drawing's alpha is at least 128.
QImage alphaMask(const QImage& drawn)
{
    // Each mask byte is 255 or 0, so antialiased edges snap to one side at half opacity.
    QImage mask(drawn.size(), QImage::Format_Alpha8);
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < drawn.width(); ++x)
            out[x] = qAlpha(in[x]) >= 128 ? 255 : 0;
    }
    return mask;
}

QImage textMask(const QString& field, QSize canvas)
{
    // A blank or all-space field becomes "LOVE"; other text is trimmed.
    const QString text = field.trimmed().isEmpty() ? QStringLiteral("LOVE") : field.trimmed();
    const QString fontList = QStringLiteral("Impact, Anton, sans-serif");
    const WcGlyphs probe = wcGlyphs(fontList, text);
    const double widthAt500 = probe.advance * 500 / WcGlyphs::kReferencePx;
    // `n` is the font size in pixels that fits the text to 92% of the width and keeps its size
    // within 82% of the height. For a 1000x600 canvas and a width at 500 of 1500: min(0.613,
    // 0.984) gives n = 306.7. A zero advance gives n = 0 and so an empty mask.
    const double n = widthAt500 > 0 ? 500 * std::min(0.92 * canvas.width() / widthAt500, 0.82 * canvas.height() / 500.0)
                                    : 0;
    QImage image = blankCanvas(canvas);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(canvas.width() / 2.0, canvas.height() / 2.0);
    p.scale(n / WcGlyphs::kReferencePx, n / WcGlyphs::kReferencePx);
    p.fillPath(probe.path, Qt::white);
    // Painting must end before `alphaMask` reads the pixels.
    p.end();
    return alphaMask(image);
}

QImage pictureMask(const QImage& picture, bool invert, QSize canvas)
{
    // The picture is fitted, keeping its aspect ratio, into 95% of the canvas and centred. A
    // 200x100 picture on an 800x800 canvas gets scale 3.8 and is drawn at 760x380 from (20, 210).
    const double scale = 0.95 * std::min(double(canvas.width()) / picture.width(), double(canvas.height()) / picture.height());
    const QSizeF drawn(picture.width() * scale, picture.height() * scale);
    QImage image = blankCanvas(canvas);
    {
        // The painter is scoped so it finishes before the pixels are read below.
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF((canvas.width() - drawn.width()) / 2, (canvas.height() - drawn.height()) / 2), drawn), picture);
    }
    QImage mask(canvas, QImage::Format_Alpha8);
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < canvas.width(); ++x) {
            // Unpremultiplying lets a half-transparent pixel's colour meet the thresholds at full
            // strength.
            const QRgb px = qUnpremultiply(in[x]);
            // Luma is the plain mean of R, G and B (0..255). A pixel is inside if it is more than
            // half opaque and dark (below 180), or light (above 100) when `invert` is set; the
            // transparent margin round the picture is never inside.
            const double luma = (qRed(px) + qGreen(px) + qBlue(px)) / 3.0;
            out[x] = qAlpha(px) > 128 && (invert ? luma > 100 : luma < 180) ? 255 : 0;
        }
    }
    return mask;
}

} // namespace

std::span<const WcShapeInfo> wcShapes()
{
    // Copied once from `shapeRows` in the same order; the span points into this static vector, so
    // it stays valid.
    static const std::vector<WcShapeInfo> infos = [] {
        std::vector<WcShapeInfo> out;
        for (const ShapeRow& row : shapeRows())
            out.push_back(row.info);
        return out;
    }();
    return infos;
}

QImage _wcBuildMask(const WcSettings& settings, QSize canvas)
{
    // An empty canvas gives a null image.
    if (canvas.isEmpty())
        return {};
    // With "custom" and no picture, no branch is taken and the loop below keeps the heart, because
    // the custom row has no drawing.
    if (settings.shape == QLatin1String("custom") && !settings.customImage.isNull())
        return pictureMask(settings.customImage, settings.invertImage, canvas);
    if (settings.shape == QLatin1String("text"))
        return textMask(settings.shapeText, canvas);
    const ShapeRow* chosen = &shapeRows().front(); // the heart stands in for anything without a drawing
    for (const ShapeRow& row : shapeRows())
        if (settings.shape == QLatin1String(row.info.key) && row.draw)
            chosen = &row;
    QImage image = blankCanvas(canvas);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(canvas.width() / 2.0, canvas.height() / 2.0);
    // The scale is the canvas's smaller side, so every shape fits a centred square. Winding fill
    // makes a path's overlapping parts fill instead of cancelling, and each path is filled
    // separately, so overlaps between paths stay filled.
    for (QPainterPath path : chosen->draw(c, std::min(canvas.width(), canvas.height()))) {
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, Qt::white);
    }
    p.end();
    // Returns the painted shapes as an 8-bit, 255-or-0 alpha mask.
    return alphaMask(image);
}

} // namespace tc
