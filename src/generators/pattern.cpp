/*
 * Renders one square, seamlessly repeating tile of shapes or of a picture. patternLayoutPoints
 * places the item centres on a lattice or by seeded scatter. _patRenderTile adds shifted copies of
 * items near the edges so they continue across tile borders, then paints in parallel horizontal
 * bands. Lattice shapes are stamped from cached sprites, while scattered shapes and pictures are
 * painted one by one. A stop check is polled throughout, and the tile records whether it was
 * stopped. patternTile sends camo settings to the camo renderer instead.
 */
#include "generators/pattern.h"

#include "core/parallel.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace tc {
namespace {

// patternShapePath tests these keys by name. "heart" has no branch of its own and, like any
// unknown key, takes its final branch.
constexpr PatternShapeInfo kShapes[] = {
    {"circle", "\u25cf"},  {"ring", "\u25cb"},   {"square", "\u25a0"},  {"diamond", "\u25c6"},
    {"triangle", "\u25b2"}, {"hexagon", "\u2b21"}, {"star", "\u2605"},    {"heart", "\u2665"},
    {"plus", "+"},          {"x", "\u2715"},       {"flower", "\u2740"},  {"leaf", "\U0001F343"},
};

constexpr PatternLayoutInfo kLayouts[] = {
    {PatternLayout::Grid, "grid", "Grid (basic)"},
    {PatternLayout::HalfDrop, "halfdrop", "Half-drop (offset cols)"},
    {PatternLayout::Brick, "brick", "Brick (offset rows)"},
    {PatternLayout::Diamond, "diamond", "Diamond"},
    {PatternLayout::Scatter, "scatter", "Scattered"},
};

constexpr CamoStyleInfo kCamoStyles[] = {
    {CamoStyle::Splotchy, "splotchy", "\U0001FA96 Splotchy (sharp patches)", 120, 15},
    {CamoStyle::Smooth, "smooth", "\U0001F3A8 Smooth (organic blobs)", 120, 15},
    {CamoStyle::Woodland, "woodland", "\U0001F33F Woodland (realistic)", 220, 8},
};

constexpr CamoPaletteInfo kCamoPalettes[] = {
    {"woodland", "\U0001F332 Woodland", {"#3a4a2a", "#5a6a3a", "#7a6a4a", "#1a1a0a"}},
    {"desert", "\U0001F3DC\uFE0F Desert", {"#d4b48c", "#a08060", "#8a6c3a", "#5a3e1a"}},
    {"urban", "\U0001F3D9\uFE0F Urban gray", {"#dadada", "#9a9a9a", "#5a5a5a", "#1a1a1a"}},
    {"snow", "\u2744\uFE0F Snow / Arctic", {"#ffffff", "#e0e0e0", "#a0a0a0", "#404040"}},
    {"navy", "\U0001F30A Navy blue", {"#0a1a2a", "#1a3a5a", "#3a5a7a", "#5a7a9a"}},
    {"multicam", "\U0001F3AF Multicam", {"#a59070", "#7a6a4a", "#5a4a30", "#2a2010"}},
    {"forest", "\U0001F33F Deep forest", {"#0e2a0e", "#2a4a1a", "#4a6a2a", "#6a8a3a"}},
    {"pink", "\U0001F497 Pink camo", {"#ffd6e8", "#f8a8c8", "#c0689a", "#7a2c5a"}},
    {"custom", "\U0001F3A8 Custom colors", {nullptr, nullptr, nullptr, nullptr}},
};

constexpr double kPi = std::numbers::pi;

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    return p;
}

// n vertices at even angles from angle0, each at the radius chosen by its index. The star
// alternates s/2 and 0.22s over 10 vertices, starting straight up.
QPainterPath radialPolygon(int n, double angle0, const std::function<double(int)>& radius)
{
    QPolygonF poly;
    for (int i = 0; i < n; ++i) {
        const double a = i * 2 * kPi / n + angle0;
        poly << QPointF(radius(i) * std::cos(a), radius(i) * std::sin(a));
    }
    QPainterPath p;
    p.addPolygon(poly);
    p.closeSubpath();
    return p;
}

