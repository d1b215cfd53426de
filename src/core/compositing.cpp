#include "core/compositing.h"

#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "core/effect_reach.h"
#include "core/layer_warp.h"
#include "core/parallel.h"
#include "core/quarter_turn.h"

#include <QTransform>

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>

namespace tc {
namespace {

StyledLayerRenderer g_styledRenderer = nullptr;

std::map<std::string, AdjustmentRenderer, std::less<>>& adjustments()
{
    static std::map<std::string, AdjustmentRenderer, std::less<>> table{
        {"invert", [](Surface& target, const Params&, QRect area) {
             uint32_t* base = target.bits(area);
             const int stride = target.stride();
             // Premultiplied inversion of the colour: a - c per channel.
             parallelFor(area.top(), area.bottom() + 1, [&](int y0, int y1) {
                 for (int y = y0; y < y1; ++y) {
                     uint32_t* row = base + size_t(y) * stride;
                     for (int x = area.left(); x <= area.right(); ++x) {
                         const uint32_t p = row[x], a = alphaOf(p);
                         row[x] = packArgb(a, a - redOf(p), a - greenOf(p), a - blueOf(p));
                     }
                 }
             }, 32);
         }},
    };
    return table;
}

double scaleOf(const QTransform& t)
{
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// Device-space offset of a document-space displacement under `t`.
QPointF linearPart(const QTransform& t, double dx, double dy)
{
    return QPointF(dx * t.m11() + dy * t.m21(), dx * t.m12() + dy * t.m22());
}

// The layer's pixels as they will be drawn: `image` (pixel rectangle `from`) mapped to the
// target's device pixels by `toTarget`. For the quick-effect transform: the image's pixel (0, 0)
// is pixel `origin` of the layer reduced `halvings` times (the layer itself when 0).
struct Piece {
    Surface image;
    QRect from;
    QTransform toTarget;
    QPoint origin;
    int halvings = 0;
};

// Premultiplied `colour` wherever the piece has alpha.
Surface silhouette(const Piece& piece, const QString& colour)
{
    const uint32_t c = parseColor(colour.toStdString()).value_or(Rgba{}).premultiplied();
    Surface out(piece.from.width(), piece.from.height());
    if (out.isNull())
        return out;
    uint32_t* base = out.bits();
    const int stride = out.stride();
    parallelFor(0, out.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = piece.image.row(piece.from.top() + y) + piece.from.left();
            uint32_t* o = base + size_t(y) * stride;
            for (int x = 0; x < out.width(); ++x) {
                const uint32_t a = alphaOf(in[x]);
                o[x] = a == 0 ? 0 : packArgb(div255(alphaOf(c) * a), div255(redOf(c) * a), div255(greenOf(c) * a), div255(blueOf(c) * a));
            }
        }
    }, 32);
    return out;
}

void drawPiece(Canvas2D& target, const Surface& image, QRect from, const QTransform& toTarget, QPointF deviceOffset)
{
    target.setTransform(toTarget * QTransform::fromTranslate(deviceOffset.x(), deviceOffset.y()));
    target.drawImage(image, from.x(), from.y(), from.width(), from.height(), from.x(), from.y(), from.width(), from.height());
}

// `reach` (document pixels) in device pixels of a target drawn through `base`.
QMargins deviceReach(QMargins reach, const QTransform& base)
{
    if (reach.isNull())
        return reach;
    const double s = scaleOf(base);
    auto side = [s](int v) { return int(std::ceil(std::min(v * s, 1e8))); };
    return QMargins(side(reach.left()), side(reach.top()), side(reach.right()), side(reach.bottom()));
}

// Layer pixels that can reach the target: a pixel's drawing spreads by `reach` (device pixels),
// so the target's area widened by the mirrored reach, mapped back to the layer, plus what
// resampling reads around a pixel (`resampling`, layer pixels).
QRect neededSource(const Layer& layer, const QTransform& layerToTarget, QRect targetRect, QMargins reach, int resampling = 0)
{
    bool invertible = false;
    const QTransform inv = layerToTarget.inverted(&invertible);
    if (!invertible)
        return {};
    const QRect widened = targetRect.marginsAdded(QMargins(reach.right(), reach.bottom(), reach.left(), reach.top()) + 2);
    const int m = 1 + resampling;
    return inv.mapRect(QRectF(widened)).toAlignedRect().adjusted(-m, -m, m, m) & layer.canvas.rect();
}

} // namespace

