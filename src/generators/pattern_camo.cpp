// Camouflage tiles: three layers of seeded blobs over a base colour, wrapped around the edges.
#include "generators/pattern.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace tc {
namespace {

// Degrees to radians, for the angles the blob builders draw in degrees.
constexpr double kDeg = std::numbers::pi / 180;

// A jagged polygon of v = max(5, roughness + 4) corners spaced evenly round a circle, each angle
// shifted by up to ±30% of the spacing and each radius between 0.45 and 1.0 × size. Roughness 6
// gives 10 corners 36° apart, each moved by up to ±10.8°.
QPainterPath splotchy(double size, int roughness, SeededRandom& rng)
{
    const int v = std::max(5, roughness + 4);
    QPolygonF corners;
    for (int k = 0; k < v; ++k) {
        const double angle = (double(k) / v * 360 + (rng.next() - 0.5) * (360.0 / v) * 0.6) * kDeg;
        const double radius = size * (0.45 + 0.55 * rng.next());
        corners << QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    QPainterPath p;
    p.addPolygon(corners);
    p.closeSubpath();
    return p;
}

// A cluster of `roughness` ellipses, each with radii of 0.25–0.65 × size, turned about its own
// centre and then moved up to 0.35 × size from the origin. Roughness 0 or less gives an empty
// path.
QPainterPath smooth(double size, int roughness, SeededRandom& rng)
{
    QPainterPath p;
    for (int k = 0; k < roughness; ++k) {
        const double direction = rng.next() * 360 * kDeg;
        const double distance = rng.next() * 0.35 * size;
        const double rx = size * (0.25 + 0.4 * rng.next());
        const double ry = size * (0.25 + 0.4 * rng.next());
        const double rotation = rng.next() * 180;
        QPainterPath e;
        e.addEllipse(QPointF(0, 0), rx, ry);
        QTransform t;
        t.translate(distance * std::cos(direction), distance * std::sin(direction));
        t.rotate(rotation);
        p.addPath(t.map(e));
    }
    return p;
}

// A rounded lobed outline through 10–14 points. Two sine waves of 2–3 and 4–6 lobes swell and
// shrink the radius round 0.52 × size, then each axis is stretched by 0.75–1.25 and the whole is
// tilted. The draws come in a fixed order, so a seed always gives the same outline.
QPainterPath woodland(double size, SeededRandom& rng)
{
    const int n = 10 + int(std::floor(5 * rng.next()));
    const double base = 0.52 * size;
    const int f1 = 2 + int(std::floor(2 * rng.next()));
    const int f2 = 4 + int(std::floor(3 * rng.next()));
    const double a1 = 0.28 + 0.22 * rng.next();
    const double a2 = 0.08 + 0.10 * rng.next();
    const double p1 = rng.next() * 360 * kDeg;
    const double p2 = rng.next() * 360 * kDeg;
    const double sx = 0.75 + 0.5 * rng.next();
    const double sy = 0.75 + 0.5 * rng.next();
    const double tilt = rng.next() * 180 * kDeg;
    std::vector<QPointF> pts;
    for (int k = 0; k < n; ++k) {
        const double phi = double(k) / n * 360 * kDeg;
        const double r = base * (1 + a1 * std::sin(f1 * phi + p1) + a2 * std::sin(f2 * phi + p2));
        const double x = r * std::cos(phi) * sx, y = r * std::sin(phi) * sy;
        pts.emplace_back(x * std::cos(tilt) - y * std::sin(tilt), x * std::sin(tilt) + y * std::cos(tilt));
    }
    // The closed Catmull-Rom curve through the points, as cubic Béziers.
    QPainterPath p;
    p.moveTo(pts[0]);
    for (int k = 0; k < n; ++k) {
        const QPointF& q0 = pts[size_t((k - 1 + n) % n)];
        const QPointF& q1 = pts[size_t(k)];
        const QPointF& q2 = pts[size_t((k + 1) % n)];
        const QPointF& q3 = pts[size_t((k + 2) % n)];
        // Catmull-Rom control points q1 + (q2 − q0)/6 and q2 − (q3 − q1)/6. The indices wrap
        // modulo n, so the last segment returns to pts[0] with no corner.
        p.cubicTo(q1 + (q2 - q0) / 6, q2 - (q3 - q1) / 6, q2);
    }
    p.closeSubpath();
    return p;
}

} // namespace

// A named palette with colours wins. The "custom" entry has null colours, so it falls through to
// the user's custom colours. Any other key falls back to the first palette's colours.
std::array<QColor, 4> camoColours(const PatternSettings& s)
{
    for (const CamoPaletteInfo& palette : camoPalettes())
        if (s.camoPalette == QLatin1String(palette.key) && palette.colours[0])
            return {QColor(palette.colours[0]), QColor(palette.colours[1]), QColor(palette.colours[2]),
                    QColor(palette.colours[3])};
    if (s.camoPalette == QLatin1String("custom"))
        return s.customColours;
    const auto& woodland = camoPalettes().front().colours;
    return {QColor(woodland[0]), QColor(woodland[1]), QColor(woodland[2]), QColor(woodland[3])};
}

QPainterPath camoBlobPath(CamoStyle style, double cx, double cy, double size, int roughness, int64_t seed)
{
    // Each blob has its own generator, so its outline depends only on `seed` and not on how many
    // draws the tile has used.
    SeededRandom rng(seed);
    QPainterPath p = style == CamoStyle::Splotchy ? splotchy(size, roughness, rng)
                     : style == CamoStyle::Smooth ? smooth(size, roughness, rng)
                                                  : woodland(size, rng);
    // Winding fill keeps overlapping ellipses and self-crossing outlines solid instead of punching
    // holes where they overlap.
    p.setFillRule(Qt::WindingFill);
    return p.translated(cx, cy);
}

PatternTile _patRenderCamoTile(const PatternSettings& s, const StopCheck& stop)
{
    PatternTile out;
    const int t = s.tileSize;
    out.tile = Surface(t, t);
    if (out.tile.isNull())
        return out;
    const std::array<QColor, 4> colours = camoColours(s);
    out.tile.fill(colours[0].rgb());
    QPainter p(&out.tile.image());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    SeededRandom rng(s.camoSeed);
    for (int layer = 1; layer <= 3; ++layer) {
        // Each later layer has fewer and smaller blobs. With density 15 the counts are 15, 13
        // (12.75 rounded) and 11 (10.5 rounded away from zero). With blobSize 120 the sizes are
        // 120, 108 and 96 before each blob's 0.7–1.3 jitter.
        const int count = int(std::lround(s.density * (1 - 0.15 * (layer - 1))));
        const double layerSize = s.blobSize * (1 - 0.1 * (layer - 1));
        // rgb() drops alpha, so every layer paints opaque.
        p.setBrush(QColor(colours[size_t(layer)].rgb()));
        for (int i = 0; i < count; ++i) {
            // Checked before each blob. A cancelled run returns the part drawn so far, marked as
            // stopped.
            if (stop && stop()) {
                out.stopped = true;
                return out;
            }
            const double x = rng.next() * t;
            const double y = rng.next() * t;
            const double size = layerSize * (0.7 + 0.6 * rng.next());
            // A seed made from the tile seed, the layer and the index. Tile seed 1, layer 2, blob
            // 5 gives 1205.
            const int64_t seed = int64_t(s.camoSeed) * 1000 + layer * 100 + i;
            const QPainterPath blob = camoBlobPath(s.camoStyle, 0, 0, size, s.roughness, seed);
            // The outlines above reach at most about 1.1 × size from their centre. A margin of 1.5
            // × size therefore gives every blob that crosses an edge its copy on the far side.
            const WrapPositions wrapped = patternWrapPositions(x, y, t, 1.5 * size);
            for (int k = 0; k < wrapped.count; ++k)
                p.drawPath(blob.translated(wrapped.at[size_t(k)]));
            // Counts blobs, not the wrapped copies drawn.
            ++out.count;
        }
    }
    return out;
}

} // namespace tc