// The two bars overlap at the centre. The winding fill rule set in patternShapePath keeps that
// overlap filled rather than a hole.
QPainterPath plusPath(double s, double bar)
{
    QPainterPath p;
    p.addRect(QRectF(-s / 2, -bar / 2, s, bar));
    p.addRect(QRectF(-bar / 2, -s / 2, bar, s));
    return p;
}

} // namespace

std::span<const PatternShapeInfo> patternShapes() { return kShapes; }
std::span<const PatternLayoutInfo> patternLayouts() { return kLayouts; }
std::span<const CamoStyleInfo> camoStyles() { return kCamoStyles; }
std::span<const CamoPaletteInfo> camoPalettes() { return kCamoPalettes; }

// n is tile size divided by pitch, rounded. Tile 400 with pitch 60 gives 6.67, so 7, and Diamond
// doubles it to 14 because it skips half the cells. Every layout other than Grid needs at least 2,
// and pitch 0 or less gives that minimum.
int patternLatticeCount(PatternLayout layout, int tileSize, int pitch)
{
    const int least = layout == PatternLayout::Grid ? 1 : 2;
    if (pitch <= 0)
        return least;
    const int n = int(std::lround(double(tileSize) / pitch));
    return std::max(least, layout == PatternLayout::Diamond ? n * 2 : n);
}

std::vector<PatternPoint> patternLayoutPoints(const PatternSettings& s)
{
    std::vector<PatternPoint> points;
    const double t = s.tileSize;
    // The seeded generator repeats the same points for the same seed. rA and rB later set each
    // item's random rotation and size.
    if (s.layout == PatternLayout::Scatter) {
        SeededRandom rng(s.scatterSeed);
        for (int i = 0; i < s.scatterDensity; ++i) {
            PatternPoint p;
            p.x = rng.next() * t;
            p.y = rng.next() * t;
            p.rA = rng.next();
            p.rB = rng.next();
            points.push_back(p);
        }
        return points;
    }
    const int n = patternLatticeCount(s.layout, s.tileSize, s.itemSize + s.spacing);
    const double step = t / n;
    points.reserve(size_t(n) * size_t(n) / (s.layout == PatternLayout::Diamond ? 2 : 1));
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            if (s.layout == PatternLayout::Diamond && (row + col) % 2)
                continue;
            PatternPoint p;
            // Cell centres sit at (col + 0.5) × step: with a 400 tile and n 4, at 50, 150, 250 and
            // 350.
            p.x = (col + 0.5) * step;
            p.y = (row + 0.5) * step;
            // Half-drop raises odd columns half a step, Brick moves odd rows half a step left, and
            // Diamond keeps only the cells where row + col is even.
            if (s.layout == PatternLayout::HalfDrop && col % 2)
                p.y -= step / 2;
            if (s.layout == PatternLayout::Brick && row % 2)
                p.x -= step / 2;
            points.push_back(p);
        }
    return points;
}