Surface maskedLayerPixels(const Layer& layer, QRect area)
{
    if (!layer.mask)
        return area.isEmpty() ? layer.canvas : Surface::fromImage(layer.canvas.image().copy(area));
    area = area.isEmpty() ? layer.canvas.rect() : area;
    Surface out(area.width(), area.height());
    if (out.isNull())
        return out;
    const Surface& mask = *layer.mask;
    uint32_t* base = out.bits();
    const int stride = out.stride();
    parallelFor(0, area.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int ly = area.top() + y;
            const uint32_t* in = layer.canvas.row(ly) + area.left();
            uint32_t* o = base + size_t(y) * stride;
            const bool maskRow = ly < mask.height();
            const uint32_t* m = maskRow ? mask.row(ly) : nullptr;
            for (int x = 0; x < area.width(); ++x) {
                const int lx = area.left() + x;
                const uint32_t g = (m && lx < mask.width()) ? redOf(m[lx]) : 0;
                const uint32_t p = in[x];
                o[x] = g == 255 ? p : packArgb(div255(alphaOf(p) * g), div255(redOf(p) * g), div255(greenOf(p) * g), div255(blueOf(p) * g));
            }
        }
    }, 32);
    return out;
}

namespace {

// How far the layer's drawing spreads past its pixels (document pixels); nothing on the fast
// path, which draws no effects.
QMargins effectReach(const Layer& layer, bool fast)
{
    return fast ? QMargins() : layerEffectReach(layer);
}

// How often a layer is halved before its quick-effect transform draws it: until it is drawn at
// 0.75 device pixels per pixel or more. A strongly reduced layer thus keeps its detail without
// aliasing, and any part of it comes out as that part of the whole picture, since each halving
// averages blocks aligned on the layer. Not on the fast path.
int halvingsFor(const Layer& layer, const QTransform& base, bool fast)
{
    double f = std::abs(layer.fx.scale / 100.0) * scaleOf(base);
    int n = 0;
    while (!fast && f > 0 && f < 0.75 && n < 12) {
        f *= 2;
        ++n;
    }
    return n;
}

// Averages 2 x 2 blocks of `area` of `s` (all of it when empty). Past an odd last column or row
// lies the layer's transparent outside, so every halved pixel covers exactly 2 x 2 pixels.
Surface halved(const Surface& s, QRect area = {})
{
    area = area.isEmpty() ? s.rect() : area & s.rect();
    Surface out((area.width() + 1) / 2, (area.height() + 1) / 2);
    if (out.isNull())
        return out;
    uint32_t* base = out.bits();
    const int stride = out.stride();
    const int w = area.width();
    parallelFor(0, out.height(), [&](int y0, int y1) {
        const std::vector<uint32_t> clear(size_t(w), 0);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* a = s.row(area.top() + 2 * y) + area.left();
            const uint32_t* b = 2 * y + 1 < area.height() ? s.row(area.top() + 2 * y + 1) + area.left() : clear.data();
            uint32_t* o = base + size_t(y) * stride;
            for (int x = 0; x < w / 2; ++x)
                o[x] = averageOf4(a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]);
            if (w % 2)
                o[w / 2] = averageOf4(a[w - 1], 0, b[w - 1], 0);
        }
    }, 16);
    return out;
}

// `area` widened to whole blocks of 2^n layer pixels.
QRect alignedToBlocks(QRect area, int n, QRect layerRect)
{
    if (area.isEmpty())
        return {};
    const int b = 1 << n;
    const int x0 = area.left() / b * b, y0 = area.top() / b * b;
    const int x1 = (area.right() / b + 1) * b, y1 = (area.bottom() / b + 1) * b;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)) & layerRect;
}

// The layer's quick-effect scale and rotation drawn straight at device resolution into a
// surface covering only what the target can show (plus what effects spread, `reach` in device
// pixels).
std::optional<Piece> transformedPiece(EditorState& state, const Piece& source, const Layer& layer,
                                      const QTransform& base, QRect targetRect, QMargins reach, bool fast)
{
    const double k = layer.fx.scale / 100.0;
    const double w = layer.width(), h = layer.height();
    const double dw = w * k, dh = h * k;
    const double p = 1.5 * std::max(dw, dh);
    const QRectF square(layer.x + w / 2 - p / 2, layer.y + h / 2 - p / 2, p, p);
    const QRect device =
        base.mapRect(square).toAlignedRect() & targetRect.marginsAdded(QMargins(reach.right(), reach.bottom(), reach.left(), reach.top()) + 2);
    if (device.isEmpty() || !isValidSurfaceSize(device.width(), device.height()))
        return std::nullopt;
    // Layer pixels per source pixel: each halving doubles it exactly (its last pixels reach past
    // the layer's edge, transparent there).
    const double sx = 1 << source.halvings, sy = sx;
    Surface out = _getTempCanvas(state, device.width(), device.height());
    {
        Canvas2D c(out);
        c.setImageSmoothingEnabled(true);
        // Halving did the strong reduction already; what is left is bilinear.
        c.setImageSmoothingQuality(fast || source.halvings > 0 ? SmoothingQuality::Low : SmoothingQuality::High);
        c.setTransform(base * QTransform::fromTranslate(-device.left(), -device.top()));
        c.translate(layer.x + w / 2, layer.y + h / 2);
        c.rotate(layer.fx.rotate * std::numbers::pi / 180.0);
        // Only the part of the source that was prepared; it sits at its own place in the layer.
        const QRect f = source.from;
        const QPoint at = f.topLeft() + source.origin;
        c.drawImage(source.image, f.x(), f.y(), f.width(), f.height(), -dw / 2 + at.x() * sx * k, -dh / 2 + at.y() * sy * k,
                    f.width() * sx * k, f.height() * sy * k);
    }
    return Piece{out, out.rect(), QTransform::fromTranslate(device.left(), device.top()), QPoint()};
}

