/*
 * Paints brush, eraser and pencil strokes onto a layer's canvas or mask. drawBrush draws each
 * segment into a document-sized stroke buffer, either as spaced soft dabs or as stamped pixel
 * squares. _mergeStrokePreview then rebuilds the touched layer pixels from the kept originals plus
 * the whole buffer, so stroke opacity is applied once, not once per dab. beginStroke picks the
 * target and colour, may insert a paint layer, and draws the first dab; continueStroke adds
 * segments. endStroke pushes history if pixels changed, or removes the paint layer it created. The
 * file also holds the pencil's option switches and a pixel-grid overlay.
 */
#include "tools/brush_engine.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/effect_reach.h"
#include "core/history.h"
#include "core/parallel.h"
#include "core/selection_record.h"
#include "core/simd.h"
#include "tools/tool_options.h"
#include "tools/viewport.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace tc {
namespace {

// Fresh pages from the system are already zero: a document-sized transparent surface costs
// nothing until it is painted, and then only where it is painted.
Surface zeroedSurface(int w, int h)
{
    // Zeroed pixels are transparent in premultiplied ARGB. The QImage frees the block through the
    // cleanup function once the image is released.
    if (!isValidSurfaceSize(w, h))
        return {};
    void* pixels = std::calloc(size_t(w) * size_t(h), 4);
    if (!pixels)
        return {};
    const QImage image(static_cast<uchar*>(pixels), w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied,
                       [](void* p) { std::free(p); }, pixels);
    return Surface::fromImage(image);
}

// Rows per part when spreading `width`-pixel rows over the thread pool: a dab-sized area is not
// worth waking the workers for.
int rowGrain(int width)
{
    // About 2^17 pixels per part: width 1000 gives 131 rows, and width 10000 gives the minimum of
    // 16.
    return std::max(16, (1 << 17) / std::max(1, width));
}

// ---- smooth mode ----

// A soft dab: the canvas's radial gradient from the colour at `alpha` at radius `inner` to
// transparent at `r`, interpolated premultiplied, drawn source-over (or removing when erasing).
// Drawn directly because the general path filler hands small gradient fills to worker threads,
// which costs more than the dab.
QRect softDab(Surface& surface, double cx, double cy, double r, double inner, double alpha, const Rgba& colour, bool erase)
{
    const QRect area = QRectF(cx - r, cy - r, 2 * r, 2 * r).toAlignedRect() & surface.rect();
    if (area.isEmpty() || alpha <= 0)
        return {};
    uint32_t* base = surface.bits(area);
    const int stride = surface.stride();
    // Four pixels at a time in single precision; the tail takes the same formulas one by one.
    const float fr = float(r), fcx = float(cx), ramp = float(1.0 / std::max(1e-9, r - inner));
    const float a255 = float(255.0 * std::clamp(alpha, 0.0, 1.0));
    const float kr = colour.r / 255.f, kg = colour.g / 255.f, kb = colour.b / 255.f;
    const __m128 vr = _mm_set1_ps(fr), vramp = _mm_set1_ps(ramp), va255 = _mm_set1_ps(a255);
    const __m128 vkr = _mm_set1_ps(kr), vkg = _mm_set1_ps(kg), vkb = _mm_set1_ps(kb);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f), half = _mm_set1_ps(0.5f);
    const __m128 lanes = _mm_setr_ps(0.f, 1.f, 2.f, 3.f);
    const CompositeOp op = erase ? CompositeOp::DestinationOut : CompositeOp::SourceOver;
    // Sized for the longest row of the area plus room for a whole four-pixel store.
    std::vector<uint32_t> src(size_t(area.width()) + 4);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const double dy = y + 0.5 - cy;
        // Rows the circle does not reach are skipped; `reach` is half the chord at this row, and
        // only those pixel centres are computed.
        const double span = r * r - dy * dy;
        if (span <= 0)
            continue;
        const double reach = std::sqrt(span);
        const int x0 = std::max(area.left(), int(std::floor(cx - reach - 0.5)));
        const int x1 = std::min(area.right(), int(std::ceil(cx + reach - 0.5)));
        if (x1 < x0)
            continue;
        const int n = x1 - x0 + 1;
        const float dy2 = float(dy * dy);
        const __m128 vdy2 = _mm_set1_ps(dy2);
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128 dx = _mm_add_ps(_mm_set1_ps(float(x0 + i) + 0.5f - fcx), lanes);
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), vdy2));
            // 1 inside `inner`, falling linearly to 0 at `r`.
            const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(vr, d), vramp), zero), one);
            // Alpha is rounded first, and the colour is scaled by that rounded alpha, so no
            // channel can exceed the alpha.
            const __m128i a = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(t, va255), half));
            const __m128 af = _mm_cvtepi32_ps(a);
            const __m128i cr = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(af, vkr), half));
            const __m128i cg = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(af, vkg), half));
            const __m128i cb = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(af, vkb), half));
            const __m128i px = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(a, 24), _mm_slli_epi32(cr, 16)),
                                            _mm_or_si128(_mm_slli_epi32(cg, 8), cb));
            simd::store(src.data() + i, px);
        }
        for (; i < n; ++i) {
            const float dx = float(x0 + i) + 0.5f - fcx;
            const float t = std::min(std::max((fr - std::sqrt(dx * dx + dy2)) * ramp, 0.f), 1.f);
            const int a = int(t * a255 + 0.5f);
            const float af = float(a);
            src[size_t(i)] = packArgb(uint32_t(a), uint32_t(int(af * kr + 0.5f)), uint32_t(int(af * kg + 0.5f)),
                                      uint32_t(int(af * kb + 0.5f)));
        }
        // The dab row is blended with full weight; the dab's strength is already in its alpha.
        compositeRow(base + size_t(y) * stride + x0, src.data(), n, op, 255);
    }
    return area;
}

