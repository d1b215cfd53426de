/*
 * Crops, free-crops and straightens either the whole document or only the active layer, and
 * supplies the crop tool's box geometry and status texts. Every pixel change goes through
 * forEachSurface, so a layer's canvas, mask and _ndOriginal always get the same cut or turn. A
 * crop first bakes quick-effect rotation and scale into pixels, then cropTo cuts, then finishCrop
 * resizes the canvas, redraws, fits the zoom and records history, in that order. The box helpers
 * (parseCropRatio, fitCropRatio, cropHandleAt, dragCropBox) only compute geometry in document
 * pixels and change no state.
 */
#include "core/crop.h"

#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_geometry.h"
#include "core/memory_budget.h"
#include "core/parallel.h"
#include "core/warp.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

// Smallest width or height, in document pixels, that an edge or corner drag can leave; New and
// Move drags are not held to it.
constexpr double kMinCropSide = 10;

// `source` drawn through `sourceToOut` into a new surface of `size` with high-quality smoothing,
// `fill` where nothing lands. Bands of rows are drawn in parallel, each through its own image
// over the same pixels.
Surface transformedInto(const Surface& source, QSize size, const QTransform& sourceToOut, uint32_t fill)
{
    Surface out(size.width(), size.height());
    if (out.isNull())
        return out;
    // Each band wraps rows y0..y1 of `out`'s own memory, so painting into the band writes straight
    // into `out` with no copy; the bands share `src` only for reading.
    uchar* bits = reinterpret_cast<uchar*>(out.bits());
    const qsizetype stride = out.image().bytesPerLine();
    const QImage& src = source.image();
    parallelFor(0, size.height(), [&](int y0, int y1) {
        QImage band(bits + y0 * stride, size.width(), y1 - y0, stride, QImage::Format_ARGB32_Premultiplied);
        band.fill(fill);
        QPainter p(&band);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The extra shift of -y0 makes band row 0 stand for output row y0, so every band sees the
        // same transform as the whole surface would.
        p.setTransform(sourceToOut * QTransform::fromTranslate(0, -y0));
        p.drawImage(QPointF(0, 0), src);
    }, 64);
    return out;
}

// The same change of every surface that shares the layer's pixel coordinates.
template <typename F>
void forEachSurface(Layer& l, F&& f)
{
    // The mask is brought to the canvas size first; otherwise the same transform would put mask
    // and canvas out of register.
    if (l.mask && !l.mask->isNull() && !l.canvas.isNull() && l.mask->size() != l.canvas.size())
        l.mask = conformMask(*l.mask, l.canvas.size());
    const auto apply = [&](Surface* s, bool isMask) {
        if (s && !s->isNull())
            *s = f(*s, isMask);
    };
    // Callers fill uncovered mask areas with opaque black and canvas areas with transparency, so
    // newly exposed area stays hidden under the mask.
    apply(&l.canvas, false);
    apply(l.mask ? &*l.mask : nullptr, true);
    apply(l._ndOriginal ? &*l._ndOriginal : nullptr, false);
}

// A layer turned by `degrees` (clockwise) and scaled by `scale` about its centre: the surface
// that holds it whole, and where its top-left lands when the centre goes to `centre`.
void turnLayer(Layer& l, double degrees, double scale, QPointF centre)
{
    const double rad = degrees * std::numbers::pi / 180;
    // Size of the turned box is w·|cos| + h·|sin| by w·|sin| + h·|cos|. The 1e-9 absorbs rounding
    // noise: a 100×50 layer at 90° gives 100·6e-17 + 50 = 50.000…006, which would round up to 51
    // without it.
    const double c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    const double dw = l.width() * scale, dh = l.height() * scale;
    const QSize size(std::max(1, int(std::ceil(dw * c + dh * s - 1e-9))), std::max(1, int(std::ceil(dw * s + dh * c - 1e-9))));
    // Read from the bottom up: the layer's centre goes to the origin, is scaled, turned, then
    // moved to the new surface's centre.
    QTransform t;
    t.translate(size.width() / 2.0, size.height() / 2.0);
    t.rotate(degrees);
    t.scale(scale, scale);
    t.translate(-l.width() / 2.0, -l.height() / 2.0);
    forEachSurface(l, [&](const Surface& surface, bool isMask) {
        return transformedInto(surface, size, t, isMask ? 0xff000000 : 0);
    });
    // The position is rounded to whole pixels, so the turned centre lands within half a pixel of
    // `centre`.
    l.x = std::round(centre.x() - size.width() / 2.0);
    l.y = std::round(centre.y() - size.height() / 2.0);
}