// Shapes are centred on the origin with a nominal size s, so items can be rotated and scaled about
// their centre.
QPainterPath patternShapePath(const QString& key, double s)
{
    QPainterPath p;
    if (key == "circle") {
        p.addEllipse(QPointF(0, 0), s / 2, s / 2);
    } else if (key == "ring") {
        // The outline of a circle of radius s/2 - 0.08s stroked 0.16s wide.
        p.addEllipse(QPointF(0, 0), s / 2, s / 2);
        p.addEllipse(QPointF(0, 0), s / 2 - 0.16 * s, s / 2 - 0.16 * s);
        // Even-odd filling makes the inner circle a hole; ring returns before the winding rule
        // below can undo that.
        p.setFillRule(Qt::OddEvenFill);
        return p;
    } else if (key == "square") {
        p.addRect(QRectF(-s / 2, -s / 2, s, s));
    } else if (key == "diamond") {
        p = polygon({{0, -s / 2}, {s / 2, 0}, {0, s / 2}, {-s / 2, 0}});
    } else if (key == "triangle") {
        p = polygon({{0, -s / 2}, {s / 2, s / 2}, {-s / 2, s / 2}});
    } else if (key == "hexagon") {
        p = radialPolygon(6, -kPi / 2, [s](int) { return s / 2; });
    } else if (key == "star") {
        p = radialPolygon(10, -kPi / 2, [s](int i) { return i % 2 ? 0.22 * s : s / 2; });
    } else if (key == "plus") {
        p = plusPath(s, 0.32 * s);
    } else if (key == "x") {
        // The plus with a thinner bar, turned 45°.
        p = QTransform().rotate(45).map(plusPath(s, 0.26 * s));
    } else if (key == "flower") {
        // Five petal discs of radius 0.22s sit 0.26s from the centre every 72°, the first straight
        // up, with a centre disc of radius 0.7 × 0.22s.
        const double r = 0.22 * s;
        for (int i = 0; i < 5; ++i) {
            const double a = (i * 72.0 - 90.0) * kPi / 180;
            p.addEllipse(QPointF(0.26 * s * std::cos(a), 0.26 * s * std::sin(a)), r, r);
        }
        p.addEllipse(QPointF(0, 0), 0.7 * r, 0.7 * r);
    } else if (key == "leaf") {
        const double t = s / 2;
        p.moveTo(-0.6 * t, 0);
        p.cubicTo(-t, -0.8 * t, t, -0.8 * t, 0.6 * t, 0);
        p.cubicTo(t, 0.8 * t, -t, 0.8 * t, -0.6 * t, 0);
        p.closeSubpath();
    } else {
        const double t = s / 2.2;
        p.moveTo(0, 0.7 * t);
        p.cubicTo(1.3 * t, -0.3 * t, 0.5 * t, -1.1 * t, 0, -0.3 * t);
        p.cubicTo(-0.5 * t, -1.1 * t, -1.3 * t, -0.3 * t, 0, 0.7 * t);
        p.closeSubpath();
    }
    // Winding keeps overlapping parts filled, such as the plus's centre and the flower's petals.
    p.setFillRule(Qt::WindingFill);
    return p;
}

WrapPositions patternWrapPositions(double x, double y, double tile, double margin)
{
    // A centre within margin of an edge gets a copy one tile over on that axis, and every x pairs
    // with every y. With tile 400 and margin 60, (20, 200) gives 2 positions, and (20, 390) gives
    // 4, including (420, −10).
    double xs[3] = {x}, ys[3] = {y};
    int nx = 1, ny = 1;
    if (x < margin)
        xs[nx++] = x + tile;
    if (x > tile - margin)
        xs[nx++] = x - tile;
    if (y < margin)
        ys[ny++] = y + tile;
    if (y > tile - margin)
        ys[ny++] = y - tile;
    WrapPositions out;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            out.at[size_t(out.count++)] = QPointF(xs[i], ys[j]);
    return out;
}