// Whole-pixel placement at scale 1, the case of flattening, export at 1x and the read-back
// picture: such layers go straight onto the target row by row, the mask or the clipping base's
// alpha serving as a per-pixel source alpha.
bool isWholePixelPlacement(const QTransform& base, const Layer& layer)
{
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    return base.type() <= QTransform::TxTranslate && whole(base.dx() + layer.x) && whole(base.dy() + layer.y);
}

struct DirectLayer {
    const Layer* layer;
    QPoint at;                // device position of the layer's pixel (0, 0)
    const Surface* coverage;  // the mask or the clipping base, or none
    QPoint coverageOrigin;    // where the coverage's pixel (0, 0) lies in layer pixels
    int shift;                // the coverage channel: 16 grey, 24 alpha
    uint32_t alpha;
};

QPoint devicePosition(const QTransform& base, const Layer& layer)
{
    return QPoint(int(std::lround(base.dx() + layer.x)), int(std::lround(base.dy() + layer.y)));
}

// Layer i as a direct layer, when nothing about it needs more than a row-by-row composite.
std::optional<DirectLayer> directLayer(const EditorState& state, int i, const QTransform& base, bool fast, bool targetClip)
{
    const Layer& layer = state.layers[size_t(i)];
    if (targetClip || !isWholePixelPlacement(base, layer))
        return std::nullopt;
    const uint32_t alpha = uint32_t(std::lround(std::clamp(layer.opacity, 0.0, 1.0) * 255));
    if (layer.clippedTo && i != int(state.layers.size()) - 1) {
        const Layer& below = state.layers[size_t(i) + 1];
        if (!isWholePixelPlacement(QTransform(), below))
            return std::nullopt;
        return DirectLayer{&layer, devicePosition(base, layer), &below.canvas,
                           QPoint(int(below.x - layer.x), int(below.y - layer.y)), 24, alpha};
    }
    if (layer.fx.isTransformed() || layer.fx.hasTone() || !effectReach(layer, fast).isNull() || _drawsWithStyles(layer))
        return std::nullopt;
    if (layer.mask)
        return DirectLayer{&layer, devicePosition(base, layer), &*layer.mask, QPoint(0, 0), 16, alpha};
    return DirectLayer{&layer, devicePosition(base, layer), nullptr, QPoint(), 0, alpha};
}