QRegion drawSmooth(Surface& surface, double x0, double y0, double x1, double y1, const BrushDab& dab, double& nextDab)
{
    // Pressure scales the size from 30 % to 100 % and the opacity in proportion. Size 20 at
    // pressure 0.5 gives 13.
    const double p = std::clamp(dab.pressure, 0.0, 1.0);
    const double size = dab.size * (0.3 + 0.7 * p);
    const double opacity = std::clamp(dab.opacity * p, 0.0, 1.0);
    const double r = size / 2;
    if (r <= 0 || opacity <= 0)
        return {};
    // Hardness of 0.5 and above draws a dot, or a round-capped line, with the canvas. A move under
    // half a pixel on both axes counts as a dot.
    if (dab.hardness >= 0.5) {
        Canvas2D c(surface);
        if (dab.erase)
            c.setGlobalCompositeOperation(CompositeOp::DestinationOut);
        c.setGlobalAlpha(opacity);
        if (std::abs(x1 - x0) < 0.5 && std::abs(y1 - y0) < 0.5) {
            c.setFillStyle(dab.colour);
            c.beginPath();
            c.arc(x0, y0, r, 0, 2 * std::numbers::pi);
            c.fill();
        } else {
            c.setStrokeStyle(dab.colour);
            c.setLineWidth(size);
            c.setLineCap(LineCap::Round);
            c.setLineJoin(LineJoin::Round);
            c.beginPath();
            c.moveTo(x0, y0);
            c.lineTo(x1, y1);
            c.stroke();
        }
    } else {
        // Overlapping dabs 8 % of the size apart along the whole stroke, each fainter by how much
        // they overlap. The distance to the next dab carries over from segment to segment, so
        // the dabs lie evenly whatever the pointer's pace: no dab doubles up at an event point.
        const double spacing = std::max(1.0, size * 0.08);
        // Fainter dabs for closer spacing: size 50 gives spacing 4 and an alpha factor of 4/15.
        const double alpha = opacity * std::min(1.0, spacing / (size * 0.3));
        // The full-strength core grows with hardness.
        const double inner = r * std::clamp(dab.hardness, 0.0, 1.0);
        const double length = std::hypot(x1 - x0, y1 - y0);
        double at = std::clamp(nextDab, 0.0, spacing); // a smaller size since: no wider gap
        for (; at <= length; at += spacing) {
            // A zero-length segment puts its one dab at the start.
            const double t = length > 0 ? at / length : 0;
            softDab(surface, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, inner, alpha, dab.colour, dab.erase);
        }
        // Carries the leftover distance to the next segment. With length 10 and spacing 4, dabs
        // fall at 0, 4 and 8, and nextDab becomes 2.
        nextDab = at - length;
    }
    // The segment's bounds grown by the radius plus two pixels, clipped to the surface.
    const QRectF reach = QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)))
                             .adjusted(-r - 2, -r - 2, r + 2, r + 2);
    return QRegion(reach.toAlignedRect() & surface.rect());
}