// `source` moved by `offset` into a surface of `size`; `keep` (in the new surface's coordinates)
// limits what is kept when given.
Surface cutTo(const Surface& source, QSize size, QPointF offset, uint32_t fill, const QPainterPath* keep)
{
    Surface out(size.width(), size.height());
    if (out.isNull())
        return out;
    out.fill(fill);
    QPainter p(&out.image());
    if (keep)
        p.setClipPath(*keep);
    // Source mode makes the layer's pixels, transparent ones included, replace the fill; outside
    // the clip path the fill stays.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(offset, source.image());
    return out;
}

void cutLayer(Layer& l, QRect box, const QPainterPath* keep)
{
    // The layer's position relative to the box; a layer at (30, 20) cut to a box at (10, 10) is
    // drawn at (20, 10) in the new surface.
    const QPointF offset(l.x - box.x(), l.y - box.y());
    forEachSurface(l, [&](const Surface& s, bool isMask) {
        return cutTo(s, box.size(), offset, isMask ? 0xff000000 : 0, keep);
    });
}

void finishCrop(EditorState& state, bool document, const QString& label)
{
    // The canvas size is updated before the redraw and the zoom fit so both see the new docW/docH;
    // history is pushed last so it records the cropped state.
    if (document)
        updateCanvasSize(state);
    composite(state);
    notify(state, Kind::LayersPanel);
    zoomFit(state);
    pushHistory(state, label);
    setTool(state, "move");
}

// Cuts the document (or the active layer) to `box`, keeping only what lies in `keep` when given.
// Returns whether the whole document was cut.
std::optional<bool> cropTo(EditorState& state, QRect box, const QPainterPath* keep)
{
    const int active = state.activeLayerIdx;
    // No crop for a box under 2 pixels on either side or with no valid active layer.
    if (box.width() < 2 || box.height() < 2 || active < 0 || active >= int(state.layers.size()))
        return std::nullopt;
    // Cropping the background layer, or the only layer, cuts the whole document; any other layer
    // is cut alone.
    const bool document = isBackgroundLayer(state, active) || state.layers.size() == 1;
    // Quick transforms are baked first so the cut applies to the pixels as they appear on screen.
    _bakeQuickTransforms(state);
    if (document) {
        for (Layer& l : state.layers) {
            // Groups have no pixels to cut, but their position is still reset to the new origin.
            if (!l.isGroup)
                cutLayer(l, box, keep);
            l.x = 0;
            l.y = 0;
        }
        state.docW = box.width();
        state.docH = box.height();
    } else {
        Layer& l = state.layers[size_t(active)];
        cutLayer(l, box, keep);
        // The cut layer becomes exactly the box and sits where the box was.
        l.x = box.x();
        l.y = box.y();
    }
    return document;
}

} // namespace

// Outer nullopt means the text is invalid; an inner empty value means "free". "16:9" gives (16,
// 9); "0:5", "a:b" and ratios whose quotient overflows to infinity are refused.
std::optional<std::optional<QSizeF>> parseCropRatio(std::string_view text)
{
    const QString t = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    if (t.compare("free", Qt::CaseInsensitive) == 0)
        return std::optional<QSizeF>();
    const QStringList parts = t.split(':');
    bool okW = false, okH = false;
    const double w = parts.size() == 2 ? parts[0].toDouble(&okW) : 0, h = parts.size() == 2 ? parts[1].toDouble(&okH) : 0;
    if (!okW || !okH || !(w > 0) || !(h > 0) || !std::isfinite(w / h))
        return std::nullopt;
    return std::optional<QSizeF>(QSizeF(w, h));
}