// Composites a run of direct layers (bottom first) band by band: each band of the target stays
// in cache while every layer of the run goes over it, so the target is read and written once
// instead of once per layer.
void drawDirectRun(Surface& t, const std::vector<DirectLayer>& run)
{
    if (run.empty() || t.isNull())
        return;
    QRect covered;
    for (const DirectLayer& d : run)
        covered |= QRect(d.at, d.layer->canvas.size());
    covered &= t.rect();
    if (covered.isEmpty())
        return;
    uint32_t* dst = t.bits(covered);
    const int stride = t.stride();
    // Bands of about a megabyte, and at least one per thread on small targets (a tile of the
    // cached picture).
    const int bandRows = std::max(4, std::min(262144 / std::max(1, covered.width()),
                                              (covered.height() + parallelism() - 1) / parallelism()));
    const int bands = (covered.height() + bandRows - 1) / bandRows;
    parallelFor(0, bands, [&](int b0, int b1) {
        std::vector<uint8_t> cov(size_t(covered.width()));
        for (int band = b0; band < b1; ++band) {
            const int y0 = covered.top() + band * bandRows;
            const int y1 = std::min(covered.bottom() + 1, y0 + bandRows);
            for (const DirectLayer& d : run) {
                const QRect r = QRect(d.at, d.layer->canvas.size()) & QRect(covered.left(), y0, covered.width(), y1 - y0);
                if (r.isEmpty())
                    continue;
                const int n = r.width();
                // The columns where the coverage surface exists; it counts as 0 elsewhere.
                int c0 = 0, c1 = 0;
                if (d.coverage) {
                    const int left = d.at.x() + d.coverageOrigin.x();
                    c0 = std::clamp(left - r.left(), 0, n);
                    c1 = std::clamp(left + d.coverage->width() - r.left(), c0, n);
                }
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const int v = y - d.at.y();
                    const uint8_t* sourceAlpha = nullptr;
                    if (d.coverage) {
                        const int cy = v - d.coverageOrigin.y();
                        // Blend modes leave the backdrop alone where the layer is fully hidden.
                        if (cy < 0 || cy >= d.coverage->height() || c0 == c1)
                            continue;
                        const uint32_t* crow = d.coverage->row(cy) + (r.left() - d.at.x() - d.coverageOrigin.x());
                        std::fill(cov.begin(), cov.begin() + c0, uint8_t(0));
                        for (int x = c0; x < c1; ++x)
                            cov[size_t(x)] = uint8_t(crow[x] >> d.shift);
                        std::fill(cov.begin() + c1, cov.begin() + n, uint8_t(0));
                        sourceAlpha = cov.data();
                    }
                    compositeRow(dst + size_t(y) * stride + r.left(), d.layer->canvas.row(v) + (r.left() - d.at.x()), n,
                                 d.layer->blendMode, d.alpha, nullptr, sourceAlpha);
                }
            }
        }
    }, 1);
}

} // namespace

Surface _soleLayerPicture(const EditorState& state)
{
    int only = -1;
    for (int i = 0; i < int(state.layers.size()); ++i) {
        const Layer& l = state.layers[size_t(i)];
        if (!l.visible || l.isGroup || l.id == state._textBeingEdited)
            continue;
        if (only >= 0 || l.isAdjustment)
            return {};
        only = i;
    }
    if (only < 0)
        return {};
    const Layer& layer = state.layers[size_t(only)];
    if (layer.clippedTo && only != int(state.layers.size()) - 1)
        return {};
    const auto direct = directLayer(state, only, QTransform(), false, false);
    if (!direct || direct->coverage || direct->alpha != 255 || layer.blendMode != CompositeOp::SourceOver ||
        direct->at != QPoint(0, 0) || layer.canvas.size() != QSize(state.docW, state.docH))
        return {};
    return layer.canvas;
}

