/*
 * Draws onto a Surface as a 2D canvas does: a State of transform, styles, clip, filter and shadow
 * saved on a stack, and a current path held in device pixels. Fills, strokes, text and images
 * build a device path or a painter callback and pass it to drawThroughState. Plain source-over
 * drawing with no filter, shadow or clip paints straight into the surface; everything else renders
 * into a temporary that renderThroughState filters, shadows and composites through
 * compositeSurface under the clip mask. Images placed on whole pixels skip the temporary
 * altogether.
 */
#include "core/canvas2d.h"

#include "core/bilinear.h"
#include "core/blur.h"
#include "core/canvas_shadow.h"
#include "core/parallel.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tc {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTau = 2 * std::numbers::pi;

// True only when every value is finite; the setters use it to ignore NaN and infinite input,
// leaving the state unchanged.
bool finite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Opacity 0..1 to 0..255: 0.5 gives 127.5, rounded away from zero to 128.
uint32_t alpha8(double a)
{
    return uint32_t(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
}

double transformScale(const QTransform& t)
{
    // The square root of the determinant's magnitude, an area scale: 2x by 0.5x gives 1, and a
    // rotation alone gives 1.
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// `wanted` cut to at most the largest surface on each side, keeping as much of `core` as it can
// and sharing what remains of the limit evenly around it: a filter or shadow on a drawing as
// wide as the largest surface loses some of its reach past the edges, not the whole drawing.
QRect withinSurfaceLimit(QRect wanted, QRect core)
{
    // Works on half-open spans. When a span is wider than the limit, the core is clamped into it
    // and a window of kMaxSurfaceSide starts half the spare room before the core, but never before
    // the span's start.
    const auto fit = [](int from, int to, int coreFrom, int coreTo) {
        if (to - from <= kMaxSurfaceSide)
            return std::pair{from, to};
        coreFrom = std::clamp(coreFrom, from, to);
        coreTo = std::clamp(coreTo, coreFrom, to);
        const int spare = std::max(0, kMaxSurfaceSide - (coreTo - coreFrom));
        const int start = std::max(from, coreFrom - spare / 2);
        return std::pair{start, std::min(to, start + kMaxSurfaceSide)};
    };
    const auto [x0, x1] = fit(wanted.left(), wanted.right() + 1, core.left(), core.right() + 1);
    const auto [y0, y1] = fit(wanted.top(), wanted.bottom() + 1, core.top(), core.bottom() + 1);
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

bool nearInteger(double v)
{
    // A tolerance of a millionth lets offsets built from doubles still count as whole pixels.
    return std::abs(v - std::round(v)) < 1e-6;
}

} // namespace

// Soft clip: per-pixel coverage over `bounds`; outside `bounds` everything is clipped out.
struct Canvas2D::ClipMask {
    QRect bounds;
    std::vector<uint8_t> coverage;
    // Offset so it is indexed by absolute x: row(y)[x] is the coverage at surface pixel (x, y),
    // valid only for x and y inside bounds.
    const uint8_t* row(int y) const { return coverage.data() + size_t(y - bounds.top()) * bounds.width() - bounds.left(); }
};

// ---------------------------------------------------------------------------------------------
// Gradients and patterns

bool Gradient::addColorStop(double offset, std::string_view color)
{
    const auto c = parseColor(color);
    // Unparsable colours and offsets outside 0..1, NaN included, are rejected and reported as
    // false.
    if (!c || !(offset >= 0.0 && offset <= 1.0))
        return false;
    addColorStop(offset, *c);
    return true;
}

void Gradient::addColorStop(double offset, Rgba color)
{
    if (!(offset >= 0.0 && offset <= 1.0))
        return;
    // Stops keep insertion order among equal offsets.
    auto it = std::upper_bound(stops.begin(), stops.end(), offset,
                               [](double o, const ColorStop& s) { return o < s.offset; });
    stops.insert(it, ColorStop{offset, color});
}

std::shared_ptr<Gradient> Canvas2D::createLinearGradient(double x0, double y0, double x1, double y1)
{
    auto g = std::make_shared<Gradient>();
    g->kind = Gradient::Kind::Linear;
    g->x0 = x0, g->y0 = y0, g->x1 = x1, g->y1 = y1;
    return g;
}

std::shared_ptr<Gradient> Canvas2D::createRadialGradient(double x0, double y0, double r0, double x1, double y1, double r1)
{
    auto g = std::make_shared<Gradient>();
    g->kind = Gradient::Kind::Radial;
    g->x0 = x0, g->y0 = y0, g->r0 = std::max(0.0, r0), g->x1 = x1, g->y1 = y1, g->r1 = std::max(0.0, r1);
    return g;
}

std::shared_ptr<Pattern> Canvas2D::createPattern(const Surface& image, PatternRepeat repeat)
{
    auto p = std::make_shared<Pattern>();
    p->image = image; // shares pixels until either side is written
    p->repeat = repeat;
    return p;
}

// ---------------------------------------------------------------------------------------------
// State

Canvas2D::Canvas2D(Surface& surface) : m_surface(&surface) {}

Canvas2D::~Canvas2D() = default;

void Canvas2D::save()
{
    m_stack.push_back(m_state);
}

void Canvas2D::restore()
{
    // An unbalanced restore is ignored.
    if (m_stack.empty())
        return;
    m_state = std::move(m_stack.back());
    m_stack.pop_back();
}

void Canvas2D::reset()
{
    m_stack.clear();
    m_state = State{};
    // Unlike restore, reset also discards the current path.
    m_path = QPainterPath();
}

void Canvas2D::translate(double x, double y)
{
    // New operations multiply on the left, so they act on coordinates before the existing
    // transform: after translate(10, 0) and then scale(2, 2), user point (1, 0) lands at (12, 0).
    if (finite({x, y}))
        m_state.transform = QTransform::fromTranslate(x, y) * m_state.transform;
}

void Canvas2D::rotate(double radians)
{
    if (!finite({radians}))
        return;
    const double c = std::cos(radians), s = std::sin(radians);
    // x' = x cos - y sin, y' = x sin + y cos: positive angles turn x toward y, clockwise on a
    // surface whose y runs down.
    m_state.transform = QTransform(c, s, -s, c, 0, 0) * m_state.transform;
}

void Canvas2D::scale(double sx, double sy)
{
    if (finite({sx, sy}))
        m_state.transform = QTransform::fromScale(sx, sy) * m_state.transform;
}

void Canvas2D::transform(double a, double b, double c, double d, double e, double f)
{
    if (finite({a, b, c, d, e, f}))
        m_state.transform = QTransform(a, b, c, d, e, f) * m_state.transform;
}

void Canvas2D::setTransform(double a, double b, double c, double d, double e, double f)
{
    // Replaces rather than multiplies; the QTransform overload below skips the finite check.
    if (finite({a, b, c, d, e, f}))
        m_state.transform = QTransform(a, b, c, d, e, f);
}

void Canvas2D::setTransform(const QTransform& t)
{
    m_state.transform = t;
}

void Canvas2D::resetTransform()
{
    m_state.transform = QTransform();
}

void Canvas2D::setGlobalAlpha(double alpha)
{
    // Out-of-range values are ignored, not clamped: 1.5 keeps the previous alpha.
    if (std::isfinite(alpha) && alpha >= 0.0 && alpha <= 1.0)
        m_state.globalAlpha = alpha;
}

bool Canvas2D::setGlobalCompositeOperation(std::string_view name)
{
    const auto op = compositeOpFromName(name);
    if (op)
        m_state.op = *op;
    // An unknown name leaves the operator unchanged and returns false.
    return op.has_value();
}

bool Canvas2D::setFilter(std::string_view text)
{
    auto chain = parseFilter(text);
    if (!chain)
        return false;
    // The text is kept alongside the parsed chain only once parsing succeeded.
    m_state.filter = std::move(*chain);
    m_state.filterText = std::string(text);
    return true;
}

void Canvas2D::setShadowBlur(double blur)
{
    // Negative or NaN blur is ignored; zero turns the blur off but an offset shadow can still
    // draw.
    if (std::isfinite(blur) && blur >= 0)
        m_state.shadowBlur = blur;
}

bool Canvas2D::setShadowColor(std::string_view color)
{
    const auto c = parseColor(color);
    if (c)
        m_state.shadowColor = *c;
    return c.has_value();
}

void Canvas2D::setShadowOffsetX(double x)
{
    if (std::isfinite(x))
        m_state.shadowOffsetX = x;
}

void Canvas2D::setShadowOffsetY(double y)
{
    if (std::isfinite(y))
        m_state.shadowOffsetY = y;
}

bool Canvas2D::setFillStyle(std::string_view color)
{
    const auto c = parseColor(color);
    if (c)
        m_state.fillStyle = *c;
    return c.has_value();
}

bool Canvas2D::setStrokeStyle(std::string_view color)
{
    const auto c = parseColor(color);
    if (c)
        m_state.strokeStyle = *c;
    return c.has_value();
}

void Canvas2D::setLineWidth(double w)
{
    if (std::isfinite(w) && w > 0)
        m_state.lineWidth = w;
}

void Canvas2D::setMiterLimit(double m)
{
    if (std::isfinite(m) && m > 0)
        m_state.miterLimit = m;
}

void Canvas2D::setLineDash(std::vector<double> segments)
{
    for (double v : segments)
        if (!std::isfinite(v) || v < 0)
            return;
    // A list with any negative or non-finite entry is rejected whole; an odd-length list is
    // repeated once, so {5, 10, 15} becomes {5, 10, 15, 5, 10, 15}.
    if (segments.size() % 2 == 1) {
        const auto copy = segments;
        segments.insert(segments.end(), copy.begin(), copy.end());
    }
    m_state.lineDash = std::move(segments);
}

void Canvas2D::setLineDashOffset(double offset)
{
    if (std::isfinite(offset))
        m_state.lineDashOffset = offset;
}

bool Canvas2D::setFont(std::string_view css)
{
    const auto parsed = parseFontSpec(css);
    if (!parsed)
        return false;
    // A failed parse keeps the previous font and its text.
    m_state.font = *parsed;
    m_state.fontText = std::string(css);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Paths (kept in device pixels: points are transformed when they are added, as on a canvas)

void Canvas2D::beginPath()
{
    m_path = QPainterPath();
}

void Canvas2D::closePath()
{
    if (m_path.elementCount() > 0)
        m_path.closeSubpath();
}

void Canvas2D::moveTo(double x, double y)
{
    // Points are mapped through the transform as they are added, so later transform changes do not
    // move them.
    if (finite({x, y}))
        m_path.moveTo(map(x, y));
}

void Canvas2D::ensureSubpath(double x, double y)
{
    // On an empty path, a curve starts at its first control point.
    if (m_path.elementCount() == 0)
        m_path.moveTo(map(x, y));
}

void Canvas2D::lineTo(double x, double y)
{
    if (!finite({x, y}))
        return;
    // lineTo on an empty path only starts a subpath there.
    if (m_path.elementCount() == 0)
        m_path.moveTo(map(x, y));
    else
        m_path.lineTo(map(x, y));
}

void Canvas2D::quadraticCurveTo(double cpx, double cpy, double x, double y)
{
    if (!finite({cpx, cpy, x, y}))
        return;
    ensureSubpath(cpx, cpy);
    m_path.quadTo(map(cpx, cpy), map(x, y));
}

void Canvas2D::bezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y)
{
    if (!finite({cp1x, cp1y, cp2x, cp2y, x, y}))
        return;
    ensureSubpath(cp1x, cp1y);
    m_path.cubicTo(map(cp1x, cp1y), map(cp2x, cp2y), map(x, y));
}

void Canvas2D::addArc(QPointF c, double rx, double ry, double rotation, double start, double end, bool ccw)
{
    // Clockwise sweeps of a full turn or more stay at exactly one turn, and likewise
    // counterclockwise; otherwise the difference is reduced modulo 2 pi into the asked direction,
    // so clockwise from 0 to -pi/2 sweeps 3 pi/2.
    double sweep;
    if (!ccw && end - start >= kTau)
        sweep = kTau;
    else if (ccw && start - end >= kTau)
        sweep = -kTau;
    else {
        sweep = std::fmod(end - start, kTau);
        if (!ccw && sweep < 0)
            sweep += kTau;
        if (ccw && sweep > 0)
            sweep -= kTau;
    }
    const double cr = std::cos(rotation), sr = std::sin(rotation);
    auto point = [&](double ux, double uy) {
        const double px = ux * rx, py = uy * ry;
        return map(c.x() + px * cr - py * sr, c.y() + px * sr + py * cr);
    };
    const QPointF first = point(std::cos(start), std::sin(start));
    // The arc joins any existing subpath with a straight line to its first point.
    if (m_path.elementCount() == 0)
        m_path.moveTo(first);
    else
        m_path.lineTo(first);
    // The sweep is cut into pieces of at most a quarter turn, each one cubic; a full turn gives
    // exactly four, the 1e-9 keeping rounding from making five.
    const int segments = std::max(1, int(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    const double delta = sweep / segments;
    // Handle length per piece: for a quarter turn, 4/3 tan(pi/8) is about 0.5523 of the radius.
    const double k = 4.0 / 3.0 * std::tan(delta / 4);
    double a = start;
    for (int i = 0; i < segments; ++i) {
        const double b = a + delta;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        m_path.cubicTo(point(ca - k * sa, sa + k * ca), point(cb + k * sb, sb - k * cb), point(cb, sb));
        a = b;
    }
}

void Canvas2D::arc(double x, double y, double radius, double startAngle, double endAngle, bool counterclockwise)
{
    if (!finite({x, y, radius, startAngle, endAngle}) || radius < 0)
        return;
    addArc({x, y}, radius, radius, 0, startAngle, endAngle, counterclockwise);
}

void Canvas2D::ellipse(double x, double y, double rx, double ry, double rotation, double startAngle, double endAngle,
                       bool counterclockwise)
{
    if (!finite({x, y, rx, ry, rotation, startAngle, endAngle}) || rx < 0 || ry < 0)
        return;
    addArc({x, y}, rx, ry, rotation, startAngle, endAngle, counterclockwise);
}

void Canvas2D::arcTo(double x1, double y1, double x2, double y2, double radius)
{
    if (!finite({x1, y1, x2, y2, radius}) || radius < 0)
        return;
    ensureSubpath(x1, y1);
    bool invertible = false;
    // arcTo works in user space by mapping the current device point back; a non-invertible
    // transform adds nothing beyond the ensured subpath.
    const QTransform inv = m_state.transform.inverted(&invertible);
    if (!invertible)
        return;
    const QPointF p0 = inv.map(m_path.currentPosition());
    const QPointF p1(x1, y1), p2(x2, y2);
    const QPointF v1 = p0 - p1, v2 = p2 - p1;
    const double l1 = std::hypot(v1.x(), v1.y()), l2 = std::hypot(v2.x(), v2.y());
    const double cross = v1.x() * v2.y() - v1.y() * v2.x();
    // Coincident points, zero radius or a straight corner draw a line to (x1, y1) instead of an
    // arc.
    if (l1 < 1e-12 || l2 < 1e-12 || radius == 0 || std::abs(cross) < 1e-12 * l1 * l2) {
        lineTo(x1, y1);
        return;
    }
    const QPointF u1 = v1 / l1, u2 = v2 / l2;
    const double cosTheta = std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0);
    const double theta = std::acos(cosTheta);
    // The tangent points lie r / tan(theta / 2) from the corner along each leg: for a right angle
    // and radius 10 that is 10, with the centre 10 / sin(pi / 4), about 14.14, along the bisector.
    const double t = radius / std::tan(theta / 2);
    const QPointF t1 = p1 + u1 * t, t2 = p1 + u2 * t;
    QPointF bis = u1 + u2;
    bis /= std::hypot(bis.x(), bis.y());
    const QPointF centre = p1 + bis * (radius / std::sin(theta / 2));
    const double a0 = std::atan2(t1.y() - centre.y(), t1.x() - centre.x());
    const double a1 = std::atan2(t2.y() - centre.y(), t2.x() - centre.x());
    // The difference is folded into (-pi, pi] so the arc takes the short way between the tangent
    // points, counterclockwise when negative.
    double delta = a1 - a0;
    while (delta > kPi)
        delta -= kTau;
    while (delta <= -kPi)
        delta += kTau;
    addArc(centre, radius, radius, 0, a0, a0 + delta, delta < 0);
}

void Canvas2D::rect(double x, double y, double w, double h)
{
    if (!finite({x, y, w, h}))
        return;
    m_path.moveTo(map(x, y));
    m_path.lineTo(map(x + w, y));
    m_path.lineTo(map(x + w, y + h));
    m_path.lineTo(map(x, y + h));
    m_path.closeSubpath();
    // After closing, a new subpath starts at the corner, so a following lineTo continues from (x,
    // y) as on a canvas.
    m_path.moveTo(map(x, y));
}

void Canvas2D::roundRect(double x, double y, double w, double h, double radius)
{
    if (!finite({x, y, w, h, radius}) || radius < 0)
        return;
    // Negative sizes are flipped first, then the radius is capped at half the shorter side: radius
    // 30 on a 40 by 100 rect becomes 20.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    const double r = std::min({radius, w / 2, h / 2});
    if (r <= 0) {
        rect(x, y, w, h);
        return;
    }
    m_path.moveTo(map(x + r, y));
    addArc({x + w - r, y + r}, r, r, 0, -kPi / 2, 0, false);
    addArc({x + w - r, y + h - r}, r, r, 0, 0, kPi / 2, false);
    addArc({x + r, y + h - r}, r, r, 0, kPi / 2, kPi, false);
    addArc({x + r, y + r}, r, r, 0, kPi, 3 * kPi / 2, false);
    m_path.closeSubpath();
    m_path.moveTo(map(x, y));
}

// ---------------------------------------------------------------------------------------------
// Painting

QBrush Canvas2D::brushFor(const Paint& paint) const
{
    // Gradient and pattern coordinates are in user space while paths are in device pixels, so
    // their brushes take the current transform.
    if (const auto* c = std::get_if<Rgba>(&paint))
        return QBrush(c->toQColor());
    if (const auto* gp = std::get_if<std::shared_ptr<Gradient>>(&paint)) {
        const Gradient& g = **gp;
        QGradientStops stops;
        for (size_t i = 0; i < g.stops.size(); ++i) {
            double offset = g.stops[i].offset;
            // Equal offsets make a hard edge; Qt keeps only one stop per position.
            if (!stops.isEmpty() && offset <= stops.back().first)
                offset = std::min(1.0, stops.back().first + 1e-7);
            stops.append({offset, g.stops[i].color.toQColor()});
        }
        if (stops.isEmpty())
            return QBrush(Qt::transparent);
        QBrush brush;
        if (g.kind == Gradient::Kind::Linear) {
            // Equal endpoints, or identical radial circles, paint nothing.
            if (g.x0 == g.x1 && g.y0 == g.y1)
                return QBrush(Qt::transparent);
            QLinearGradient lg(g.x0, g.y0, g.x1, g.y1);
            lg.setStops(stops);
            lg.setInterpolationMode(QGradient::ComponentInterpolation);
            lg.setSpread(QGradient::PadSpread);
            brush = QBrush(lg);
        } else {
            if (g.x0 == g.x1 && g.y0 == g.y1 && g.r0 == g.r1)
                return QBrush(Qt::transparent);
            // The end circle becomes Qt's centre circle and the start circle its focal circle.
            QRadialGradient rg(QPointF(g.x1, g.y1), g.r1, QPointF(g.x0, g.y0), g.r0);
            rg.setStops(stops);
            // Canvas gradients interpolate colour and alpha separately, not premultiplied.
            rg.setInterpolationMode(QGradient::ComponentInterpolation);
            rg.setSpread(QGradient::PadSpread);
            brush = QBrush(rg);
        }
        brush.setTransform(m_state.transform);
        return brush;
    }
    const auto& pattern = *std::get<std::shared_ptr<Pattern>>(paint);
    if (pattern.image.isNull())
        return QBrush(Qt::transparent);
    QBrush brush(pattern.image.image());
    // The pattern's own transform applies first, then the canvas transform.
    brush.setTransform(pattern.transform * m_state.transform);
    return brush;
}

bool Canvas2D::hasShadow() const
{
    const auto& s = m_state;
    // A shadow needs a visible colour and either blur or an offset.
    return s.shadowColor.a > 0 && (s.shadowBlur > 0 || s.shadowOffsetX != 0 || s.shadowOffsetY != 0);
}

QRect Canvas2D::workArea() const
{
    QRect area = m_surface->rect();
    // With a clip set, the area is cut to the mask's bounds; an empty mask therefore leaves
    // nothing to draw.
    if (m_state.clip)
        area &= m_state.clip->bounds;
    return area;
}

void Canvas2D::fillDevicePath(const QPainterPath& path, const Paint& paint, Qt::FillRule rule)
{
    if (path.isEmpty())
        return;
    QPainterPath p = path;
    p.setFillRule(rule);
    // The control-point rect always contains the path, so it bounds the temporary without exact
    // curve bounds.
    QRectF bounds = p.controlPointRect();
    QPainterPath clipTo;
    bool clipToImage = false;
    if (const auto* pp = std::get_if<std::shared_ptr<Pattern>>(&paint)) {
        const Pattern& pat = **pp;
        if (pat.repeat != PatternRepeat::Repeat && !pat.image.isNull()) {
            // Tiles repeat along the allowed axis only: clip the fill to that band.
            constexpr double big = 1e7;
            const double w = pat.image.width(), h = pat.image.height();
            const QRectF band = pat.repeat == PatternRepeat::RepeatX   ? QRectF(-big, 0, 2 * big, h)
                                : pat.repeat == PatternRepeat::RepeatY ? QRectF(0, -big, w, 2 * big)
                                                                       : QRectF(0, 0, w, h);
            // The band is in pattern space, one image high for RepeatX, one image wide for RepeatY
            // and otherwise a single tile, then mapped to device pixels as the brush is.
            clipTo.addPolygon((pat.transform * m_state.transform).map(QPolygonF(band)));
            clipTo.closeSubpath();
            clipToImage = true;
        }
    }
    const QBrush brush = brushFor(paint);
    std::optional<SolidRect> shape;
    // Only a solid colour filling an axis-aligned rectangle, unclipped by a pattern band, is
    // described as a SolidRect, which lets the shadow use rectShadow.
    if (const auto* colour = std::get_if<Rgba>(&paint); colour && !clipToImage)
        if (const auto rect = axisAlignedRect(p))
            shape = SolidRect{*rect, colour->a};
    drawThroughState(bounds, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Pattern brushes sample an image, so the smoothing setting applies to fills too.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_state.smoothing);
        if (clipToImage)
            painter.setClipPath(clipTo, Qt::IntersectClip);
        painter.fillPath(p, brush);
    }, shape);
}

void Canvas2D::fill(FillRule rule)
{
    // NonZero maps to Qt's winding rule, any other rule to even-odd.
    fillDevicePath(m_path, m_state.fillStyle, rule == FillRule::NonZero ? Qt::WindingFill : Qt::OddEvenFill);
}

QPainterPath Canvas2D::strokeOutline(const QPainterPath& devicePath) const
{
    bool invertible = false;
    const QTransform inv = m_state.transform.inverted(&invertible);
    if (!invertible || devicePath.isEmpty())
        return {};
    // Stroking happens in user space so the line width follows the transform.
    const QPainterPath user = inv.map(devicePath);
    QPainterPathStroker stroker;
    const auto& s = m_state;
    stroker.setWidth(s.lineWidth);
    stroker.setJoinStyle(s.lineJoin == LineJoin::Round ? Qt::RoundJoin
                         : s.lineJoin == LineJoin::Bevel ? Qt::BevelJoin
                                                         : Qt::SvgMiterJoin);
    stroker.setCapStyle(s.lineCap == LineCap::Round ? Qt::RoundCap : s.lineCap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
    stroker.setMiterLimit(s.miterLimit);
    // A list of only zeros draws a solid line.
    const bool dashed = !s.lineDash.empty() &&
                        std::any_of(s.lineDash.begin(), s.lineDash.end(), [](double v) { return v > 0; });
    if (dashed) {
        QList<qreal> pattern;
        for (double v : s.lineDash)
            pattern.append(std::max(v, 1e-6) / s.lineWidth);
        stroker.setDashPattern(pattern);
        stroker.setDashOffset(s.lineDashOffset / s.lineWidth);
    }
    QPainterPath outline = stroker.createStroke(user);
    outline.setFillRule(Qt::WindingFill);
    // Mapped back to device pixels: a scale of 2 doubles the line width on the surface.
    return m_state.transform.map(outline);
}

void Canvas2D::stroke()
{
    fillDevicePath(strokeOutline(m_path), m_state.strokeStyle, Qt::WindingFill);
}

void Canvas2D::clip(FillRule rule)
{
    QPainterPath p = m_path;
    p.setFillRule(rule == FillRule::NonZero ? Qt::WindingFill : Qt::OddEvenFill);
    auto mask = std::make_shared<ClipMask>();
    // The mask covers only the path's bounds inside the current work area, so nested clips can
    // only shrink.
    mask->bounds = p.controlPointRect().toAlignedRect() & workArea();
    if (!mask->bounds.isEmpty()) {
        QImage img(mask->bounds.size(), QImage::Format_Alpha8);
        img.fill(0);
        {
            QPainter painter(&img);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(-mask->bounds.topLeft());
            painter.fillPath(p, Qt::black);
        }
        const int w = mask->bounds.width();
        mask->coverage.resize(size_t(w) * mask->bounds.height());
        for (int y = 0; y < mask->bounds.height(); ++y) {
            const uint8_t* src = img.constScanLine(y);
            uint8_t* dst = mask->coverage.data() + size_t(y) * w;
            const int docY = mask->bounds.top() + y;
            const uint8_t* old = m_state.clip ? m_state.clip->row(docY) + mask->bounds.left() : nullptr;
            for (int x = 0; x < w; ++x)
                dst[x] = old ? uint8_t(div255(uint32_t(src[x]) * old[x])) : src[x];
        }
    }
    // The mask replaces the old one in the state, so restore brings back the previous clip; empty
    // bounds keep a mask that clips everything out.
    m_state.clip = std::move(mask);
}

void Canvas2D::clipToCoverage(const QImage& alpha8, QPoint at)
{
    auto mask = std::make_shared<ClipMask>();
    mask->bounds = QRect(at, alpha8.size()) & workArea();
    if (!mask->bounds.isEmpty()) {
        // Other formats are converted to Alpha8 first; the image's top-left sits at surface point
        // `at`.
        const QImage a = alpha8.format() == QImage::Format_Alpha8 ? alpha8 : alpha8.convertToFormat(QImage::Format_Alpha8);
        const int w = mask->bounds.width();
        mask->coverage.resize(size_t(w) * mask->bounds.height());
        for (int y = 0; y < mask->bounds.height(); ++y) {
            const int docY = mask->bounds.top() + y;
            const uint8_t* src = a.constScanLine(docY - at.y()) + (mask->bounds.left() - at.x());
            uint8_t* dst = mask->coverage.data() + size_t(y) * w;
            const uint8_t* old = m_state.clip ? m_state.clip->row(docY) + mask->bounds.left() : nullptr;
            for (int x = 0; x < w; ++x)
                dst[x] = old ? uint8_t(div255(uint32_t(src[x]) * old[x])) : src[x];
        }
    }
    m_state.clip = std::move(mask);
}

void Canvas2D::clearRect(double x, double y, double w, double h)
{
    // Zero width or height clears nothing; negative sizes still work since the polygon covers the
    // same area.
    if (!finite({x, y, w, h}) || w == 0 || h == 0)
        return;
    QPainterPath p;
    p.addPolygon(m_state.transform.map(QPolygonF(QRectF(x, y, w, h))));
    p.closeSubpath();
    // Clearing ignores alpha, operator, filter and shadow but honours the clip.
    const State saved = m_state;
    m_state.op = CompositeOp::DestinationOut;
    m_state.globalAlpha = 1;
    m_state.filter = FilterChain{};
    m_state.shadowColor.a = 0;
    fillDevicePath(p, Rgba{0, 0, 0, 1.0}, Qt::WindingFill);
    // Putting the copy back restores the operator, alpha, filter and shadow colour.
    m_state = saved;
}

void Canvas2D::fillRect(double x, double y, double w, double h)
{
    if (!finite({x, y, w, h}) || w == 0 || h == 0)
        return;
    QPainterPath p;
    p.addPolygon(m_state.transform.map(QPolygonF(QRectF(x, y, w, h))));
    p.closeSubpath();
    fillDevicePath(p, m_state.fillStyle, Qt::WindingFill);
}

void Canvas2D::strokeRect(double x, double y, double w, double h)
{
    // Unlike fillRect, zero-sized rectangles are still stroked.
    if (!finite({x, y, w, h}))
        return;
    QPainterPath p;
    p.addPolygon(m_state.transform.map(QPolygonF(QRectF(x, y, w, h))));
    p.closeSubpath();
    fillDevicePath(strokeOutline(p), m_state.strokeStyle, Qt::WindingFill);
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

struct FontSetup {
    QFont font;
    double scale; // outline units to pixels
};

FontSetup fontFor(const FontSpec& font, double letterSpacing)
{
    FontSetup f{font.toQFont(), 1.0};
    // QFont's pixel size is whole, so scale carries the rest: 12.5 over 12 gives about 1.042;
    // letter spacing is divided by it because the outlines are scaled afterwards.
    f.scale = font.sizePx / f.font.pixelSize();
    if (letterSpacing != 0)
        f.font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing / f.scale);
    return f;
}

} // namespace

double Canvas2D::measureText(const QString& text) const
{
    const FontSetup f = fontFor(m_state.font, m_state.letterSpacing);
    // Advance in canvas units, before the transform.
    return QFontMetricsF(f.font).horizontalAdvance(text) * f.scale;
}

QPainterPath Canvas2D::textPath(const QString& text, double x, double y, std::optional<double> maxWidth) const
{
    if (!finite({x, y}) || text.isEmpty())
        return {};
    const FontSetup f = fontFor(m_state.font, m_state.letterSpacing);
    const QFontMetricsF fm(f.font);
    double width = fm.horizontalAdvance(text) * f.scale;
    double squeeze = 1.0;
    if (maxWidth) {
        // A maxWidth that is zero, negative or NaN draws nothing.
        if (!(*maxWidth > 0))
            return {};
        if (width > *maxWidth) {
            // Wider text is squeezed horizontally only: 200 wide with a maximum of 150 scales x by
            // 0.75.
            squeeze = *maxWidth / width;
            width = *maxWidth;
        }
    }
    double dx = 0;
    switch (m_state.textAlign) {
    case TextAlign::Start:
    case TextAlign::Left: dx = 0; break;
    case TextAlign::Center: dx = -width / 2; break;
    case TextAlign::End:
    case TextAlign::Right: dx = -width; break;
    }
    const double ascent = fm.ascent() * f.scale, descent = fm.descent() * f.scale;
    double dy = 0;
    switch (m_state.textBaseline) {
    case TextBaseline::Alphabetic: dy = 0; break;
    case TextBaseline::Top: dy = ascent; break;
    // The hanging baseline is taken as 0.8 of the ascent.
    case TextBaseline::Hanging: dy = ascent * 0.8; break;
    case TextBaseline::Middle: dy = (ascent - descent) / 2; break;
    case TextBaseline::Ideographic:
    case TextBaseline::Bottom: dy = -descent; break;
    }
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), f.font, text);
    QTransform place;
    place.translate(x + dx, y + dy);
    // Glyph points are scaled first, then moved to the aligned origin, then mapped by the canvas
    // transform.
    place.scale(f.scale * squeeze, f.scale);
    QPainterPath out = (place * m_state.transform).map(glyphs);
    out.setFillRule(Qt::WindingFill);
    return out;
}

