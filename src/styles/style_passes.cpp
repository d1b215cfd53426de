/*
 * Turns a layer's styles into up to three premultiplied ARGB surfaces, built from 8-bit coverage
 * planes derived from the layer's alpha. PassBuilder measures the ink bounds, widens them by the
 * enabled effects' extents into the planes' region, and serves each plane from a StylePlaneCache
 * keyed by name and checked against its parameters, so unchanged effects reuse their planes.
 * buildStylePasses asks for every plane a pass needs on the calling thread, then fills each pass
 * in parallel rows, stacking effects in a fixed order with Accum's source-over. patternCoverage is
 * the per-pixel pattern used by the over pass.
 */
#include "styles/style_passes.h"

#include "core/blur.h"
#include "core/color.h"
#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace tc {
namespace {

// Degrees to radians, for the shadow, bevel and gradient angles.
constexpr double kDegree = std::numbers::pi / 180.0;

struct Colour {
    float r = 0, g = 0, b = 0; // 0..255
};

Colour colourOf(const QString& hex)
{
    // An unreadable colour string does not fail; it yields Rgb8's default value.
    const auto c = hexToRgb(hex.toStdString()).value_or(Rgb8{});
    return {float(c.r), float(c.g), float(c.b)};
}

// A premultiplied pixel being built up in floats: colour 0..255 times alpha, alpha 0..1.
struct Accum {
    float r = 0, g = 0, b = 0, a = 0;
    // Source-over of an opaque colour at `alpha`: red (255,0,0) at 0.5 over an empty pixel gives r
    // 127.5, a 0.5; black at 0.5 over that gives r 63.75, a 0.75.
    void over(const Colour& c, float alpha)
    {
        // Zero or negative alpha leaves the pixel as it is, so an effect with no coverage at this
        // pixel costs nothing.
        if (alpha <= 0)
            return;
        const float keep = 1 - alpha;
        r = c.r * alpha + r * keep, g = c.g * alpha + g * keep, b = c.b * alpha + b * keep;
        a = alpha + a * keep;
    }
    uint32_t packed() const
    {
        const auto q = [](float v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
        const uint32_t alpha = q(a * 255);
        // Each colour channel is capped at the rounded alpha, so rounding can never leave a
        // channel above alpha, which premultiplied ARGB requires.
        return packArgb(alpha, std::min(q(r), alpha), std::min(q(g), alpha), std::min(q(b), alpha));
    }
};

// Fills `out` (covering `rect`) pixel by pixel.
void fillPixels(Surface& out, QRect rect, const std::function<uint32_t(int x, int y)>& pixel)
{
    // Row y of `out` holds document row rect.top() + y, so `out` must be exactly the size of
    // `rect`; `pixel` runs on several threads at once and must only read shared data.
    uint32_t* base = out.bits();
    const int stride = out.stride();
    parallelFor(0, rect.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = base + size_t(y) * size_t(stride);
            for (int x = 0; x < rect.width(); ++x)
                row[x] = pixel(rect.left() + x, rect.top() + y);
        }
    }, 16);
}

void forEachPixel(AlphaPlane& plane, const std::function<uint8_t(int x, int y, uint8_t v)>& f)
{
    // Works in document coordinates: rows are addressed by document y through plane.row, columns
    // are offset by the rect's left, and f receives the old value and returns the new one.
    const QRect r = plane.rect;
    parallelFor(r.top(), r.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* row = plane.row(y);
            for (int x = 0; x < r.width(); ++x)
                row[x] = f(r.left() + x, y, row[x]);
        }
    }, 16);
}

AlphaPlane blurred(const AlphaPlane& plane, double sigma)
{
    // Blurs a copy so the cached input plane, often the shared alpha, stays intact.
    AlphaPlane out = plane;
    blurPlane(out, sigma);
    return out;
}

uint8_t times(uint32_t a, uint32_t b)
{
    // Product of two 0..255 coverages brought back to 0..255, e.g. 255 × 128 gives 128 and 128 ×
    // 128 about 64.
    return uint8_t(div255(a * b));
}