QRectF initialCropBox(QSize doc)
{
    // A 5% inset of the shorter side: a 1000×600 document gives an inset of 30 and the box (30,
    // 30, 940, 540).
    const int inset = int(std::round(std::min(doc.width(), doc.height()) * 0.05));
    return QRectF(0, 0, doc.width(), doc.height()).adjusted(inset, inset, -inset, -inset);
}

QRectF fitCropRatio(QRectF box, QSizeF ratio, QSize doc)
{
    const double r = ratio.width() / ratio.height();
    // The side that is too long for the ratio is shortened: a 400×200 box at 1:1 becomes 200×200
    // around the same centre.
    QSizeF size = box.size();
    if (size.width() / size.height() > r)
        size.setWidth(size.height() * r);
    else
        size.setHeight(size.width() / r);
    QRectF fitted(QPointF(), size);
    fitted.moveCenter(box.center());
    // Kept in the document: moved back inside, and shrunk only if it is larger than the document.
    fitted.setWidth(std::min(fitted.width(), double(doc.width())));
    fitted.setHeight(std::min(fitted.height(), double(doc.height())));
    fitted.moveLeft(std::clamp(fitted.left(), 0.0, doc.width() - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), 0.0, doc.height() - fitted.height()));
    return fitted;
}

CropHandle cropHandleAt(QRectF box, QPointF p, double reach)
{
    const double l = box.left(), r = box.right(), t = box.top(), b = box.bottom();
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const struct {
        CropHandle handle;
        double x, y;
    } handles[] = {{CropHandle::TL, l, t}, {CropHandle::TR, r, t}, {CropHandle::BL, l, b}, {CropHandle::BR, r, b},
                   {CropHandle::T, cx, t}, {CropHandle::B, cx, b}, {CropHandle::L, l, cy}, {CropHandle::R, r, cy}};
    // Corners are tested before edge midpoints, so on a box small enough that their reach squares
    // overlap, a corner wins.
    for (const auto& h : handles)
        if (std::abs(p.x() - h.x) <= reach && std::abs(p.y() - h.y) <= reach)
            return h.handle;
    return box.contains(p) ? CropHandle::Move : CropHandle::New;
}

CropCorners dragCropBox(CropCorners s, CropHandle handle, double dx, double dy, QSize doc, std::optional<QSizeF> ratio)
{
    const double W = doc.width(), H = doc.height();
    CropCorners c = s;
    const auto clampX = [W](double v) { return std::clamp(v, 0.0, W); };
    const auto clampY = [H](double v) { return std::clamp(v, 0.0, H); };
    // Sides of the normalised box as pressed.
    const double l = std::min(s.x1, s.x2), r = std::max(s.x1, s.x2), t = std::min(s.y1, s.y2), b = std::max(s.y1, s.y2);
    double nl = l, nr = r, nt = t, nb = b;
    switch (handle) {
    case CropHandle::Move: {
        // The move is clamped so the whole box stays in the document: with l = 10, dx = -30 gives
        // a move of -10.
        const double mx = std::clamp(dx, -l, W - r), my = std::clamp(dy, -t, H - b);
        return {s.x1 + mx, s.y1 + my, s.x2 + mx, s.y2 + my};
    }
    case CropHandle::New:
        // A new box grows from corner 1 as pressed; only corner 2 follows the drag, clamped to the
        // document.
        c.x2 = clampX(s.x2 + dx);
        c.y2 = clampY(s.y2 + dy);
        break;
    default: {
        const bool left = handle == CropHandle::TL || handle == CropHandle::L || handle == CropHandle::BL;
        const bool right = handle == CropHandle::TR || handle == CropHandle::R || handle == CropHandle::BR;
        const bool top = handle == CropHandle::TL || handle == CropHandle::T || handle == CropHandle::TR;
        const bool bottom = handle == CropHandle::BL || handle == CropHandle::B || handle == CropHandle::BR;
        if (left)
            nl = std::clamp(l + dx, 0.0, nr - kMinCropSide);
        if (right)
            nr = std::clamp(r + dx, nl + kMinCropSide, W);
        if (top)
            nt = std::clamp(t + dy, 0.0, nb - kMinCropSide);
        if (bottom)
            nb = std::clamp(b + dy, nt + kMinCropSide, H);
        c = {nl, nt, nr, nb};
    }
    }
    if (ratio && handle != CropHandle::Move) {
        const double rw = ratio->width() / ratio->height();
        double w = std::abs(c.x2 - c.x1), h = std::abs(c.y2 - c.y1);
        // The side too long for the ratio is shortened; with h = 0 the height is derived from the
        // width.
        if (h > 0 && w / h > rw)
            w = h * rw;
        else
            h = w / rw;
        // The side opposite the dragged one stays.
        const bool movesX1 = handle == CropHandle::TL || handle == CropHandle::L || handle == CropHandle::BL;
        const bool movesY1 = handle == CropHandle::TL || handle == CropHandle::T || handle == CropHandle::TR;
        // The signs keep the box's direction, so a New box dragged up or left keeps growing that
        // way after the ratio is applied.
        const double sx = c.x2 >= c.x1 ? 1 : -1, sy = c.y2 >= c.y1 ? 1 : -1;
        if (movesX1)
            c.x1 = c.x2 - sx * w;
        else
            c.x2 = c.x1 + sx * w;
        if (movesY1)
            c.y1 = c.y2 - sy * h;
        else
            c.y2 = c.y1 + sy * h;
    }
    return c;
}