void Canvas2D::fillText(const QString& text, double x, double y, std::optional<double> maxWidth)
{
    fillDevicePath(textPath(text, x, y, maxWidth), m_state.fillStyle, Qt::WindingFill);
}

void Canvas2D::strokeText(const QString& text, double x, double y, std::optional<double> maxWidth)
{
    fillDevicePath(strokeOutline(textPath(text, x, y, maxWidth)), m_state.strokeStyle, Qt::WindingFill);
}

// ---------------------------------------------------------------------------------------------
// Images

void Canvas2D::drawImage(const Surface& image, double dx, double dy)
{
    drawImage(image, 0, 0, image.width(), image.height(), dx, dy, image.width(), image.height());
}

void Canvas2D::drawImage(const Surface& image, double dx, double dy, double dw, double dh)
{
    drawImage(image, 0, 0, image.width(), image.height(), dx, dy, dw, dh);
}

void Canvas2D::drawImage(const Surface& imageIn, double sx, double sy, double sw, double sh, double dx, double dy,
                         double dw, double dh)
{
    // A shallow copy: drawing a surface onto itself then reads the pixels as they were.
    const Surface image = imageIn;
    // Any zero size or non-finite argument draws nothing.
    if (image.isNull() || !finite({sx, sy, sw, sh, dx, dy, dw, dh}) || sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    // Negative sizes flip the rectangles into place, as on a canvas.
    if (sw < 0) sx += sw, sw = -sw;
    if (sh < 0) sy += sh, sh = -sh;
    if (dw < 0) dx += dw, dw = -dw;
    if (dh < 0) dy += dh, dh = -dh;
    // Clip the source rectangle to the image and shrink the destination with it.
    const QRectF full(0, 0, image.width(), image.height());
    const QRectF src = QRectF(sx, sy, sw, sh) & full;
    if (src.isEmpty())
        return;
    const double kx = dw / sw, ky = dh / sh;
    // Cutting the source moves the destination with it: a source from -10, 110 wide, drawn 110
    // wide on a 100-wide image moves dx 10 right and leaves dw 100.
    dx += (src.left() - sx) * kx;
    dy += (src.top() - sy) * ky;
    dw = src.width() * kx;
    dh = src.height() * ky;

    // Source pixel (u, v) lands at device point toDevice(u, v).
    const QTransform toDevice = QTransform(kx, 0, 0, ky, dx - src.left() * kx, dy - src.top() * ky) * m_state.transform;
    const bool noEffects = m_state.filter.isNone() && !hasShadow();
    const uint32_t alpha = alpha8(m_state.globalAlpha);

    // Whole-pixel placement at scale 1: composite straight from the source, no temporary.
    const bool pureTranslate = toDevice.type() <= QTransform::TxTranslate && nearInteger(toDevice.dx()) &&
                               nearInteger(toDevice.dy()) && nearInteger(src.left()) && nearInteger(src.top()) &&
                               nearInteger(src.width()) && nearInteger(src.height());
    if (pureTranslate) {
        const QRect from = src.toRect();
        const QPoint at(int(std::lround(toDevice.dx())) + from.left(), int(std::lround(toDevice.dy())) + from.top());
        if (noEffects) {
            // Operators that clear outside the source clear the rest of the work area too.
            compositeSurface(image, from, at, m_state.op, alpha, clearsOutsideSource(m_state.op));
            return;
        }
        // With a filter or shadow, the source pixels are copied unchanged into the part of the
        // temporary they cover.
        renderThroughState(QRectF(QRect(at, from.size())), [&](Surface& temp, QPoint origin) {
            const QRect target = QRect(at, from.size()) & QRect(origin, temp.size());
            for (int y = target.top(); y <= target.bottom(); ++y)
                std::copy_n(image.row(y - at.y() + from.top()) + (target.left() - at.x() + from.left()), target.width(),
                            temp.row(y - origin.y()) + (target.left() - origin.x()));
        });
        return;
    }

    const QRectF deviceBounds = toDevice.mapRect(src);
    const bool smooth = m_state.smoothing;
    const bool highQuality = smooth && m_state.smoothingQuality != SmoothingQuality::Low;
    // Low-quality smoothing without rotation uses the sixteenths sampler over exactly the pixels
    // whose centres the image covers.
    if (smooth && !highQuality && toDevice.type() <= QTransform::TxScale) {
        const QRect covered = pixelsCovered(deviceBounds);
        const QRect clampTo = src.toAlignedRect() & image.rect();
        renderThroughState(QRectF(covered), [&](Surface& temp, QPoint origin) {
            sampleBilinearLow(image, clampTo, toDevice, covered, temp, origin);
        });
        return;
    }
    // Lengths of the mapped unit axes, so they hold under rotation.
    const double scaleX = std::hypot(toDevice.m11(), toDevice.m12());
    const double scaleY = std::hypot(toDevice.m21(), toDevice.m22());

    // Strong reduction: bilinear sampling alone would alias, so reduce the pixels first with an
    // area-averaging resample and let the transform finish the last step.
    Surface sourceImage = image;
    QRectF sourceRect = src;
    QTransform sourceToDevice = toDevice;
    if (highQuality && (scaleX < 0.75 || scaleY < 0.75)) {
        const QRect whole = src.toAlignedRect() & image.rect();
        // Never enlarges: scale 0.25 on a 400 by 300 region gives 100 by 75, and an axis scaled
        // above 1 stays at full size.
        const int tw = std::max(1, int(std::ceil(whole.width() * std::min(1.0, scaleX))));
        const int th = std::max(1, int(std::ceil(whole.height() * std::min(1.0, scaleY))));
        const QImage& pixels = image.image();
        const QImage reduced = (whole == image.rect() ? pixels : pixels.copy(whole)).scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        sourceImage = Surface::fromImage(reduced);
        const double rx = double(whole.width()) / tw, ry = double(whole.height()) / th;
        sourceRect = QRectF((src.left() - whole.left()) / rx, (src.top() - whole.top()) / ry, src.width() / rx, src.height() / ry);
        // Maps reduced pixels back into the original source space before the original transform,
        // so placement does not change.
        sourceToDevice = QTransform(rx, 0, 0, ry, whole.left(), whole.top()) * toDevice;
    }

    // A reduction that lands on whole device pixels needs no further sampling.
    if (noEffects && sourceToDevice.type() <= QTransform::TxTranslate && nearInteger(sourceToDevice.dx()) &&
        nearInteger(sourceToDevice.dy()) && sourceRect == QRectF(sourceImage.rect())) {
        compositeSurface(sourceImage, sourceImage.rect(),
                         QPoint(int(std::lround(sourceToDevice.dx())), int(std::lround(sourceToDevice.dy()))), m_state.op,
                         alpha, clearsOutsideSource(m_state.op));
        return;
    }

    drawThroughState(deviceBounds, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        // Edges are antialiased only when the transform rotates, shears or projects.
        painter.setRenderHint(QPainter::Antialiasing, sourceToDevice.type() > QTransform::TxScale);
        painter.setTransform(sourceToDevice, true);
        painter.drawImage(sourceRect, sourceImage.image(), sourceRect);
    });
}