// ---- pixel mode ----

// The squares of one stamp: the primary one and its mirror copies.
class Stamper {
public:
    // The size is at least 1. Erasing writes transparent pixels; otherwise the colour is stored
    // premultiplied.
    Stamper(Surface& surface, const BrushDab& dab)
        : m_surface(surface), m_size(std::max(1, int(std::lround(dab.size)))), m_symmetry(dab.symmetry),
          m_colour(dab.erase ? 0 : dab.colour.premultiplied())
    {
    }

    int size() const { return m_size; }

    // The pixel under a pointer position: the square of an odd size is centred on the pixel the
    // position lies in, the one of an even size on the pixel corner nearest to it.
    int pixelOf(double v) const
    {
        // Clamping keeps the int conversion in range.
        v = std::clamp(v, -1e7, 1e7);
        // For size 2, v 3.6 rounds to 4, and the square covers pixels 3 and 4.
        return int(m_size % 2 ? std::floor(v) : std::round(v));
    }

    void stamp(QPoint p) { fill(p, m_colour); }
    void unstamp(QPoint p) { fill(p, 0); }

    // Bounding boxes of every copy of the squares stamped so far.
    QRegion touched() const
    {
        QRegion r;
        for (const QRect& b : m_bounds)
            r |= b & m_surface.rect();
        return r;
    }

private:
    void fill(QPoint p, uint32_t value)
    {
        const int half = m_size / 2;
        const QRect square(p.x() - half, p.y() - half, m_size, m_size);
        const int w = m_surface.width(), h = m_surface.height();
        // Mirrored squares are the squares' reflections, so even sizes mirror exactly too.
        const QRect flipY(square.x(), h - square.y() - m_size, m_size, m_size);
        const QRect flipX(w - square.x() - m_size, square.y(), m_size, m_size);
        const QRect flipXY(flipX.x(), flipY.y(), m_size, m_size);
        fillRect(square, value, 0);
        if (m_symmetry == Symmetry::H || m_symmetry == Symmetry::Both)
            fillRect(flipY, value, 1);
        if (m_symmetry == Symmetry::V || m_symmetry == Symmetry::Both)
            fillRect(flipX, value, 2);
        if (m_symmetry == Symmetry::Both)
            fillRect(flipXY, value, 3);
    }

    void fillRect(const QRect& square, uint32_t value, int copy)
    {
        // Bounds are kept unclipped per copy; touched() clips them.
        m_bounds[copy] |= square;
        const QRect r = square & m_surface.rect();
        if (r.isEmpty())
            return;
        uint32_t* base = m_surface.bits(r);
        const int stride = m_surface.stride();
        // Pixels are replaced, not blended, so re-stamping gives the same result.
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(base + size_t(y) * stride + r.left(), r.width(), value);
    }

    Surface& m_surface;
    int m_size;
    Symmetry m_symmetry;
    uint32_t m_colour;
    std::array<QRect, 4> m_bounds;
};

bool oneAxisStep(QPoint a, QPoint b)
{
    const int dx = std::abs(a.x() - b.x()), dy = std::abs(a.y() - b.y());
    return (dx == 1 && dy == 0) || (dx == 0 && dy == 1);
}