namespace {

// Drawing items into the tile in horizontal bands on the shared pool. Each band paints, in order,
// every item that reaches it, clipped to its own rows: the same pixels as one pass, in parallel.
// `reach` is how far an item extends from its centre at most. `paint` gets the band's painter,
// the item, its centre's y in the band and the band's number.
struct Item {
    // Centre in tile pixels, angle in degrees, and size factor.
    double x, y, angle, scale;
};
// Also the size of the per-band sprite caches in stampItems.
constexpr int kMaxBands = 16;
template <class Paint>
void paintItems(Surface& tile, const std::vector<Item>& items, double reach, const StopCheck& stop, Paint paint)
{
    QImage& image = tile.image();
    const int h = image.height();
    // About one band per 64 rows, from 1 up to 16: a 512 tile gets 8 bands and a 2048 tile gets
    // 16.
    const int bands = std::clamp(h / 64, 1, kMaxBands);
    // bits() is taken once here, before the workers start, so each band writes into the tile's own
    // memory.
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    parallelFor(0, bands, [&](int first, int last) {
        for (int b = first; b < last; ++b) {
            // Integer division splits the rows with no gaps and no overlap.
            const int top = h * b / bands, bottom = h * (b + 1) / bands;
            // A QImage over existing memory copies nothing, so painting the band paints the tile.
            QImage band(bits + top * bpl, image.width(), bottom - top, bpl, image.format());
            QPainter p(&band);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            int since = 0;
            for (const Item& it : items) {
                // An item is skipped when its reach, scaled by its factor, misses the band's rows.
                if (it.y + reach * it.scale < top || it.y - reach * it.scale > bottom)
                    continue;
                // The stop check runs every 512 drawn items to stay cheap. Returning ends only
                // this worker's bands.
                if (++since == 512) {
                    since = 0;
                    if (stop && stop())
                        return;
                }
                // y is passed relative to the band, whose painter starts at the band's top row.
                paint(p, it, it.y - top, b);
            }
        }
    }, 1);
}

// Points are scaled first, then rotated, then moved to (x, y).
QTransform itemTransform(const Item& it, double x, double y)
{
    QTransform t;
    t.translate(x, y);
    t.rotate(it.angle);
    t.scale(it.scale, it.scale);
    return t;
}

// Lattice items share one rotation and size, so each is the same drawing at another place: it is
// rasterised once per sub-pixel phase (in 1/64 px, the rasteriser's own precision) and then only
// copied, which keeps a million-item tile to seconds.
void stampItems(Surface& tile, const std::vector<Item>& items, const QPainterPath& path, const QBrush& brush,
                double reach, const StopCheck& stop)
{
    // Sprites are 2 × margin square with the shape at their centre, so nothing within reach is cut
    // off.
    const int margin = int(std::ceil(reach)) + 1;
    // One cache per band, so no two workers share a map.
    std::array<std::unordered_map<int, QImage>, kMaxBands> sprites;
    paintItems(tile, items, reach, stop, [&](QPainter& p, const Item& it, double y, int band) {
        const double ix = std::floor(it.x), iy = std::floor(y);
        // The fractional position is quantised to 1/64 pixel, so x 10.3 gives ix 10 and fx 19.
        // Rounding can give 64, which is why the key multiplies by 65.
        const int fx = int(std::lround((it.x - ix) * 64)), fy = int(std::lround((y - iy) * 64));
        QImage& sprite = sprites[size_t(band)][fx * 65 + fy];
        if (sprite.isNull()) {
            sprite = QImage(2 * margin, 2 * margin, QImage::Format_ARGB32_Premultiplied);
            sprite.fill(Qt::transparent);
            QPainter s(&sprite);
            s.setRenderHint(QPainter::Antialiasing);
            // Rendering at margin plus the fraction keeps the sub-pixel placement; the copy below
            // then lands on whole pixels.
            s.setTransform(itemTransform(it, margin + fx / 64.0, margin + fy / 64.0));
            s.fillPath(path, brush);
        }
        p.drawImage(QPointF(ix - margin, iy - margin), sprite);
    });
}

} // namespace