// ---------------------------------------------------------------------------------------------
// The pipeline every drawing goes through

void Canvas2D::drawThroughState(const QRectF& bounds, const Painter& paint, std::optional<SolidRect> shape)
{
    if (m_surface->isNull())
        return;
    const auto& s = m_state;
    // Source-over with no filter, shadow or clip draws straight onto the surface under the
    // painter's opacity, without a temporary.
    if (s.op == CompositeOp::SourceOver && s.filter.isNone() && !hasShadow() && !s.clip) {
        if (s.globalAlpha <= 0)
            return;
        QPainter painter(&m_surface->image(bounds.toAlignedRect().adjusted(-1, -1, 1, 1)));
        painter.setOpacity(s.globalAlpha);
        paint(painter);
        return;
    }
    renderThroughState(bounds, [&](Surface& temp, QPoint origin) {
        QPainter painter(&temp.image());
        painter.translate(-origin);
        paint(painter);
    }, shape);
}

void Canvas2D::renderThroughState(const QRectF& bounds, const Renderer& render, std::optional<SolidRect> shape)
{
    if (m_surface->isNull())
        return;
    const auto& s = m_state;
    const uint32_t alpha = alpha8(s.globalAlpha);
    const bool unbounded = clearsOutsideSource(s.op);
    // Zero alpha draws nothing unless the operator clears outside the source, which must still
    // clear.
    if (alpha == 0 && !unbounded)
        return;

    const QRect area = workArea();
    // The filter margin is taken at the transform's area scale.
    const double blurScale = transformScale(s.transform);
    const int fm = s.filter.margin(blurScale);
    QRect reach = area.adjusted(-fm, -fm, fm, fm);
    const QPoint shadowOffset(int(std::lround(s.shadowOffsetX)), int(std::lround(s.shadowOffsetY)));
    if (hasShadow()) {
        const int e = blurExtent(s.shadowBlur / 2) + fm;
        // A shadow can fall into view from a drawing outside it, so the reach also covers the work
        // area shifted back by the offset and grown by the blur extent.
        reach |= area.translated(-shadowOffset).adjusted(-e, -e, e, e);
    }
    // The temporary covers the drawing's bounds grown by the filter margin and one pixel, cut to
    // what can reach the work area, then to the surface size limit.
    const QRect srcRect = withinSurfaceLimit(bounds.toAlignedRect().adjusted(-fm - 1, -fm - 1, fm + 1, fm + 1) & reach, area);
    if (srcRect.isEmpty() || !isValidSurfaceSize(srcRect.width(), srcRect.height())) {
        // When nothing can be rendered, a clearing operator still composites an empty source over
        // the whole work area.
        if (unbounded)
            compositeSurface(Surface(), QRect(), area.topLeft(), s.op, alpha, true);
        return;
    }

    Surface temp(srcRect.width(), srcRect.height());
    render(temp, srcRect.topLeft());
    if (!s.filter.isNone())
        applyFilterChain(temp, s.filter, blurScale);
    if (hasShadow())
        drawShadowOf(temp, srcRect.topLeft(), alpha, s.filter.isNone() ? shape : std::nullopt);
    compositeSurface(temp, temp.rect(), srcRect.topLeft(), s.op, alpha, unbounded);
}