bool diagonalStep(QPoint a, QPoint b)
{
    return std::abs(a.x() - b.x()) == 1 && std::abs(a.y() - b.y()) == 1;
}

// Walks whole pixels from start to end with Bresenham's line steps, at most 8192 points per
// segment. `trail` persists across segments.
QRegion drawPixels(Surface& surface, double x0, double y0, double x1, double y1, const BrushDab& dab,
                   std::vector<QPoint>& trail)
{
    constexpr int kMaxPoints = 8192;
    Stamper stamper(surface, dab);
    int x = stamper.pixelOf(x0), y = stamper.pixelOf(y0);
    const int xEnd = stamper.pixelOf(x1), yEnd = stamper.pixelOf(y1);
    const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
    const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
    int err = dx + dy;
    for (int n = 0; n < kMaxPoints; ++n) {
        const QPoint c(x, y);
        // Segments share end points, so a point equal to the last one is not stamped again.
        if (trail.empty() || trail.back() != c) {
            if (dab.pixelPerfect && trail.size() >= 2) {
                const QPoint a = trail[trail.size() - 2], b = trail.back();
                // An L-shaped corner whose ends touch diagonally loses its middle point: (0,0),
                // (1,0), (1,1) drops (1,0).
                if (oneAxisStep(a, b) && oneAxisStep(b, c) && diagonalStep(a, c)) {
                    stamper.unstamp(b);
                    trail.pop_back();
                    // Squares larger than a pixel overlap their neighbours: put back what the
                    // corner's removal took from them.
                    const int reach = stamper.size();
                    // Looks back at most 2 x size trail points and re-stamps those within a
                    // square's reach of the removed point.
                    const size_t from = trail.size() > size_t(2 * reach) ? trail.size() - size_t(2 * reach) : 0;
                    for (size_t i = from; i < trail.size(); ++i)
                        if (std::abs(trail[i].x() - b.x()) < reach && std::abs(trail[i].y() - b.y()) < reach)
                            stamper.stamp(trail[i]);
                }
            }
            trail.push_back(c);
            stamper.stamp(c);
        }
        // Standard error stepping: x moves when 2·err ≥ dy, y when 2·err ≤ dx, and both for a
        // diagonal.
        if (x == xEnd && y == yEnd)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return stamper.touched();
}

// ---- merging ----

Surface* strokeTarget(Layer& layer, const BrushStroke& stroke)
{
    // Null when painting on a mask the layer no longer has, or when the target's size no longer
    // matches the backup taken at the stroke's start.
    Surface* t = stroke.onMask ? (layer.mask ? &*layer.mask : nullptr) : &layer.canvas;
    return t && !t->isNull() && t->size() == stroke.backup.size() ? t : nullptr;
}

// The target's pixels of `area`, rebuilt from here on: the originals are kept first, then the
// target is opened for writing (in place while only history shares it).
uint32_t* openForRebuild(const EditorState& state, Surface& target, BrushStroke& stroke, QRect area)
{
    // The originals are kept before the target is opened, so the backup records the target's
    // current pixels.
    stroke.backup.keep(target, area);
    return writableLayerPixels(state, target, area);
}

// Coverage rows of the selection over `docRect`, or null rows when nothing confines the paint.
struct Confinement {
    QImage coverage;
    // Without a selection the coverage stays null and nothing is confined. A coverage of the wrong
    // size is replaced by an all-zero one, which lets nothing through.
    Confinement(const EditorState& state, QRect docRect)
    {
        if (state.selection) {
            coverage = selectionCoverage(*state.selection, docRect);
            if (coverage.size() != docRect.size()) {
                coverage = QImage(docRect.size(), QImage::Format_Alpha8);
                coverage.fill(0);
            }
        }
    }
    const uint8_t* row(int y) const { return coverage.isNull() ? nullptr : coverage.constScanLine(y); }
};

struct MergeRule {
    CompositeOp op;
    uint32_t alpha;
};

// Whole-pixel placement at scale 1: buffer rows straight onto target rows. Returns the layer
// pixels rebuilt.
QRect mergeDirect(const EditorState& state, Surface& target, BrushStroke& stroke, QRect docRect, QPoint offset,
                  MergeRule rule)
{
    // Document rect to layer pixels by subtracting the whole-pixel offset.
    const QRect area = docRect.translated(-offset) & target.rect();
    if (area.isEmpty())
        return {};
    const QRect docArea = area.translated(offset);
    const Confinement confine(state, docArea);
    uint32_t* base = openForRebuild(state, target, stroke, area);
    const int stride = target.stride();
    const TileBackup& backup = stroke.backup;
    const Surface& buffer = stroke.buffer;
    parallelFor(area.top(), area.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* dst = base + size_t(y) * stride + area.left();
            // Each row is reset to its original before the buffer is laid on, so merging the same
            // area again gives the same pixels.
            backup.readRow(y, area.left(), area.width(), dst);
            compositeRow(dst, buffer.row(y + offset.y()) + docArea.left(), area.width(), rule.op, rule.alpha, nullptr,
                         confine.row(y - area.top()));
        }
    }, rowGrain(area.width()));
    // Accumulates the rebuilt area for endStroke's comparison.
    stroke.touched |= area;
    return area;
}