double lineCoverage(double distance)
{
    // An antialiased one-pixel line: full at distance 0, half at 0.5, none from 1 on.
    return std::clamp(1.0 - std::abs(distance), 0.0, 1.0);
}

// Distance from v to the nearest multiple of p (shifted by `phase`).
double toLattice(double v, double p, double phase)
{
    // fmod keeps the sign of v - phase, so a negative remainder is moved into 0..p before taking
    // the nearer side; e.g. v -1, p 4, phase 0 gives s 3 and a distance of 1.
    double s = std::fmod(v - phase, p);
    if (s < 0)
        s += p;
    return std::min(s, p - s);
}

uint32_t noiseHash(uint32_t x, uint32_t y)
{
    // Unsigned multiplication wraps, so the hash depends only on x and y and is the same on every
    // call.
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ 0x5bd1e995u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    return h ^ (h >> 15);
}

// Serves the coverage planes for one build. It holds references to the source, the styles and the
// cache, so it must not outlive them, and prepare must succeed before any plane is requested,
// since planes are made over its region.
class PassBuilder {
public:
    PassBuilder(const Surface& source, const LayerStyles& styles, StylePlaneCache& cache)
        : m_source(source), m_s(styles), m_cache(cache), m_from(colourOf(styles.gradientOverlay.color1)),
          m_to(colourOf(styles.gradientOverlay.color2))
    {
    }

    bool prepare()
    {
        // Effects are laid out around the painted pixels rather than the whole picture, so a
        // mostly empty layer gets small planes.
        const QRect ink = inkBounds(m_source);
        if (ink.isEmpty())
            return false;
        // styleReach counts only what draws outside; inner effects also read neighbouring coverage
        // through blurs and offsets, so their extents widen the region as well.
        double margin = styleReach(m_s);
        if (m_s.innerShadow.enabled)
            margin = std::max(margin, m_s.innerShadow.distance + blurExtent(m_s.innerShadow.blur));
        if (m_s.innerGlow.enabled)
            margin = std::max(margin, double(blurExtent(m_s.innerGlow.size)));
        if (m_s.bevel.enabled)
            margin = std::max(margin, double(blurExtent(m_s.bevel.size / 2)));
        // Rounded up plus two pixels of slack, e.g. a margin of 3.2 gives m = 6 on every side.
        const int m = int(std::ceil(margin)) + 2;
        const QRect region = ink.adjusted(-m, -m, m, m);
        // A new region drops every plane, since planes are stored over the region's pixels; an
        // unchanged region keeps them all.
        if (region != m_cache.region) {
            m_cache.planes.clear();
            m_cache.region = region;
        }
        m_ink = ink;
        return true;
    }

    QRect region() const { return m_cache.region; }
    QRect ink() const { return m_ink; }

    const AlphaPlane& plane(const std::string& name, std::vector<double> params, const std::function<AlphaPlane()>& make)
    {
        // A plane is rebuilt when missing or when its parameter list differs; the name alone is
        // the key, so two kinds of plane must not share one.
        auto it = m_cache.planes.find(name);
        if (it == m_cache.planes.end() || it->second.params != params)
            it = m_cache.planes.insert_or_assign(name, StylePlaneCache::Entry{std::move(params), make()}).first;
        return it->second.plane;
    }

    const AlphaPlane& alpha()
    {
        // No parameters, so the alpha is rebuilt only when the region changes or the caller
        // replaces the cache.
        return plane("alpha", {}, [&] { return alphaPlaneOf(m_source, region()); });
    }

    const AlphaPlane& glow()
    {
        const double size = m_s.outerGlow.size;
        // The outer glow is the alpha blurred with the glow size as the blur's sigma.
        return plane("glow", {size}, [&] { return blurred(alpha(), size); });
    }

    const AlphaPlane& shadow()
    {
        const double sigma = m_s.dropShadow.blur, spread = m_s.dropShadow.spread / 100;
        return plane("shadow", {sigma, spread}, [&] {
            AlphaPlane p = blurred(alpha(), sigma);
            // Spread hardens the blurred edge: at 100 % any coverage at all is full.
            if (spread > 0)
                forEachPixel(p, [&](int, int, uint8_t v) {
                    // Below 100 % each value is divided by 1 - spread and capped, e.g. spread 50 %
                    // turns 100 into 200 and anything from 128 up into 255.
                    return uint8_t(spread >= 1 ? (v > 0 ? 255 : 0) : std::min(255L, std::lround(v / (1 - spread))));
                });
            return p;
        });
    }