// A canvas shadow is blurred by a Gaussian of standard deviation shadowBlur / 2, in device pixels
// whatever the transform.
void Canvas2D::drawShadowOf(const Surface& source, QPoint at, uint32_t alpha, const std::optional<SolidRect>& shape)
{
    const auto& s = m_state;
    const double sigma = s.shadowBlur / 2;
    const QPoint offset(int(std::lround(s.shadowOffsetX)), int(std::lround(s.shadowOffsetY)));
    // The alpha goes into rectShadow, so its result is composited at 255.
    if (shape && sigma > 0) {
        // The global alpha goes into the shadow colour, as the fill's alpha does.
        const auto shadow = rectShadow(shape->rect.translated(offset), sigma, s.shadowColor,
                                       shape->alpha * std::clamp(s.globalAlpha, 0.0, 1.0), workArea());
        if (shadow) {
            compositeSurface(shadow->pixels, shadow->pixels.rect(), shadow->at, s.op, 255, clearsOutsideSource(s.op));
            return;
        }
    }
    // Otherwise the drawn pixels themselves are blurred and placed at the offset.
    const ShadowImage shadow = drawingShadow(source, at + offset, sigma, s.shadowColor, blurExtent(sigma));
    compositeSurface(shadow.pixels, shadow.pixels.rect(), shadow.at, s.op, alpha, clearsOutsideSource(s.op));
}