// Scaled, rotated or sub-pixel placement: the buffer is resampled into layer pixels first.
// Returns the layer pixels rebuilt.
QRect mergeResampled(const EditorState& state, Surface& target, BrushStroke& stroke, QRect docRect,
                     const QTransform& toDoc, MergeRule rule, bool smooth)
{
    bool invertible = false;
    const QTransform toLayer = toDoc.inverted(&invertible);
    // A transform that cannot be inverted merges nothing.
    if (!invertible)
        return {};
    // One extra pixel on each side for resampling at the edges.
    const QRect area = toLayer.mapRect(QRectF(docRect)).toAlignedRect().adjusted(-1, -1, 1, 1) & target.rect();
    if (area.isEmpty())
        return {};
    const Surface& buffer = stroke.buffer;
    // Every buffer pixel the resampling of `area` reads (a reduction averages a layer pixel's
    // whole footprint), so a rebuilt pixel comes out as it would from the whole buffer.
    const int reach = 2 + int(std::ceil(std::sqrt(std::abs(toDoc.determinant()))));
    const QRect source = toDoc.mapRect(QRectF(area)).toAlignedRect().adjusted(-reach, -reach, reach, reach) & buffer.rect();
    Surface resampled(area.width(), area.height());
    if (!source.isEmpty()) {
        Surface piece(source.width(), source.height());
        // A copy of the buffer piece with the selection coverage applied, laid onto transparent
        // pixels.
        const Confinement confine(state, source);
        uint32_t* pb = piece.bits();
        for (int y = 0; y < source.height(); ++y)
            compositeRow(pb + size_t(y) * piece.stride(), buffer.row(source.top() + y) + source.left(), source.width(),
                         CompositeOp::SourceOver, 255, nullptr, confine.row(y));
        Canvas2D c(resampled);
        c.setImageSmoothingEnabled(smooth);
        // Document to layer, then shifted so the area's corner is at (0,0) of `resampled`.
        c.setTransform(toLayer * QTransform::fromTranslate(-area.left(), -area.top()));
        c.drawImage(piece, source.left(), source.top());
    }
    uint32_t* base = openForRebuild(state, target, stroke, area);
    const int stride = target.stride();
    const TileBackup& backup = stroke.backup;
    const Surface& src = resampled;
    parallelFor(area.top(), area.bottom() + 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* dst = base + size_t(y) * stride + area.left();
            backup.readRow(y, area.left(), area.width(), dst);
            compositeRow(dst, src.row(y - area.top()), area.width(), rule.op, rule.alpha);
        }
    }, rowGrain(area.width()));
    stroke.touched |= area;
    return area;
}