PatternTile _patRenderTile(const PatternSettings& s, const StopCheck& stop)
{
    PatternTile out;
    const int t = s.tileSize;
    out.tile = Surface(t, t);
    // When memory is refused, the null tile is returned with count 0.
    if (out.tile.isNull())
        return out;
    const bool image = s.mode == PatternMode::Image;
    // Transparency is kept only for pictures with transparent set; everything else gets the
    // background colour.
    if (!(image && s.transparent))
        out.tile.fill(s.background.rgb());
    // Picture mode without a picture leaves a tile of background only.
    if (image && s.image.isNull())
        return out;

    const std::vector<PatternPoint> points = patternLayoutPoints(s);
    // The count is the layout's points, not the wrapped copies.
    out.count = int(points.size());
    const bool scattered = s.layout == PatternLayout::Scatter;
    const double margin = 1.5 * s.itemSize;
    std::vector<Item> items;
    items.reserve(points.size() * 2);
    double largest = 1;
    for (const PatternPoint& pt : points) {
        // A scattered angle varies by half of randomRotation either way: rotation 0,
        // randomRotation 60 and rA 0.9 give 24°. The size factor with randomSize 50 and rB 0.2 is
        // 1 − 0.3 = 0.7.
        const double angle = s.rotation + (scattered ? (pt.rA - 0.5) * s.randomRotation : 0);
        const double factor = scattered ? 1 + (pt.rB - 0.5) * s.randomSize / 50.0 : 1;
        // largest starts at 1 and keeps the biggest factor, which sets the stored picture's
        // resolution below.
        largest = std::max(largest, std::abs(factor));
        const WrapPositions wrapped = patternWrapPositions(pt.x, pt.y, t, margin);
        for (int i = 0; i < wrapped.count; ++i)
            items.push_back({wrapped.at[size_t(i)].x(), wrapped.at[size_t(i)].y(), angle, factor});
    }
    // Polled after layout, before any drawing.
    if (stop && stop()) {
        out.stopped = true;
        return out;
    }

    const double size = s.itemSize;
    // Every item is the same drawing scaled by its factor: the shape's path at the item size, or
    // the picture reduced once to the largest size it is drawn at, so each item only resamples a
    // little.
    if (!image) {
        const QPainterPath path = patternShapePath(s.shape, size);
        const QRectF box = path.boundingRect();
        // The reach is the bounding-box corner farthest from the origin, plus 2 pixels.
        const double reach = std::max({std::hypot(box.left(), box.top()), std::hypot(box.right(), box.top()),
                                       std::hypot(box.left(), box.bottom()), std::hypot(box.right(), box.bottom())}) + 2;
        const QBrush brush(QColor(s.itemColour.rgb()));
        // Lattice items share one angle and factor, which stamping requires; scattered items each
        // differ, so each is painted.
        if (!scattered) {
            stampItems(out.tile, items, path, brush, reach, stop);
        } else {
            paintItems(out.tile, items, reach, stop, [&](QPainter& p, const Item& it, double y, int) {
                p.setTransform(itemTransform(it, it.x, y));
                p.fillPath(path, brush);
            });
        }
    } else {
        // The picture is fitted inside an itemSize square keeping its aspect: 400×200 at size 60
        // gives 60×30.
        const QSizeF fitted = QSizeF(s.image.size()).scaled(QSizeF(size, size), Qt::KeepAspectRatio);
        // With largest 1.5 that becomes 90×45. The source is used at its own size when the stored
        // width would not be smaller than it.
        const QSize stored = (fitted * largest).toSize().expandedTo(QSize(1, 1));
        const QImage picture = s.image.scaled(stored.width() >= s.image.width() ? s.image.size() : stored,
                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRectF target(-fitted.width() / 2, -fitted.height() / 2, fitted.width(), fitted.height());
        const double reach = std::hypot(fitted.width(), fitted.height()) / 2 + 2;
        paintItems(out.tile, items, reach, stop, [&](QPainter& p, const Item& it, double y, int) {
            p.setTransform(itemTransform(it, it.x, y));
            p.drawImage(target, picture);
        });
    }
    // Set whenever the check is true at the end, even if every item was drawn.
    out.stopped = stop && stop();
    return out;
}

PatternTile patternTile(const PatternSettings& settings, const StopCheck& stop)
{
    return settings.mode == PatternMode::Camo ? _patRenderCamoTile(settings, stop) : _patRenderTile(settings, stop);
}

} // namespace tc