    const AlphaPlane& stroke()
    {
        const double size = m_s.stroke.size;
        const StrokePosition position = m_s.stroke.position;
        // Position is one of the parameters, so moving the stroke between positions rebuilds it.
        return plane("stroke", {size, double(position)}, [&] {
            const AlphaPlane& a = alpha();
            if (position == StrokePosition::Outside)
                return ringOf(a, size, RingCombine::Union);
            // A band across the edge (centre) or inside it.
            const double inward = position == StrokePosition::Center ? size / 2 : size;
            AlphaPlane band = position == StrokePosition::Center ? ringOf(a, size / 2, RingCombine::Union) : a;
            const AlphaPlane worn = ringOf(a, inward, RingCombine::Intersection);
            // Keeps `band` only where `worn` is low: a band value of 255 over a worn value of 255
            // gives 0, and over 0 stays 255.
            forEachPixel(band, [&](int x, int y, uint8_t v) { return times(v, 255 - worn.at(x, y)); });
            return band;
        });
    }

    // Shadow colour where the layer shifted down-right by the distance is transparent, blurred,
    // kept on the layer: the shadow falls on the top and left inner edges.
    const AlphaPlane& innerShadow()
    {
        const double d = m_s.innerShadow.distance, sigma = m_s.innerShadow.blur;
        const QRect picture = m_source.rect();
        // The offset is d on both axes regardless of any angle, and pixels outside the source
        // picture's rectangle start at 0 before the blur.
        return plane("innerShadow", {d, sigma}, [&] {
            const AlphaPlane& a = alpha();
            AlphaPlane p(region());
            forEachPixel(p, [&](int x, int y, uint8_t) {
                return picture.contains(x, y) ? uint8_t(255 - std::lround(a.sample(x - d, y - d))) : uint8_t(0);
            });
            blurPlane(p, sigma);
            // The final mask keeps the shadow on the layer's own coverage only.
            forEachPixel(p, [&](int x, int y, uint8_t v) { return times(v, a.at(x, y)); });
            return p;
        });
    }

    // A band along the layer's rectangle (not its shape), on the layer's pixels.
    const AlphaPlane& innerGlow()
    {
        const double s = m_s.innerGlow.size;
        const QRectF inset(s, s, m_source.width() - 2 * s, m_source.height() - 2 * s);
        return plane("innerGlow", {s}, [&] {
            const AlphaPlane& a = alpha();
            AlphaPlane p = blurred(a, s);
            // Inside `inset` the result is v × (1 - cover) × cover, which is zero on full and on
            // empty pixels and peaks at partial ones, e.g. v 255, cover 128 gives 127 then about
            // 64; in the border band outside `inset` it is v × cover, full wherever the layer is
            // opaque.
            forEachPixel(p, [&](int x, int y, uint8_t v) {
                const uint8_t cover = a.at(x, y);
                const uint8_t kept = inset.contains(x + 0.5, y + 0.5) ? times(v, 255 - cover) : v;
                return times(kept, cover);
            });
            return p;
        });
    }