BrushDab dabFor(const EditorState& state, const BrushStroke& stroke)
{
    BrushDab dab;
    dab.size = getBrushSize(state);
    dab.opacity = 1;
    // The pencil is always hard, and dabs are always drawn at full opacity: the stroke's opacity
    // is applied in the merge.
    dab.hardness = stroke.kind == PaintKind::Pencil ? 1.0 : getBrushHardness(state);
    dab.colour = stroke.colour;
    dab.pressure = state._lastPressure;
    dab.pixelMode = stroke.kind == PaintKind::Pencil;
    dab.pixelPerfect = state._pixelPerfect;
    dab.symmetry = symmetryOf(state);
    return dab;
}

Rgba colourOf(const QString& hex)
{
    // Opaque black when the colour does not parse.
    return parseColor(hex.toStdString()).value_or(Rgba{0, 0, 0, 1.0});
}

QString historyLabel(PaintKind kind)
{
    switch (kind) {
    case PaintKind::Brush: return "Brush";
    case PaintKind::Eraser: return "Erase";
    case PaintKind::Pencil: return "Pencil";
    }
    return {};
}

} // namespace

// ---- the pencil's switches ----

Symmetry symmetryOf(const EditorState& state)
{
    // Matches by stored name; an unknown name means no symmetry.
    for (const SymmetryInfo& s : kSymmetries)
        if (s.name == state._symmetry)
            return s.value;
    return Symmetry::None;
}

void setPixelPerfect(EditorState& state, bool on)
{
    state._pixelPerfect = on;
    notify(state, DocumentChange::Kind::ToolOptions);
}

void togglePixelPerfect(EditorState& state)
{
    setPixelPerfect(state, !state._pixelPerfect);
    toast(state, state._pixelPerfect ? "Pixel-perfect ON" : "Pixel-perfect OFF");
}

void setPencilGrid(EditorState& state, bool on)
{
    state._pencilGridEnabled = on;
    notify(state, DocumentChange::Kind::ToolOptions);
    // The grid is drawn over the picture, not into it: a repaint of the view shows it.
    notify(state, DocumentChange::Kind::Guides);
}

void togglePencilGrid(EditorState& state)
{
    setPencilGrid(state, !state._pencilGridEnabled);
    toast(state, state._pencilGridEnabled ? "Grid ON (zoom in to see)" : "Grid OFF");
}

void setSymmetry(EditorState& state, Symmetry symmetry)
{
    // Stores the matching name; a value not in the table leaves the name unchanged but still
    // notifies.
    for (const SymmetryInfo& s : kSymmetries)
        if (s.value == symmetry)
            state._symmetry = std::string(s.name);
    notify(state, DocumentChange::Kind::ToolOptions);
}

// ---- dabs ----

QRegion drawBrush(Surface& surface, double x0, double y0, double x1, double y1, const BrushDab& dab,
                  std::vector<QPoint>& trail, double& nextDab)
{
    // A null surface or any non-finite coordinate draws nothing.
    if (surface.isNull() || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return {};
    return dab.pixelMode ? drawPixels(surface, x0, y0, x1, y1, dab, trail)
                         : drawSmooth(surface, x0, y0, x1, y1, dab, nextDab);
}

// ---- layers ----

bool isPaintLayerName(const QString& name)
{
    return name.startsWith("Paint") || name.startsWith("Brush");
}

bool _looksLikeImage(const Surface& surface)
{
    // Samples every fourth pixel, in scan order, of the top-left area of up to 50 x 50. More than
    // 20 samples with alpha above 10 count as an image. A fully opaque 50 x 50 corner gives 625
    // such samples.
    const int w = std::min(50, surface.width()), h = std::min(50, surface.height());
    int seen = 0, opaque = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = surface.row(y);
        for (int x = 0; x < w; ++x, ++seen)
            if (seen % 4 == 0 && alphaOf(row[x]) > 10)
                ++opaque;
    }
    return opaque > 20;
}