QString cropDimsText(QRectF box)
{
    // Sizes are rounded to whole pixels for the label, e.g. "640 × 480".
    return QString::number(std::lround(box.width())) + " \u00d7 " + QString::number(std::lround(box.height()));
}

void _bakeQuickTransforms(EditorState& state)
{
    for (Layer& l : state.layers) {
        // Groups, untransformed layers and layers without pixels are left as they are.
        if (l.isGroup || !l.fx.isTransformed() || l.canvas.isNull())
            continue;
        const QPointF centre(l.x + l.width() / 2.0, l.y + l.height() / 2.0);
        // fx.scale is a percentage; the turn is about the layer's current centre, so the baked
        // layer stays where it was shown.
        turnLayer(l, l.fx.rotate, l.fx.scale / 100.0, centre);
        // Back to identity, so the transform is not applied a second time on top of the baked
        // pixels.
        l.fx.scale = 100;
        l.fx.rotate = 0;
    }
}

bool applyCropRect(EditorState& state, QRect box)
{
    const auto document = cropTo(state, box, nullptr);
    if (!document)
        return false;
    finishCrop(state, *document, *document ? "Crop Document" : "Crop Layer");
    return true;
}

bool applyCrop(EditorState& state, QRectF box)
{
    // Normalised so a box dragged up or left works; each edge and size is then rounded to whole
    // pixels.
    const QRectF b = box.normalized();
    return applyCropRect(state, QRect(int(std::round(b.left())), int(std::round(b.top())), int(std::round(b.width())),
                                      int(std::round(b.height()))));
}

QString penCropCountText(int points)
{
    return QString::number(points) + (points == 1 ? " point" : " points");
}

QString penCropHintText(int points, bool closed)
{
    if (closed)
        return "Shape closed \u2014 click Apply to crop, or Esc to cancel";
    if (points >= 3)
        return "Click near the first point (green) to close the shape";
    if (points >= 1)
        return "Keep clicking to add more points (" + QString::number(3 - points) + " more needed)";
    return "Click to place points around the area you want to keep";
}