    // Light and shade of the layer's edge seen as a slope: its alpha blurred by half the size,
    // lit from the side opposite the angle (the drop shadow's convention). `lit` picks the
    // highlight plane or the shade plane.
    const AlphaPlane& bevel(bool lit)
    {
        const BevelEffect& b = m_s.bevel;
        // The lit and shade planes share one parameter list and one height plane, so requesting
        // both blurs the alpha only once.
        const std::vector<double> params{double(b.style), b.depth, b.size, b.angle};
        const auto make = [&](bool highlight) {
            const AlphaPlane& a = alpha();
            const AlphaPlane& h = plane("bevelHeight", {b.size}, [&] { return blurred(a, b.size / 2); });
            // A floor of 0.5 keeps the gain above zero when the size is 0.
            const double sigma = std::max(0.5, b.size / 2);
            // The peak central-difference slope of a 255 step under a Gaussian blur of this sigma
            // is 255 / (sigma √(2π)), so the gain maps the steepest edge to 2 × depth / 100, e.g.
            // exactly 1 at depth 50 before clamping.
            const double gain = sigma * std::sqrt(2 * std::numbers::pi) * 2 * b.depth / 100 / 255;
            // The light vector points against the angle: 135 gives lx ≈ 0.71, ly ≈ -0.71.
            const double lx = -std::cos(b.angle * kDegree), ly = -std::sin(b.angle * kDegree);
            AlphaPlane p(region());
            forEachPixel(p, [&](int x, int y, uint8_t) {
                const double gx = (h.at(x + 1, y) - h.at(x - 1, y)) / 2.0, gy = (h.at(x, y + 1) - h.at(x, y - 1)) / 2.0;
                // Positive shade feeds the lit plane and negative shade the shade plane, so a
                // pixel never has both.
                const double shade = std::clamp(-(gx * lx + gy * ly) * gain, -1.0, 1.0);
                const double amount = highlight ? std::max(0.0, shade) : std::max(0.0, -shade);
                const double cover = a.at(x, y) / 255.0;
                // Inner keeps the bevel on covered pixels, Outer on uncovered ones, Emboss
                // everywhere.
                const double where = b.style == BevelStyle::Inner ? cover : b.style == BevelStyle::Outer ? 1 - cover : 1.0;
                return uint8_t(std::lround(amount * where * 255));
            });
            return p;
        };
        return lit ? plane("bevelLit", params, [&] { return make(true); }) : plane("bevelShade", params, [&] { return make(false); });
    }

    Colour gradientAt(int x, int y) const
    {
        const GradientOverlayStyle& g = m_s.gradientOverlay;
        const double w = m_source.width(), h = m_source.height(), length = std::max(w, h);
        const double ux = std::cos(g.angle * kDegree), uy = std::sin(g.angle * kDegree);
        // Projects the pixel centre, measured from the picture's centre, onto the angle's
        // direction and divides by the longer side; angle 0 on a 200 × 100 picture gives t ≈
        // 0.0025 at x 0 and ≈ 0.9975 at x 199.
        const double t = std::clamp(((x + 0.5 - w / 2) * ux + (y + 0.5 - h / 2) * uy) / length + 0.5, 0.0, 1.0);
        const Colour &a = m_from, &b = m_to;
        return {float(a.r + (b.r - a.r) * t), float(a.g + (b.g - a.g) * t), float(a.b + (b.b - a.b) * t)};
    }

private:
    const Surface& m_source;
    const LayerStyles& m_s;
    StylePlaneCache& m_cache;
    // The gradient's end colours are parsed once per build rather than once per pixel.
    const Colour m_from, m_to;
    QRect m_ink;
};

} // namespace

size_t StylePlaneCache::bytes() const
{
    size_t n = 0;
    for (const auto& [name, entry] : planes)
        n += entry.plane.bytes();
    return n;
}

size_t StylePasses::bytes() const
{
    // Four bytes per pixel for each of the three passes.
    const auto of = [](const Surface& s) { return size_t(s.width()) * size_t(s.height()) * 4; };
    return of(under) + of(gradient) + of(over);
}