int _ensurePaintLayer(EditorState& state)
{
    const Layer* active = getActiveLayer(state);
    if (!active)
        return -1;
    // The active layer is kept if it is named for painting or is mostly empty. Otherwise a blank
    // layer is inserted at the active index, pushing the old layer one index later.
    if (isPaintLayerName(active->name) || !_looksLikeImage(active->canvas))
        return state.activeLayerIdx;
    const int at = state.activeLayerIdx;
    Layer paint("Paint Layer", 0, 0);
    paint.canvas = zeroedSurface(state.docW, state.docH);
    state.layers.insert(state.layers.begin() + at, std::move(paint));
    state.activeLayerIdx = at;
    state.selectedLayerIdxs = {at};
    notify(state, DocumentChange::Kind::LayersPanel);
    toast(state, "Auto-created Paint Layer \u2014 brush strokes go here");
    return at;
}

// ---- strokes ----

std::optional<BrushStroke> beginStroke(EditorState& state, PaintKind kind, QPointF at)
{
    const Layer* active = getActiveLayer(state);
    if (!active || active->isGroup)
        return std::nullopt;
    BrushStroke stroke;
    stroke.kind = kind;
    // A stroke goes to the mask only when mask editing is on and the layer has one.
    stroke.onMask = state.editingMask && active->mask.has_value();
    stroke.activeBefore = state.activeLayerIdx;
    stroke.selectedBefore = state.selectedLayerIdxs;
    int index = state.activeLayerIdx;
    // Erasers and mask strokes never create a layer; whether one was created is read from the
    // change in layer count.
    if (kind != PaintKind::Eraser && !stroke.onMask) {
        const size_t before = state.layers.size();
        index = _ensurePaintLayer(state);
        stroke.createdPaintLayer = state.layers.size() != before;
    }
    if (index < 0)
        return std::nullopt;
    Layer& layer = state.layers[size_t(index)];
    Surface& target = stroke.onMask ? *layer.mask : layer.canvas;
    if (target.isNull())
        return std::nullopt;
    // The last layer, when named Background, is erased by painting the background colour instead
    // of removing pixels.
    const bool background = layer.name == "Background" && index == int(state.layers.size()) - 1;
    // On a mask, the eraser paints black and the brush white.
    if (stroke.onMask)
        stroke.colour = kind == PaintKind::Eraser ? Rgba{0, 0, 0, 1.0} : Rgba{255, 255, 255, 1.0};
    else
        stroke.colour = colourOf(kind == PaintKind::Eraser && background ? state.bgColor : state.fgColor);
    stroke.erase = kind == PaintKind::Eraser && !stroke.onMask && !background;
    stroke.layer = layer.id;
    stroke.opacity = getBrushOpacity(state);
    // The buffer covers the document; the backup matches the target's size.
    stroke.buffer = zeroedSurface(state.docW, state.docH);
    stroke.backup = TileBackup(target.size());
    // The first dab is a zero-length segment at the start point.
    const QRegion dirty = drawBrush(stroke.buffer, at.x(), at.y(), at.x(), at.y(), dabFor(state, stroke), stroke.trail,
                                    stroke.nextDab);
    _mergeStrokePreview(state, stroke, dirty);
    return stroke;
}

void continueStroke(EditorState& state, BrushStroke& stroke, QPointF from, QPointF to)
{
    const QRegion dirty = drawBrush(stroke.buffer, from.x(), from.y(), to.x(), to.y(), dabFor(state, stroke), stroke.trail,
                                    stroke.nextDab);
    _mergeStrokePreview(state, stroke, dirty);
}

void endStroke(EditorState& state, BrushStroke& stroke)
{
    const int i = layerIndexOf(state, stroke.layer);
    const Surface* target = i >= 0 ? strokeTarget(state.layers[size_t(i)], stroke) : nullptr;
    // A change counts only if the target still exists and differs from its originals within the
    // touched area.
    const bool changed = target && stroke.backup.differs(*target, stroke.touched);
    // The buffer and backup are released in every case.
    stroke.buffer = Surface();
    stroke.backup = TileBackup();
    if (changed) {
        pushHistory(state, historyLabel(stroke.kind));
    } else if (stroke.createdPaintLayer && i >= 0) {
        state.layers.erase(state.layers.begin() + i);
        state.activeLayerIdx = stroke.activeBefore;
        state.selectedLayerIdxs = stroke.selectedBefore;
        notify(state, DocumentChange::Kind::LayersPanel);
    }
}