namespace {

void drawClippedLayer(Canvas2D& target, const QTransform& base, const Layer& layer, const Layer& below)
{
    // The layer's raw pixels, only those the target shows, kept where the layer below has alpha,
    // scaled by that alpha.
    const QTransform layerToTarget = QTransform::fromTranslate(layer.x, layer.y) * base;
    const QRect area = neededSource(layer, layerToTarget, target.surface().rect(), QMargins());
    if (area.isEmpty())
        return;
    Surface clipped = Surface::fromImage(layer.canvas.image().copy(area));
    {
        Canvas2D c(clipped);
        c.setGlobalCompositeOperation(CompositeOp::DestinationIn);
        c.drawImage(below.canvas, below.x - layer.x - area.x(), below.y - layer.y - area.y());
    }
    target.setTransform(QTransform::fromTranslate(area.x(), area.y()) * layerToTarget);
    target.setGlobalAlpha(layer.opacity);
    target.setGlobalCompositeOperation(layer.blendMode);
    target.drawImage(clipped, 0, 0);
}

// Halved layer pixels kept for the next redraw, by the content they came from: a reduced picture
// redrawn after a change of one layer (a filter's preview) halves that layer alone. Shared by
// every thread that draws, within a small budget.
class HalvedSources {
public:
    struct Key {
        Surface::ContentKey canvas, mask;
        int x, y, w, h, n;
        auto operator<=>(const Key&) const = default;
    };
    Surface find(const Key& key)
    {
        std::lock_guard lock(m_mutex);
        for (Entry& e : m_entries)
            if (e.key == key) {
                e.lastUse = ++m_clock;
                return e.pixels;
            }
        return {};
    }
    void keep(const Key& key, const Surface& pixels)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({key, pixels, ++m_clock});
        size_t bytes = 0;
        for (const Entry& e : m_entries)
            bytes += e.pixels.byteCount();
        while (bytes > kBudget || m_entries.size() > kEntries) {
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
            bytes -= oldest->pixels.byteCount();
            m_entries.erase(oldest);
        }
    }

private:
    static constexpr size_t kBudget = size_t(96) << 20;
    static constexpr size_t kEntries = 64;
    struct Entry {
        Key key;
        Surface pixels;
        uint64_t lastUse;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    uint64_t m_clock = 0;
};

HalvedSources& halvedSources()
{
    static HalvedSources sources;
    return sources;
}

// The layer's pixels inside `area` (layer pixels) with its mask applied, halved n times (`area`
// is then aligned to blocks of 2^n pixels).
Piece sourcePiece(const Layer& layer, QRect area, const QTransform& layerToTarget, int n = 0)
{
    if (!layer.mask && n == 0)
        return Piece{layer.canvas, area, layerToTarget, QPoint()};
    const HalvedSources::Key key{layer.canvas.contentKey(), layer.mask ? layer.mask->contentKey() : Surface::ContentKey{},
                                 area.x(), area.y(), area.width(), area.height(), n};
    Surface pixels = n > 0 ? halvedSources().find(key) : Surface();
    if (pixels.isNull()) {
        // Without a mask the first halving reads the layer itself: no copy of the area.
        pixels = layer.mask ? maskedLayerPixels(layer, area) : halved(layer.canvas, area);
        for (int i = layer.mask ? 0 : 1; i < n; ++i)
            pixels = halved(pixels);
        if (n > 0)
            halvedSources().keep(key, pixels);
    }
    const QRect from = pixels.rect();
    return Piece{std::move(pixels), from, QTransform::fromTranslate(area.left(), area.top()) * layerToTarget,
                 QPoint(area.left() >> n, area.top() >> n), n};
}

// A quick-effect rotation by whole quarter turns at 100 %: the layer's pixels (masked) turned
// exactly about the surface centre, its top-left rounded to a whole pixel as Rotate Layer does.
// Only the part that can reach `targetRect` (device pixels, widened by what effects spread,
// `reach` in device pixels; all of it when empty) is turned.
Piece quarterTurnedPiece(const Layer& layer, int turns, const QTransform& base, QRect targetRect, QMargins reach)
{
    const QSize turned = quarterTurnSize(layer.canvas.size(), turns);
    const QPointF topLeft(layer.x + std::round((layer.width() - turned.width()) / 2.0),
                          layer.y + std::round((layer.height() - turned.height()) / 2.0));
    const QTransform turnedToTarget = QTransform::fromTranslate(topLeft.x(), topLeft.y()) * base;
    bool invertible = false;
    const QTransform inv = turnedToTarget.inverted(&invertible);
    const QRect whole(QPoint(0, 0), turned);
    const QRect widened = targetRect.marginsAdded(QMargins(reach.right(), reach.bottom(), reach.left(), reach.top()) + 2);
    const QRect need = targetRect.isEmpty() ? whole
                       : invertible ? inv.mapRect(QRectF(widened)).toAlignedRect().adjusted(-1, -1, 1, 1) & whole
                                    : QRect();
    if (need.isEmpty())
        return {};
    const QRect from = quarterTurnRect(need, turned, -turns);
    const Surface pixels = layer.mask ? maskedLayerPixels(layer, from) : layer.canvas;
    const Surface image = quarterTurn(pixels, turns, layer.mask ? QRect() : from);
    return Piece{image, image.rect(), QTransform::fromTranslate(need.left(), need.top()) * turnedToTarget};
}

void drawOneLayer(EditorState& state, Canvas2D& target, const QTransform& base, const Layer& layer, bool fast)
{
    const QRect targetRect = target.surface().rect();
    const QMargins reach = deviceReach(effectReach(layer, fast), base);
    const QTransform layerToTarget = QTransform::fromTranslate(layer.x, layer.y) * base;
    // Whole quarter turns at 100 % move pixels exactly instead of resampling them.
    const auto turns = layer.fx.isTransformed() && layer.fx.scale == 100 ? quarterTurns(layer.fx.rotate) : std::nullopt;
    const bool transformed = layer.fx.isTransformed() && !turns;
    const bool styled = _drawsWithStyles(layer);

    QRect area;
    Piece piece;
    if (turns) {
        // Styles draw at document resolution, from the whole turned layer.
        piece = styled ? quarterTurnedPiece(layer, *turns, QTransform(), QRect(), QMargins())
                       : quarterTurnedPiece(layer, *turns, base, targetRect, reach);
        if (piece.image.isNull())
            return;
        if (styled) {
            target.setTransform(base);
            _drawLayerWithStyles(state, target, layer, piece.image, piece.toTarget.dx(), piece.toTarget.dy(), fast);
            return;
        }
    } else {
        // Which layer pixels matter: those that land on the target (through the quick-effect
        // scale and rotation when there are any) or spread onto it. Styles are drawn from the
        // whole layer, masked: they are made from its whole shape. A layer drawn strongly reduced
        // (a reduced picture) is halved first, on blocks aligned on the layer, so any part of it
        // comes out as that part of the whole.
        const int n = styled && !transformed ? 0 : halvingsFor(layer, styled ? QTransform() : base, fast);
        if (styled)
            area = layer.canvas.rect();
        else if (transformed)
            area = alignedToBlocks(neededSource(layer, layerToDocument(layer) * base, targetRect, reach, (2 << n) + 2), n,
                                   layer.canvas.rect());
        else
            area = alignedToBlocks(neededSource(layer, layerToTarget, targetRect, reach, n > 0 ? (2 << n) + 2 : 0), n,
                                   layer.canvas.rect());
        if (area.isEmpty())
            return;
        piece = sourcePiece(layer, area, layerToTarget, n);
        // A halved pixel covers 2^n layer pixels on each side.
        if (!transformed && n > 0)
            piece.toTarget = QTransform::fromScale(1 << n, 1 << n) * piece.toTarget;
    }

    if (styled) {
        // Styles draw at document resolution, from the transformed image at r = 1.
        Surface image = piece.image;
        double docX = layer.x, docY = layer.y;
        if (transformed) {
            const double k = layer.fx.scale / 100.0;
            const double p = 1.5 * std::max(layer.width() * k, layer.height() * k);
            docX = layer.x + layer.width() / 2.0 - p / 2;
            docY = layer.y + layer.height() / 2.0 - p / 2;
            const QRect docArea = QRectF(docX, docY, p, p).toAlignedRect();
            if (auto t = transformedPiece(state, piece, layer, QTransform(), docArea, QMargins(), fast)) {
                image = t->image;
                docX = t->toTarget.dx();
                docY = t->toTarget.dy();
            }
        } else if (layer.mask) {
            docX = layer.x + area.left();
            docY = layer.y + area.top();
        } else {
            image = layer.canvas;
        }
        target.setTransform(base);
        _drawLayerWithStyles(state, target, layer, image, docX, docY, fast);
        return;
    }

    if (transformed) {
        auto t = transformedPiece(state, piece, layer, base, targetRect, reach, fast);
        if (!t)
            return;
        piece = std::move(*t);
    }

    const auto& fx = layer.fx;
    if (!fast && fx.outlineSize > 0) {
        const Surface sil = silhouette(piece, fx.outlineColor);
        target.setGlobalAlpha(layer.opacity);
        target.setGlobalCompositeOperation(layer.blendMode);
        for (int a = 0; a < 360; a += 15) {
            const double rad = a * std::numbers::pi / 180.0;
            const QPointF off = linearPart(base, std::cos(rad) * fx.outlineSize, std::sin(rad) * fx.outlineSize);
            drawPiece(target, sil, sil.rect(), QTransform::fromTranslate(piece.from.left(), piece.from.top()) * piece.toTarget, off);
        }
    }
    if (!fast && fx.shadowOpacity > 0 && fx.shadowBlur > 0) {
        const Surface sil = silhouette(piece, fx.shadowColor);
        const QTransform toTarget = QTransform::fromTranslate(piece.from.left(), piece.from.top()) * piece.toTarget;
        // The blur is given in document pixels; the canvas scales it by its transform.
        const double blur = fx.shadowBlur * scaleOf(base) / std::max(1e-9, scaleOf(toTarget));
        target.save();
        target.setFilter("blur(" + std::to_string(blur) + "px)");
        target.setGlobalAlpha(std::clamp(fx.shadowOpacity / 100.0, 0.0, 1.0));
        target.setGlobalCompositeOperation(CompositeOp::SourceOver);
        drawPiece(target, sil, sil.rect(), toTarget, linearPart(base, fx.shadowX, fx.shadowY));
        target.restore();
    }
    target.save();
    if (fx.hasTone())
        target.setFilter(toneFilterString(fx.brightness, fx.contrast, fx.saturation));
    target.setGlobalAlpha(std::clamp(layer.opacity, 0.0, 1.0));
    target.setGlobalCompositeOperation(layer.blendMode);
    drawPiece(target, piece.image, piece.from, piece.toTarget, QPointF());
    target.restore();
    if (transformed)
        _releaseTempCanvas(state, std::move(piece.image));
}

} // namespace