double patternCoverage(PatternType type, double p, int x, int y, int w, int h, int* grey)
{
    // Any scale below 2, including zero or negative, is treated as 2, which also keeps the
    // divisions below away from zero.
    p = std::max(2.0, p);
    const double cx = x + 0.5, cy = y + 0.5;
    const auto unite = [](double a, double b) { return 1 - (1 - a) * (1 - b); };
    switch (type) {
    case PatternType::Checkerboard:
        // Alternating p-sized squares; floor gives the right cell for negative coordinates, and a
        // negative odd sum gives -1, still off; with p 10 the cell at (0,0) is on and the one at
        // (10,0) off.
        return (long(std::floor(x / p)) + long(std::floor(y / p))) % 2 == 0 ? 1 : 0;
    case PatternType::Diagonal:
        // Lines along x + y = constant every p, shifted by the picture height; dividing the
        // diagonal distance by √2 gives the perpendicular pixel distance.
        return lineCoverage(toLattice(cx + cy, p, -h) / std::numbers::sqrt2);
    case PatternType::Crosshatch:
        // The two line sets are united as 1 - (1 - a)(1 - b), so a crossing stays within 0..1.
        return unite(lineCoverage(toLattice(cx + cy, p, -h) / std::numbers::sqrt2),
                     lineCoverage(toLattice(cx - cy, p, -h) / std::numbers::sqrt2));
    case PatternType::Dots: {
        const double radius = std::max(1.0, p / 5);
        // Each pixel looks only at its nearest lattice point, clamped to the last one inside the
        // picture; the -1e-9 keeps an exact multiple such as w 100 with p 10 from adding a point
        // at 100.
        const double lastX = std::floor((w - 1e-9) / p), lastY = std::floor((h - 1e-9) / p);
        const double kx = std::clamp(std::round(cx / p), 0.0, lastX), ky = std::clamp(std::round(cy / p), 0.0, lastY);
        return std::clamp(radius - std::hypot(cx - kx * p, cy - ky * p) + 0.5, 0.0, 1.0);
    }
    case PatternType::Grid:
        // One-pixel lines where the coordinate modulo p is below 1, e.g. columns 0, 10 and 20 for
        // p 10.
        return std::fmod(x, p) < 1 || std::fmod(y, p) < 1 ? 1 : 0;
    case PatternType::Noise:
        // Noise returns a fixed coverage of 40/255 and gives its colour through `grey`, which the
        // caller uses in place of the pattern colour.
        if (grey)
            *grey = int(noiseHash(uint32_t(x), uint32_t(y)) & 255);
        return 40 / 255.0;
    }
    // Reached only for a value outside the enum.
    return 0;
}

