/*
 * Performs single dabs of the retouching brushes on a layer's pixels: clone, heal, dodge and burn,
 * blur, and smudge. Each dab maps its document centre and size into layer pixels through
 * DabGeometry, is limited to the selection through Confinement, and returns the changed area in
 * document pixels padded by one, or an empty rect when nothing changed. Heal, dodge and burn, and
 * blur go through changeDisc, which supplies the block, the linear falloff and the write-back.
 * Clone and smudge work on canvas rows directly. Clone and heal read their source from the cached
 * document composite at the clone offset, brought up to date only over the area they read.
 */
#include "tools/retouch_dabs.h"

#include "core/canvas2d.h"
#include "core/composite_cache.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/layer.h"
#include "imaging/blur_filters.h"
#include "tools/brush_engine.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tc {
namespace {

uint8_t toByte(double v)
{
    return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

// Snapping guards against a transformed whole coordinate landing a hair below itself.
int pixelOf(double v)
{
    // For example, 9.9999999 becomes 10, not 9.
    return int(std::floor(v + 1e-7));
}

// The block a dab works in, in layer pixels: the square of ceil(size) from floor(c - r) on each
// axis, cut to the surface. (Clamping the corner to 0 before cutting would pull a block from far
// off the layer onto its top-left corner, where a smudge would then draw it.)
struct DabGeometry {
    QTransform toDoc;
    QPointF centre; // layer pixels
    double size = 0, r = 0; // layer pixels
    QRect block;

    DabGeometry(const Layer& layer, double x, double y, double docSize)
        : toDoc(layerToDocument(layer)), centre(documentToLayer(layer, QPointF(x, y)))
    {
        // A document size of 30 on a layer at 150% is 20 layer pixels with r = 10. A centre of
        // (25.3, 40.7) then gives the block (15, 30, 20×20) before cutting.
        size = docSize / std::max(1e-6, layerScale(layer));
        r = size / 2;
        const int side = int(std::ceil(size));
        // The clamp keeps the int conversion in range for far-off centres, such as the (-1e9,
        // -1e9) returned for a non-invertible mapping. That block then cuts to empty.
        const double left = std::clamp(std::floor(centre.x() - r), -1e7, 1e7), top = std::clamp(std::floor(centre.y() - r), -1e7, 1e7);
        block = QRect(int(left), int(top), side, side) & layer.canvas.rect();
    }

    // The distance is measured from the pixel's whole-number corner, not its centre.
    double distance(int u, int v) const { return std::hypot(u - centre.x(), v - centre.y()); }
    QRect docArea(QRect area) const { return toDoc.mapRect(QRectF(area)).toAlignedRect().adjusted(-1, -1, 1, 1); }
};

// The selection's coverage at layer pixels, sampled where each pixel's centre falls in the
// document; 255 everywhere without a selection.
class Confinement {
public:
    Confinement(const EditorState& state, const QTransform& toDoc, QRect layerArea) : m_toDoc(toDoc)
    {
        if (!state.selection)
            return;
        // Coverage is computed only over the layer area's document footprint, cut to the document.
        m_docArea = toDoc.mapRect(QRectF(layerArea)).toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(0, 0, state.docW, state.docH);
        m_coverage = selectionCoverage(*state.selection, m_docArea);
        m_active = true;
    }

    int at(int u, int v) const
    {
        if (!m_active)
            return 255;
        const QPointF p = m_toDoc.map(QPointF(u + 0.5, v + 0.5));
        const int x = int(std::floor(p.x())) - m_docArea.left(), y = int(std::floor(p.y())) - m_docArea.top();
        // A pixel whose centre falls outside the computed coverage counts as unselected (0).
        if (m_coverage.isNull() || x < 0 || y < 0 || x >= m_coverage.width() || y >= m_coverage.height())
            return 0;
        return m_coverage.constScanLine(y)[x];
    }

private:
    QTransform m_toDoc;
    QRect m_docArea;
    QImage m_coverage;
    bool m_active = false;
};

bool usable(const Layer& layer)
{
    return !layer.isGroup && !layer.canvas.isNull();
}

// Composite pixels for the dab's sources: the cached document picture, brought up to date only
// inside `docArea`.
const TiledPicture& compositeFor(EditorState& state, QRect docArea)
{
    // The area is cut to the document before the cache is refreshed.
    return mainComposite(state, docArea & QRect(0, 0, state.docW, state.docH));
}

// The frame of the disc dabs: reads the dab's block (unpremultiplied), lets `prepare(geometry,
// block)` make the per-pixel change, runs it on each pixel within the radius with its weight
// (1 - d / r, times the selection's coverage) and writes the block back when a pixel changed.
// The change returns false for a pixel it leaves alone.
template <class Prepare>
QRect changeDisc(EditorState& state, Layer& layer, double x, double y, double size, Prepare&& prepare)
{
    if (!usable(layer) || size <= 0)
        return {};
    const DabGeometry g(layer, x, y, size);
    if (g.block.isEmpty() || g.r <= 0)
        return {};
    const Confinement confine(state, g.toDoc, g.block);
    PixelBlock block = layer.canvas.readPixels(g.block.x(), g.block.y(), g.block.width(), g.block.height());
    auto change = prepare(g, block);
    bool changed = false;
    for (int j = 0; j < block.height; ++j) {
        for (int i = 0; i < block.width; ++i) {
            const int u = g.block.left() + i, v = g.block.top() + j;
            const double d = g.distance(u, v);
            if (d > g.r)
                continue;
            // Weight is a linear falloff times the coverage. With r = 10 and d = 5 it is 0.5 when
            // fully selected and about 0.25 at coverage 128.
            const double weight = (1 - d / g.r) * confine.at(u, v) / 255.0;
            // Weight 0 skips the change. The block is written only if at least one change returns
            // true.
            if (weight > 0 && change(block.at(i, j), i, j, weight))
                changed = true;
        }
    }
    if (!changed)
        return {};
    layer.canvas.writePixels(block, g.block.x(), g.block.y());
    // The whole block's document area is reported, not just the pixels that changed.
    return g.docArea(g.block);
}

} // namespace

QPointF documentToLayer(const Layer& layer, QPointF doc)
{
    bool invertible = false;
    const QTransform toLayer = layerToDocument(layer).inverted(&invertible);
    // A non-invertible mapping sends the point far off every layer, so the dab finds no block.
    return invertible ? toLayer.map(doc) : QPointF(-1e9, -1e9);
}

double layerScale(const Layer& layer)
{
    return layer.fx.scale / 100.0;
}

bool samePixels(const Surface& a, const Surface& b)
{
    if (a.sharesPixelsWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

QRect clonePaint(EditorState& state, Layer& layer, double x, double y, double size, double opacity)
{
    if (!usable(layer) || !state.cloneOffset || size <= 0)
        return {};
    const DabGeometry g(layer, x, y, size);
    // The disc's reach in layer pixels, whole pixels around it.
    const QRect area = QRectF(g.centre.x() - g.r - 1, g.centre.y() - g.r - 1, g.size + 2, g.size + 2).toAlignedRect() &
                       layer.canvas.rect();
    if (area.isEmpty())
        return {};
    const QPointF offset = *state.cloneOffset;
    const QRect docArea = g.docArea(area);
    // Only the source area is refreshed: the destination's document area, moved by the offset and
    // padded by one.
    const TiledPicture& picture = compositeFor(state, docArea.translated(pixelOf(offset.x()), pixelOf(offset.y())).adjusted(-1, -1, 1, 1));
    const Confinement confine(state, g.toDoc, area);
    const double rDoc = size / 2;
    const double a = std::clamp(opacity, 0.0, 1.0);
    uint32_t* bits = layer.canvas.bits(area);
    const int stride = layer.canvas.stride();
    bool changed = false;
    for (int v = area.top(); v <= area.bottom(); ++v) {
        uint32_t* row = bits + size_t(v) * stride;
        for (int u = area.left(); u <= area.right(); ++u) {
            const QPointF p = g.toDoc.map(QPointF(u + 0.5, v + 0.5));
            // Inclusion is tested in document space at the pixel's centre, against the document
            // radius.
            if (std::hypot(p.x() - x, p.y() - y) > rDoc)
                continue;
            const int sx = pixelOf(p.x() + offset.x()), sy = pixelOf(p.y() + offset.y());
            if (sx < 0 || sy < 0 || sx >= state.docW || sy >= state.docH)
                continue; // nothing to copy from: the pixel stays
            // k runs from 0 to 255. Opacity 0.5 at full coverage gives lround(127.5) = 128.
            const uint32_t k = uint32_t(std::lround(a * confine.at(u, v)));
            if (k == 0)
                continue;
            const uint32_t src = picture.pixel(sx, sy), dst = row[u];
            const uint32_t sa = div255(alphaOf(src) * k);
            // Source-over with the source scaled by k. An opaque source at k = 128 over an opaque
            // destination gives alpha 128 + div255(255 × 127) = 255.
            const auto over = [&](uint32_t s, uint32_t d) { return div255(s * k) + div255(d * (255 - sa)); };
            row[u] = packArgb(over(alphaOf(src), alphaOf(dst)), over(redOf(src), redOf(dst)), over(greenOf(src), greenOf(dst)),
                              over(blueOf(src), blueOf(dst)));
            changed = true;
        }
    }
    return changed ? docArea : QRect();
}

QRect healPaint(EditorState& state, Layer& layer, double x, double y, double size)
{
    if (!state.cloneOffset)
        return {};
    const QPointF offset = *state.cloneOffset;
    return changeDisc(state, layer, x, y, size, [&](const DabGeometry& g, const PixelBlock&) {
        const QRect docArea = g.docArea(g.block);
        const TiledPicture& picture =
            compositeFor(state, docArea.translated(pixelOf(offset.x()), pixelOf(offset.y())).adjusted(-1, -1, 1, 1));
        return [&](uint8_t* px, int i, int j, double weight) {
            // The destination pixel's own document point, moved by the offset.
            const QPointF p = g.toDoc.map(QPointF(g.block.left() + i, g.block.top() + j));
            const int sx = pixelOf(p.x() + offset.x()), sy = pixelOf(p.y() + offset.y());
            if (sx < 0 || sy < 0 || sx >= state.docW || sy >= state.docH)
                return false;
            // At most 70% of the source, even at the centre. With weight 0.5, a channel of 100
            // moving toward 200 becomes 135.
            const double blend = 0.7 * weight;
            uint8_t src[4];
            // The composite pixel is unpremultiplied to match the block. Only colour is blended,
            // so the layer's alpha stays.
            unpremultiply(picture.pixel(sx, sy), src);
            for (int c = 0; c < 3; ++c)
                px[c] = toByte(px[c] * (1 - blend) + src[c] * blend);
            return true;
        };
    });
}

QRect dodgeBurn(EditorState& state, Layer& layer, double x, double y, double size, double strength, ToneMode mode)
{
    const double f0 = std::clamp(strength, 0.0, 100.0) / 100.0;
    const double sign = mode == ToneMode::Dodge ? 1 : -1;
    return changeDisc(state, layer, x, y, size, [&](const DabGeometry&, const PixelBlock&) {
        return [&](uint8_t* px, int, int, double weight) {
            // The change is proportional to the channel. At strength 50 and weight 1, a channel of
            // 100 dodges to 150 or burns to 50, and 0 stays 0 under dodge.
            for (int c = 0; c < 3; ++c)
                px[c] = toByte(px[c] + sign * px[c] * f0 * weight);
            return true;
        };
    });
}

QRect blurBrushPaint(EditorState& state, Layer& layer, double x, double y, double size, double strength)
{
    // Declared outside the lambdas, because the per-pixel change reads it after prepare has
    // returned.
    PixelBlock blurred;
    return changeDisc(state, layer, x, y, size, [&](const DabGeometry&, const PixelBlock& block) {
        blurred = block;
        // The radius is strength / 5, rounded, with a minimum of 1. Strength 12 gives 2.
        stackBlur(blurred, std::max(1, int(std::lround(strength / 5))));
        return [&](uint8_t* px, int i, int j, double weight) {
            const uint8_t* b = blurred.at(i, j);
            // All four channels blend, so alpha is blurred too.
            for (int c = 0; c < 4; ++c)
                px[c] = toByte(px[c] * (1 - weight) + b[c] * weight);
            return true;
        };
    });
}

QRect smudgePaint(EditorState& state, Layer& layer, QPointF from, QPointF to, double size)
{
    if (!usable(layer) || size <= 0)
        return {};
    const DabGeometry g(layer, from.x(), from.y(), size);
    if (g.block.isEmpty())
        return {};
    const QPointF next = documentToLayer(layer, to);
    // The move is taken in whole layer pixels, rounded down.
    const int dx = int(std::floor(next.x() - g.centre.x())), dy = int(std::floor(next.y() - g.centre.y()));
    const QRect target = g.block.translated(dx, dy) & layer.canvas.rect();
    if (target.isEmpty())
        return {};
    Surface piece(g.block.width(), g.block.height());
    {
        Canvas2D c(piece);
        // The piece is a copy of the block at the start point, taken before the canvas changes.
        c.drawImage(layer.canvas, -g.block.left(), -g.block.top());
    }
    const Surface before = layer.canvas; // shares pixels: the copy happens at the first write
    {
        Canvas2D c(layer.canvas);
        c.setGlobalAlpha(0.5);
        // The piece is laid half-transparent over the block moved by (dx, dy).
        c.drawImage(piece, g.block.left() + dx, g.block.top() + dy);
    }
    if (state.selection) {
        // Outside the selection the smudge is taken back by the coverage.
        const Confinement confine(state, g.toDoc, target);
        uint32_t* bits = layer.canvas.bits(target);
        const int stride = layer.canvas.stride();
        for (int v = target.top(); v <= target.bottom(); ++v) {
            const uint32_t* old = before.row(v);
            uint32_t* row = bits + size_t(v) * stride;
            for (int u = target.left(); u <= target.right(); ++u) {
                const uint32_t k = uint32_t(confine.at(u, v));
                if (k == 255)
                    continue;
                // Coverage 255 keeps the smudged pixel, 0 restores the pixel from before the dab,
                // and values between them mix the two.
                const auto mix = [&](uint32_t a, uint32_t b) { return div255(a * (255 - k) + b * k); };
                const uint32_t o = old[u], n = row[u];
                row[u] = packArgb(mix(alphaOf(o), alphaOf(n)), mix(redOf(o), redOf(n)), mix(greenOf(o), greenOf(n)),
                                  mix(blueOf(o), blueOf(n)));
            }
        }
    }
    // Only the target is reported, because the block at the start point is not written.
    return g.docArea(target);
}

} // namespace tc