std::string toneFilterString(double brightness, double contrast, double saturation)
{
    if (brightness == 0 && contrast == 0 && saturation == 0)
        return "none";
    // A contrast below -50 would make the factor negative, which no filter accepts: it stops at
    // flat grey.
    char buf[128];
    std::snprintf(buf, sizeof buf, "brightness(%.3f) contrast(%.3f) saturate(%.3f)", std::max(0.0, 1 + brightness / 100),
                  std::max(0.0, 1 + contrast / 50), std::max(0.0, 1 + saturation / 100));
    return buf;
}

bool _drawsWithStyles(const Layer& layer)
{
    return layer.styles && g_styledRenderer;
}

bool _drawLayerWithStyles(EditorState& state, Canvas2D& target, const Layer& layer, const Surface& image, double docX,
                          double docY, bool fast)
{
    if (!g_styledRenderer)
        return false;
    g_styledRenderer(state, target, layer, image, docX, docY, fast);
    return true;
}

void setStyledLayerRenderer(StyledLayerRenderer renderer)
{
    g_styledRenderer = renderer;
}

void registerAdjustment(std::string_view type, AdjustmentRenderer renderer)
{
    adjustments()[std::string(type)] = renderer;
}

void _applyAdjustment(Surface& target, const Layer& layer, QRect area)
{
    area = area.isEmpty() ? target.rect() : area & target.rect();
    const auto it = adjustments().find(layer.adjType);
    if (it != adjustments().end() && !area.isEmpty())
        it->second(target, layer.adjParams, area);
}