bool applyPenCrop(EditorState& state, const QPolygonF& outline)
{
    if (outline.size() < 3)
        return false;
    const QRectF bounds = outline.boundingRect();
    // QRect's second point is inclusive, hence the -1: bounds 10.5..20.2 give the pixels 10..20,
    // width 11.
    const QRect box(QPoint(int(std::floor(bounds.left())), int(std::floor(bounds.top()))),
                    QPoint(int(std::ceil(bounds.right())) - 1, int(std::ceil(bounds.bottom())) - 1));
    QPainterPath keep;
    // The outline is moved into the box's coordinates, which are the new surface's, where cutTo
    // applies the clip.
    keep.addPolygon(outline.translated(-box.x(), -box.y()));
    keep.closeSubpath();
    const auto document = cropTo(state, box, &keep);
    if (!document)
        return false;
    finishCrop(state, *document, *document ? "Free Crop Document" : "Free Crop Layer");
    toast(state, "Free crop applied");
    return true;
}

double straightenAngle(QPointF from, QPointF to)
{
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x()) * 180 / std::numbers::pi;
    // The tilt from the nearest multiple of 90°, within ±45°: a line to (100, 5) gives 2.86°, one
    // to (5, 100) gives 87.14 − 90 = −2.86°.
    return angle - 90 * std::round(angle / 90);
}

bool applyStraighten(EditorState& state, double x0, double y0, double x1, double y1)
{
    const double a = straightenAngle(QPointF(x0, y0), QPointF(x1, y1));
    // Tilts under half a degree change nothing and return to the move tool.
    if (std::abs(a) < 0.5) {
        toast(state, "Already straight");
        setTool(state, "move");
        return false;
    }
    const double rad = a * std::numbers::pi / 180, c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    const QSize doc(state.docW, state.docH);
    // The new document frame holds the whole turned document.
    const QSize turned(int(std::ceil(doc.width() * c + doc.height() * s)), int(std::ceil(doc.width() * s + doc.height() * c)));
    // Every turned surface must be possible, and all of them together fit the budget: counted
    // as surfaces of the largest one's size.
    QSize largest(1, 1);
    double total = 0;
    std::optional<QSize> tooLarge = isValidSurfaceSize(turned.width(), turned.height()) ? std::nullopt : std::optional(turned);
    for (const Layer& l : state.layers) {
        if (l.isGroup || l.canvas.isNull())
            continue;
        const QSize t(int(std::ceil(l.width() * c + l.height() * s)), int(std::ceil(l.width() * s + l.height() * c)));
        if (!isValidSurfaceSize(t.width(), t.height()))
            tooLarge = t;
        if (double(t.width()) * t.height() > double(largest.width()) * largest.height())
            largest = t;
        // Each layer counts its canvas plus its mask and _ndOriginal when present: two layers
        // turning to 110×110, one with a mask, total 3·12100 pixels, i.e. 3 surfaces of the
        // largest size.
        total += double(t.width()) * t.height() * (1 + (l.mask ? 1 : 0) + (l._ndOriginal ? 1 : 0));
    }
    const QSize checked = tooLarge.value_or(largest);
    const int surfaces = int(std::ceil(total / (double(largest.width()) * largest.height())));
    // When a turned size is not possible, that size alone is checked, as one surface.
    if (const auto refusal = pixelBudgetRefusal(checked.width(), checked.height(), tooLarge ? 1 : surfaces)) {
        toast(state, *refusal);
        return false;
    }
    // Every layer turns about the document's centre, which goes to the new frame's centre.
    const QPointF centre(doc.width() / 2.0, doc.height() / 2.0), newCentre(turned.width() / 2.0, turned.height() / 2.0);
    // Turning by −a cancels the measured tilt; each layer's centre is turned about the document's
    // centre and then moved to the new frame's centre.
    const QTransform turn = QTransform().rotate(-a);
    for (Layer& l : state.layers) {
        if (l.isGroup || l.canvas.isNull())
            continue;
        const QPointF own(l.x + l.width() / 2.0, l.y + l.height() / 2.0);
        turnLayer(l, -a, 1, newCentre + turn.map(own - centre));
    }
    state.docW = turned.width();
    state.docH = turned.height();
    const QString degrees = QString::number(a, 'f', 1) + "\u00b0";
    finishCrop(state, true, "Straighten " + degrees);
    toast(state, "Straightened by " + degrees);
    return true;
}

} // namespace tc