QRegion _mergeStrokePreview(EditorState& state, BrushStroke& stroke, const QRegion& docArea)
{
    const int i = layerIndexOf(state, stroke.layer);
    if (i < 0 || stroke.buffer.isNull())
        return {};
    Layer& layer = state.layers[size_t(i)];
    Surface* target = strokeTarget(layer, stroke);
    if (!target)
        return {};
    // Opacity 0.5 gives a merge alpha of 128.
    const MergeRule rule{stroke.erase ? CompositeOp::DestinationOut : CompositeOp::SourceOver,
                         uint32_t(std::lround(std::clamp(stroke.opacity, 0.0, 1.0) * 255))};
    const QTransform toDoc = layerToDocument(layer);
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    // The direct merge applies only to a pure translation by whole pixels.
    const bool direct = toDoc.type() <= QTransform::TxTranslate && whole(toDoc.dx()) && whole(toDoc.dy());
    const QPoint offset(int(std::lround(toDoc.dx())), int(std::lround(toDoc.dy())));
    QRegion redrawn;
    for (const QRect& r : docArea & QRegion(stroke.buffer.rect())) {
        const QRect rebuilt = direct ? mergeDirect(state, *target, stroke, r, offset, rule)
                                     : mergeResampled(state, *target, stroke, r, toDoc, rule, stroke.kind != PaintKind::Pencil);
        // The rebuilt layer pixels are mapped back to the document area, which is then
        // recomposited.
        const QRect docRect = layerRedrawRect(layer, rebuilt);
        if (docRect.isEmpty())
            continue;
        redrawn |= docRect;
        composite(state, docRect);
    }
    return redrawn;
}

// ---- pixel grid ----

void _drawPixelGrid(QPainter& p, const EditorState& state, const ViewGeometry& view)
{
    // The grid is drawn only for the pencil, when enabled, at zoom 4 or more.
    if (state.tool != "pencil" || !state._pencilGridEnabled || view.zoom < 4)
        return;
    // Only the lines inside the canvas area: a large document has thousands.
    const QRectF shown = view.frame() & QRectF(QPointF(0, 0), view.area);
    if (shown.isEmpty())
        return;
    const QPointF first = view.screenToDoc(shown.topLeft()), last = view.screenToDoc(shown.bottomRight());
    // Only whole document coordinates inside the shown area, clamped to the document's edges.
    const int x0 = std::max(0, int(std::ceil(first.x()))), x1 = std::min(state.docW, int(std::floor(last.x())));
    const int y0 = std::max(0, int(std::ceil(first.y()))), y1 = std::min(state.docH, int(std::floor(last.y())));
    QColor colour(128, 128, 128);
    colour.setAlphaF(0.45f);
    QPen pen(colour);
    // A cosmetic pen stays one screen pixel wide at any zoom.
    pen.setCosmetic(true);
    pen.setWidthF(1);
    p.save();
    // Antialiasing is off so the lines stay crisp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pen);
    for (int x = x0; x <= x1; ++x) {
        const double sx = view.docToScreen(QPointF(x, 0)).x();
        p.drawLine(QLineF(sx, shown.top(), sx, shown.bottom()));
    }
    for (int y = y0; y <= y1; ++y) {
        const double sy = view.docToScreen(QPointF(0, y)).y();
        p.drawLine(QLineF(shown.left(), sy, shown.right(), sy));
    }
    p.restore();
}

// An empty message means painting may go ahead, which includes having no active layer.
QString paintRefusal(const EditorState& state)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer)
        return {};
    if (layer->isGroup)
        return "A group has no pixels \u2014 choose a layer to paint on";
    if (!layer->visible)
        return "This layer is hidden \u2014 show it to paint on it";
    return {};
}

} // namespace tc