Surface _getTempCanvas(EditorState& state, int w, int h)
{
    if (!state._tempPool.empty()) {
        Surface s = std::move(state._tempPool.back());
        state._tempPool.pop_back();
        s.resize(w, h);
        return s;
    }
    return Surface(w, h);
}

void _releaseTempCanvas(EditorState& state, Surface surface)
{
    if (!surface.isNull() && state._tempPool.size() < 8)
        state._tempPool.push_back(std::move(surface));
}

void _drawLayers(EditorState& state, Canvas2D& target, bool fast)
{
    const QTransform base = target.getTransform();
    target.save();
    const int n = int(state.layers.size());
    std::vector<DirectLayer> run;
    for (int i = n - 1; i >= 0; --i) {
        const Layer& layer = state.layers[i];
        if (!layer.visible || layer.isGroup || layer.id == state._textBeingEdited)
            continue;
        const bool clipped = layer.clippedTo && i != n - 1;
        if (clipped && !state.layers[size_t(i) + 1].visible)
            continue;
        if (state._warpPreview && state._warpPreview->layer == layer.id) {
            drawDirectRun(target.surface(), run);
            run.clear();
            _drawWarpPreview(state, target, layer, *state._warpPreview);
            continue;
        }
        if (auto direct = directLayer(state, i, base, fast, target.hasClip())) {
            run.push_back(*direct);
            continue;
        }
        drawDirectRun(target.surface(), run);
        run.clear();
        if (clipped) {
            drawClippedLayer(target, base, layer, state.layers[size_t(i) + 1]);
            target.setGlobalAlpha(1);
            target.setGlobalCompositeOperation(CompositeOp::SourceOver);
            continue;
        }
        drawOneLayer(state, target, base, layer, fast);
        target.setGlobalAlpha(1);
        target.setGlobalCompositeOperation(CompositeOp::SourceOver);
    }
    drawDirectRun(target.surface(), run);
    target.restore();
    // Callers composite a region by drawing onto a surface of that region (a tile, the visible
    // part of the view): the target is what the adjustments go over.
    if (!fast) {
        for (const Layer& layer : state.layers)
            if (layer.visible && layer.isAdjustment)
                _applyAdjustment(target.surface(), layer, target.surface().rect());
    }
}

void composite(EditorState& state, QRect dirty)
{
    const QRect doc(0, 0, state.docW, state.docH);
    state._pendingDirty |= dirty.isEmpty() ? doc : (dirty & doc);
    if (!state._compositeQueued) {
        state._compositeQueued = true;
        state.hooks->requestFrame();
    }
}

void compositeNow(EditorState& state)
{
    state._compositeQueued = false;
    if (state._pendingDirty.isEmpty())
        state._pendingDirty = QRegion(0, 0, state.docW, state.docH);
    _doComposite(state);
}

bool _drawsFast(const EditorState& state)
{
    return state._fastPicture;
}

void _doComposite(EditorState& state)
{
    state._compositeQueued = false;
    const QRegion doc(0, 0, state.docW, state.docH);
    QRegion dirty = std::exchange(state._pendingDirty, QRegion());
    if (state._interacting && !state._fastPicture && (doc - dirty).isEmpty()) {
        state._fastPicture = true;
    } else if (!state._interacting && state._fastPicture) {
        state._fastPicture = false;
        dirty = doc;
    }
    // Any redraw ends a comparison that was only asked to show (from the menu).
    if (state._showingBefore) {
        state._showingBefore = false;
        notify(state, DocumentChange::Kind::Overlays);
    }
    if (dirty.isEmpty())
        return;
    state._mainCache.invalidate(dirty);
    notify(state, DocumentChange::Kind::Canvas, dirty.boundingRect());
}