void Canvas2D::compositeSurface(const Surface& source, QRect from, QPoint at, CompositeOp op, uint32_t alpha,
                                bool wholeClip)
{
    const QRect area = workArea();
    from &= source.rect();
    const QRect placed = from.isEmpty() ? QRect() : QRect(at, from.size());
    // Clearing operators cover the whole work area, rows outside the source getting a null source.
    const QRect region = wholeClip ? area : (placed & area);
    if (region.isEmpty())
        return;
    uint32_t* base = m_surface->bits(region);
    const int stride = m_surface->stride();
    const ClipMask* clip = m_state.clip.get();
    // Source (0, 0) placed at (10, 5) gives shift (-10, -5).
    const QPoint shift = from.topLeft() - at; // device -> source
    parallelFor(region.top(), region.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* drow = base + size_t(y) * stride;
            const uint8_t* cov = clip ? clip->row(y) : nullptr;
            auto run = [&](int x0, int x1, const uint32_t* src) {
                if (x1 > x0)
                    compositeRow(drow + x0, src, x1 - x0, op, alpha, cov ? cov + x0 : nullptr);
            };
            // Each row splits into up to three runs, left of the source, over it and right of it;
            // only the middle reads source pixels.
            if (placed.isEmpty() || y < placed.top() || y > placed.bottom()) {
                run(region.left(), region.right() + 1, nullptr);
                continue;
            }
            const int inL = std::max(region.left(), placed.left());
            const int inR = std::min(region.right(), placed.right()) + 1;
            run(region.left(), inL, nullptr);
            run(inL, inR, source.row(y + shift.y()) + inL + shift.x());
            // The max keeps the right run from starting left of the region when the source ends
            // before it.
            run(std::max(inR, region.left()), region.right() + 1, nullptr);
        }
    }, 16);
}

} // namespace tc