StylePasses buildStylePasses(const Surface& source, const LayerStyles& s, double layerOpacity, StylePlaneCache& cache)
{
    StylePasses out;
    PassBuilder b(source, s, cache);
    // A null source or one without painted pixels gives three null passes, which the drawing code
    // skips.
    if (source.isNull() || !b.prepare())
        return out;
    const QRect region = b.region();
    // Only the strokes take the layer opacity here; the layer's own pixels get it when drawn.
    const float opacity = float(std::clamp(layerOpacity, 0.0, 1.0));
    const auto fraction = [](double percent) { return float(std::clamp(percent, 0.0, 100.0) / 100); };

    // Planes are built here, on this thread, before the pixel loops read them in parallel.
    const AlphaPlane& a = b.alpha();
    // Only an outside stroke goes under the layer; centre and inside strokes go to the over pass.
    const bool outsideStroke = s.stroke.enabled && s.stroke.position == StrokePosition::Outside;
    if (s.outerGlow.enabled || s.dropShadow.enabled || outsideStroke) {
        const AlphaPlane* glow = s.outerGlow.enabled ? &b.glow() : nullptr;
        const AlphaPlane* shadow = s.dropShadow.enabled ? &b.shadow() : nullptr;
        const AlphaPlane* stroke = outsideStroke ? &b.stroke() : nullptr;
        const Colour glowColour = colourOf(s.outerGlow.color), shadowColour = colourOf(s.dropShadow.color),
                     strokeColour = colourOf(s.stroke.color);
        const float glowAlpha = fraction(s.outerGlow.opacity), shadowAlpha = fraction(s.dropShadow.opacity);
        // The shadow offset with y pointing down: angle 135 and distance 5 give dx ≈ -3.54, dy ≈
        // 3.54, and the loop reads the shadow plane back by that offset so it appears moved by
        // (dx, dy).
        const double dx = std::cos(s.dropShadow.angle * kDegree) * s.dropShadow.distance;
        const double dy = std::sin(s.dropShadow.angle * kDegree) * s.dropShadow.distance;
        out.under = Surface(region.width(), region.height());
        out.underAt = region.topLeft();
        fillPixels(out.under, region, [&](int x, int y) {
            Accum px;
            if (glow)
                px.over(glowColour, glow->at(x, y) / 255.f * glowAlpha);
            if (shadow)
                px.over(shadowColour, float(shadow->sample(x - dx, y - dy)) / 255.f * shadowAlpha);
            if (stroke)
                px.over(strokeColour, stroke->at(x, y) / 255.f * opacity);
            return px.packed();
        });
    }

    const GradientOverlayStyle& g = s.gradientOverlay;
    // A Normal gradient needs no separate operator and joins the over pass; any other blend gets
    // its own pass, drawn with its operator.
    const bool plainGradient = g.enabled && g.blend == CompositeOp::SourceOver;
    if (g.enabled && !plainGradient) {
        const QRect ink = b.ink();
        // The separate gradient covers only the ink bounds and is masked by the alpha at full
        // strength; its opacity travels in gradientAlpha instead.
        out.gradient = Surface(ink.width(), ink.height());
        out.gradientAt = ink.topLeft();
        out.gradientAlpha = fraction(g.opacity);
        out.gradientOp = g.blend;
        fillPixels(out.gradient, ink, [&](int x, int y) {
            Accum px;
            px.over(b.gradientAt(x, y), a.at(x, y) / 255.f);
            return px.packed();
        });
    }

    const bool innerStroke = s.stroke.enabled && !outsideStroke;
    const PatternOverlayStyle& pattern = s.patternOverlay;
    if (plainGradient || pattern.enabled || s.innerShadow.enabled || s.innerGlow.enabled || s.bevel.enabled || innerStroke) {
        const AlphaPlane* innerShadow = s.innerShadow.enabled ? &b.innerShadow() : nullptr;
        const AlphaPlane* innerGlow = s.innerGlow.enabled ? &b.innerGlow() : nullptr;
        // Both bevel planes are requested together, so `lit` is set exactly when `shade` is, which
        // the loop relies on.
        const AlphaPlane* lit = s.bevel.enabled ? &b.bevel(true) : nullptr;
        const AlphaPlane* shade = s.bevel.enabled ? &b.bevel(false) : nullptr;
        const AlphaPlane* stroke = innerStroke ? &b.stroke() : nullptr;
        const Colour patternColour = colourOf(pattern.color), shadowColour = colourOf(s.innerShadow.color),
                     glowColour = colourOf(s.innerGlow.color), strokeColour = colourOf(s.stroke.color);
        const float gradientAlpha = fraction(g.opacity), patternAlpha = fraction(pattern.opacity),
                    shadowAlpha = fraction(s.innerShadow.opacity), glowAlpha = fraction(s.innerGlow.opacity);
        const int w = source.width(), h = source.height();
        out.over = Surface(region.width(), region.height());
        out.overAt = region.topLeft();
        fillPixels(out.over, region, [&](int x, int y) {
            Accum px;
            const float cover = a.at(x, y) / 255.f;
            // Gradient and pattern are masked here by the coverage; the planes that follow bring
            // their own extent.
            if (cover > 0) {
                if (plainGradient)
                    px.over(b.gradientAt(x, y), cover * gradientAlpha);
                if (pattern.enabled) {
                    int grey = -1;
                    const float c = float(patternCoverage(pattern.type, pattern.scale, x, y, w, h, &grey));
                    // Noise supplies a grey level; every other pattern uses the pattern colour.
                    px.over(grey >= 0 ? Colour{float(grey), float(grey), float(grey)} : patternColour, c * cover * patternAlpha);
                }
            }
            if (innerShadow)
                px.over(shadowColour, innerShadow->at(x, y) / 255.f * shadowAlpha);
            if (innerGlow)
                px.over(glowColour, innerGlow->at(x, y) / 255.f * glowAlpha);
            if (shade) {
                // Shade is black and the highlight white, each at the plane's value with no
                // opacity control, and the highlight goes on top.
                px.over(Colour{}, shade->at(x, y) / 255.f);
                px.over(Colour{255, 255, 255}, lit->at(x, y) / 255.f);
            }
            if (stroke)
                px.over(strokeColour, stroke->at(x, y) / 255.f * opacity);
            return px.packed();
        });
    }
    return out;
}

} // namespace tc