void _gestureEnded(EditorState& state)
{
    if (state._fastPicture)
        composite(state);
}

namespace {

// The cache's budget: the whole picture and its reductions while they stay below half of the
// document's pixels; beyond that, half of them, so that a large document costs at most one and a
// half times its pixels for display.
size_t cacheBudget(const EditorState& state)
{
    size_t pixels = 0;
    for (const Layer& l : state.layers)
        pixels += l.canvas.byteCount() + (l.mask ? l.mask->byteCount() : 0);
    const size_t picture = size_t(state.docW) * size_t(state.docH) * 4;
    const size_t whole = picture + picture / 2;
    return std::max(size_t(64) << 20, std::min(whole, pixels / 2));
}

} // namespace

const TiledPicture& mainComposite(EditorState& state, QRect needed, int level)
{
    CompositeCache& cache = state._mainCache;
    const QSize doc(state.docW, state.docH);
    if (cache.docSize() != doc)
        cache.reset(doc);
    cache.setBudget(cacheBudget(state));
    const bool fast = _drawsFast(state);
    const auto render = [&state, fast](Surface& part, QRect r) {
        Canvas2D c(part);
        c.translate(-r.left(), -r.top());
        _drawLayers(state, c, fast);
    };
    // A reduced level is drawn from the layers at its own resolution: showing a large picture
    // whole reads each layer once (halved on the way) instead of drawing it all at full size.
    const auto renderReduced = [&state, fast](Surface& part, QRect r, int k) {
        Canvas2D c(part);
        c.translate(-r.left(), -r.top());
        c.scale(1.0 / (1 << k), 1.0 / (1 << k));
        _drawLayers(state, c, fast);
    };
    return cache.level(level, needed, render, renderReduced);
}

std::array<uint8_t, 4> _readMainPixel(EditorState& state, double x, double y)
{
    const int px = int(std::lround(x)), py = int(std::lround(y));
    std::array<uint8_t, 4> out{};
    unpremultiply(mainComposite(state, QRect(px, py, 1, 1)).pixel(px, py), out.data());
    return out;
}

Surface _readMainArea(EditorState& state, double x, double y, double w, double h)
{
    const int rw = int(std::lround(w)), rh = int(std::lround(h));
    Surface out(rw, rh);
    if (out.isNull())
        return out;
    const QRect area(int(std::lround(x)), int(std::lround(y)), rw, rh);
    // Band by band, so that a large area does not hold the whole picture twice.
    const int band = std::max(TiledPicture::kTile, (TiledPicture::kTile * TiledPicture::kTile * 64) / std::max(1, rw));
    for (int top = area.top(); top <= area.bottom(); top += band) {
        const QRect r = QRect(area.left(), top, rw, std::min(band, area.bottom() + 1 - top));
        mainComposite(state, r).copyTo(r, out, r.topLeft() - area.topLeft());
    }
    return out;
}

Surface _readMainReduced(EditorState& state, int minSide)
{
    minSide = std::max(minSide, 2);
    int k = 0;
    while (std::max((state.docW + (2 << k) - 1) >> (k + 1), (state.docH + (2 << k) - 1) >> (k + 1)) >= minSide)
        ++k;
    const TiledPicture& level = mainComposite(state, {}, k);
    return level.copy(level.rect());
}

bool maskOverlayShown(const EditorState& state)
{
    const Layer* l = getActiveLayer(state);
    return state.editingMask && l && l->mask && !state._interacting;
}

void _drawMaskOverlay(EditorState& state, Canvas2D& target)
{
    if (!maskOverlayShown(state))
        return;
    const Surface& mask = *getActiveLayer(state)->mask;
    Surface tint(mask.width(), mask.height());
    uint32_t* base = tint.bits();
    const int stride = tint.stride();
    parallelFor(0, mask.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* m = mask.row(y);
            uint32_t* o = base + size_t(y) * stride;
            for (int x = 0; x < mask.width(); ++x) {
                const uint32_t a = uint32_t(std::lround((1.0 - redOf(m[x]) / 255.0) * 100));
                o[x] = premultiply(255, 0, 0, uint8_t(a));
            }
        }
    }, 32);
    target.save();
    target.setGlobalAlpha(1);
    target.setGlobalCompositeOperation(CompositeOp::SourceOver);
    target.drawImage(tint, 0, 0);
    target.restore();
}

} // namespace tc
