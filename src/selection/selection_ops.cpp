/*
 * Selection commands on the editor state and the raster helpers behind them. Combining, inverting
 * and feathering turn selections into document-sized Alpha8 coverage masks, edit the mask, and
 * convert back through selectionFromMask. The selection is changed through setSelection, which
 * announces it and records no history. Fill and delete paint the active layer through
 * weightLayerBySelection, which computes coverage only over the layer pixels the selection can
 * reach; the caller then composites that area and pushes a history entry. The underscore helpers
 * turn a selection into a canvas clip or a thresholded byte mask at another scale.
 */
#include "selection/selection_ops.h"

#include "core/canvas2d.h"
#include "core/color.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/effect_reach.h"
#include "core/history.h"
#include "core/parallel.h"
#include "selection/coverage_mask.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tc {
namespace {

// Masks shift only by whole pixels, so a layer at (2.5, -1.4) uses (3, -1); lround rounds halves
// away from zero.
QPoint wholeOffset(QPointF origin)
{
    return QPoint(int(std::lround(origin.x())), int(std::lround(origin.y())));
}

// Where the selection's coverage can be nonzero, in a pixel grid whose (0, 0) lies at document
// point `origin`.
QRect coverageArea(const Selection& s, QPointF origin)
{
    // A mask reaches its coverage rectangle moved by the same rounded offset. A shape's box is
    // moved exactly, widened to whole pixels and grown by one pixel on each side so anti-aliased
    // edge pixels stay inside: bounds (10.3, 5, 4, 2) at origin (0, 0) give (10, 5, 5, 2), then
    // (9, 4, 7, 4).
    if (s.isMask())
        return s.coverageRect().translated(-wholeOffset(origin));
    return s.bounds().normalized().translated(-origin).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Runs `kernel(pixel, coverage)` over the pixels of the active layer the selection reaches;
// returns the layer pixels touched (empty when none).
template <class Kernel>
QRect weightLayerBySelection(Layer& layer, const Selection& selection, Kernel kernel)
{
    // The region is clipped to the canvas before any coverage is computed, so a selection off the
    // layer costs nothing and returns an empty rectangle.
    const QPointF origin(layer.x, layer.y);
    const QRect region = coverageArea(selection, origin) & layer.canvas.rect();
    if (region.isEmpty())
        return {};
    const QImage coverage = selectionCoverageIn(selection, region, origin);
    uint32_t* base = layer.canvas.bits(region);
    const int stride = layer.canvas.stride();
    // Each worker writes only its own rows, so no locking is needed; pixels with zero coverage are
    // left as they are and never passed to the kernel.
    parallelFor(0, region.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* c = coverage.constScanLine(y);
            uint32_t* row = base + size_t(region.top() + y) * stride + region.left();
            for (int x = 0; x < region.width(); ++x)
                if (c[x])
                    row[x] = kernel(row[x], uint32_t(c[x]));
        }
    }, 32);
    return region;
}

uint32_t foregroundArgb(const EditorState& state)
{
    // A foreground colour that does not parse falls back to Rgb8{}; the result is always fully
    // opaque.
    const Rgb8 c = hexToRgb(state.fgColor.toStdString()).value_or(Rgb8{});
    return packArgb(255, uint32_t(c.r), uint32_t(c.g), uint32_t(c.b));
}

} // namespace

std::optional<Selection> combineSelection(const std::optional<Selection>& current, const Selection& shape,
                                          SelectionMode mode, int docW, int docH, int feather)
{
    // Subtracting from no selection leaves nothing; Add with no selection falls through and acts
    // like New.
    if (mode == SelectionMode::Subtract && !current)
        return std::nullopt;
    auto feathered = [&](const Selection& s) {
        QImage m = selectionMask(s, docW, docH);
        featherCoverage(m, feather);
        return m;
    };
    if (mode == SelectionMode::New || !current) {
        // Without feather the shape is returned unchanged, so it stays a shape rather than a mask.
        if (feather <= 0)
            return shape;
        return selectionFromMask(feathered(shape), feather);
    }
    QImage mask = selectionMask(*current, docW, docH);
    // Only the new piece is feathered, as a document-sized mask at (0, 0); the current selection's
    // coverage is merged as it is, and the result records the new feather radius.
    const Selection piece = feather > 0 ? Selection::ofCoverage(feathered(shape), QPoint(0, 0)) : shape;
    mergeShape(mask, piece, mode == SelectionMode::Add ? CoverageOp::Add : CoverageOp::Subtract);
    return selectionFromMask(std::move(mask), feather);
}

Selection lassoSelection(const std::vector<QPointF>& points)
{
    Selection s;
    s.type = Selection::Type::Lasso;
    s.path = points;
    // points.front() requires at least one point.
    double x0 = points.front().x(), y0 = points.front().y(), x1 = x0, y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    s.x = x0;
    s.y = y0;
    s.w = x1 - x0;
    s.h = y1 - y0;
    return s;
}

void setSelection(EditorState& state, std::optional<Selection> selection)
{
    state.selection = std::move(selection);
    notify(state, DocumentChange::Kind::Selection);
}

void selectAll(EditorState& state)
{
    Selection all;
    all.type = Selection::Type::Rect;
    all.w = state.docW;
    all.h = state.docH;
    setSelection(state, all);
}

void clearSelection(EditorState& state)
{
    setSelection(state, std::nullopt);
}

void invertSelection(EditorState& state)
{
    if (!state.selection) {
        toast(state, "No selection to invert");
        return;
    }
    QImage mask = selectionMask(*state.selection, state.docW, state.docH);
    invertCoverage(mask);
    // The old feather radius is carried over. Inverting a selection that covers every pixel leaves
    // no covered pixel, so selectionFromMask returns nothing and the selection is cleared.
    setSelection(state, selectionFromMask(std::move(mask), state.selection->feather));
    toast(state, "Selection inverted");
}

// Only checks for a selection; the feathering itself is done by doFeather once the dialog returns.
bool featherSelection(EditorState& state)
{
    if (!state.selection) {
        toast(state, "No active selection");
        return false;
    }
    return true;
}

int featherRadiusFromText(const QString& text)
{
    // Reads an optional sign, then digits, and ignores the rest: "12px" gives 12, "-3" gives 1
    // after clamping, "250" gives 100, and "abc" or a lone "+" give no number and so 5.
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == '-' || t[end] == '+'))
        ++end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    bool ok = false;
    // At most nine characters are parsed, so even a long run of digits always fits in an int.
    const int value = t.left(std::min<qsizetype>(end, 9)).toInt(&ok);
    return ok ? std::clamp(value, 1, 100) : 5;
}

void doFeather(EditorState& state, int radius)
{
    if (!state.selection) {
        toast(state, "No active selection");
        return;
    }
    // Clamped again because a caller may pass a radius not read through featherRadiusFromText.
    radius = std::clamp(radius, 1, 100);
    QImage mask = selectionMask(*state.selection, state.docW, state.docH);
    featherCoverage(mask, radius);
    setSelection(state, selectionFromMask(std::move(mask), radius));
    toast(state, QString("Selection feathered: %1px").arg(radius));
}

void fillSelection(EditorState& state)
{
    Layer* layer = getActiveLayer(state);
    if (!layer || layer->canvas.isNull())
        return;
    const uint32_t colour = foregroundArgb(state);
    QRect dirty;
    if (state.selection) {
        // Blends towards the foreground at full alpha by coverage k: k = 255 gives the colour at
        // alpha 255, and k = 128 over a fully transparent pixel gives alpha 128.
        dirty = weightLayerBySelection(*layer, *state.selection, [colour](uint32_t p, uint32_t k) {
            const uint32_t keep = 255 - k;
            return packArgb(div255(255 * k + alphaOf(p) * keep), div255(redOf(colour) * k + redOf(p) * keep),
                            div255(greenOf(colour) * k + greenOf(p) * keep),
                            div255(blueOf(colour) * k + blueOf(p) * keep));
        });
    } else {
        // Without a selection the fill covers layer pixels 0..docW by 0..docH in the layer's own
        // coordinates; the layer's offset is not applied.
        const QRect region = QRect(0, 0, state.docW, state.docH) & layer->canvas.rect();
        Canvas2D canvas(layer->canvas);
        canvas.setFillStyle(Rgba{uint8_t(redOf(colour)), uint8_t(greenOf(colour)), uint8_t(blueOf(colour)), 1.0});
        canvas.fillRect(region.x(), region.y(), region.width(), region.height());
        dirty = region;
    }
    // History is recorded even when the dirty area is empty.
    compositeLayerArea(state, *layer, dirty);
    pushHistory(state, "Fill");
}

void deleteSelection(EditorState& state)
{
    Layer* layer = getActiveLayer(state);
    if (!state.selection || !layer || layer->canvas.isNull())
        return;
    // Every channel is scaled by 255 - k, so full coverage leaves all four channels at 0 and
    // partial coverage fades the pixel.
    const QRect dirty = weightLayerBySelection(*layer, *state.selection, [](uint32_t p, uint32_t k) {
        const uint32_t keep = 255 - k;
        return packArgb(div255(alphaOf(p) * keep), div255(redOf(p) * keep), div255(greenOf(p) * keep),
                        div255(blueOf(p) * keep));
    });
    compositeLayerArea(state, *layer, dirty);
    pushHistory(state, "Delete Selection");
}

void _clipToSelection(Canvas2D& canvas, const Selection& s, double ox, double oy)
{
    canvas.beginPath();
    if (s.isMask()) {
        const QTransform t = canvas.getTransform();
        // The direct clip needs the coverage image and a transform that at most translates; its
        // position adds the transform's translation and is rounded to whole pixels.
        if (s.coverage && t.type() <= QTransform::TxTranslate) {
            canvas.clipToCoverage(*s.coverage, QPoint(int(std::lround(s.x + ox + t.dx())), int(std::lround(s.y + oy + t.dy()))));
            return;
        }
        // Under a scale or rotation the coverage becomes a path: each partly covered pixel a
        // sliver as wide as its coverage (within 2 levels once rasterised).
        const QImage m = s.coverage ? *s.coverage : QImage();
        const double left = s.x + ox, top = s.y + oy;
        for (int y = 0; y < m.height(); ++y) {
            const uint8_t* row = m.constScanLine(y);
            for (int x = 0; x < m.width();) {
                if (row[x] == 255) {
                    const int start = x;
                    while (x < m.width() && row[x] == 255)
                        ++x;
                    // A run of fully covered pixels becomes one rectangle: row values 255, 255,
                    // 128, 0 give a 2-pixel rect, then a sliver 128 / 255, about 0.5 wide, and
                    // nothing for the 0.
                    canvas.rect(left + start, top + y, x - start, 1);
                    continue;
                }
                if (row[x])
                    canvas.rect(left + x, top + y, row[x] / 255.0, 1);
                ++x;
            }
        }
    } else if (s.type == Selection::Type::Ellipse) {
        // Absolute radii let boxes with negative width or height work, with the centre still at x
        // + w / 2.
        canvas.ellipse(s.x + s.w / 2 + ox, s.y + s.h / 2 + oy, std::abs(s.w / 2), std::abs(s.h / 2), 0, 0,
                       2 * std::numbers::pi);
    } else if (s.type == Selection::Type::Lasso && !s.path.empty()) {
        canvas.moveTo(s.path.front().x() + ox, s.path.front().y() + oy);
        for (size_t i = 1; i < s.path.size(); ++i)
            canvas.lineTo(s.path[i].x() + ox, s.path[i].y() + oy);
        canvas.closePath();
    } else {
        canvas.rect(s.x + ox, s.y + oy, s.w, s.h);
    }
    canvas.clip(FillRule::NonZero);
}

std::optional<std::vector<uint8_t>> _selectionToMaskScaled(const EditorState& state, int w, int h, double scale)
{
    if (!state.selection || w <= 0 || h <= 0)
        return std::nullopt;
    const Selection& s = *state.selection;
    std::vector<uint8_t> out(size_t(w) * size_t(h), 0);
    // Shapes are drawn anti-aliased at the scale and then thresholded, so an output pixel counts
    // only when more than half covered.
    if (!s.isMask()) {
        QImage img(w, h, QImage::Format_Alpha8);
        img.fill(0);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.scale(scale, scale);
            p.fillPath(s.shapePath(), Qt::black);
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = img.constScanLine(y);
            for (int x = 0; x < w; ++x)
                out[size_t(y) * w + x] = row[x] > 127;
        }
        return out;
    }
    // A mask: the coverage under each output pixel, its centre's pixel when magnifying, the
    // average of the pixels it spans when reducing (document pixels beyond the coverage
    // rectangle cover nothing).
    if (!s.coverage)
        return out;
    const QImage& m = *s.coverage;
    // Coverage pixel (0, 0) sits at document pixel (mx, my); document indices are shifted by this
    // before reading the coverage.
    const int mx = int(s.x), my = int(s.y);
    auto span = [scale](int i) {
        if (scale >= 1) {
            // Magnifying takes the single document pixel under the output pixel's centre: at scale
            // 2, output 3 maps to floor(3.5 / 2) = 1.
            const int c = int(std::floor((i + 0.5) / scale));
            return std::pair{c, c + 1};
        }
        const int a = int(std::floor(i / scale));
        // Reducing spans [floor(i / scale), ceil((i + 1) / scale)), at least one pixel: at scale
        // 0.3, output 1 covers document pixels 3 to 6.
        return std::pair{a, std::max(a + 1, int(std::ceil((i + 1) / scale)))};
    };
    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto [my0, my1] = span(y);
            for (int x = 0; x < w; ++x) {
                const auto [mx0, mx1] = span(x);
                uint32_t sum = 0;
                for (int j = std::max(0, my0 - my); j < std::min(my1 - my, m.height()); ++j) {
                    const uint8_t* row = m.constScanLine(j);
                    for (int i = std::max(0, mx0 - mx); i < std::min(mx1 - mx, m.width()); ++i)
                        sum += row[i];
                }
                // The count includes document pixels outside the coverage rectangle, which add 0
                // to the sum.
                const uint32_t count = uint32_t(my1 - my0) * uint32_t(mx1 - mx0);
                // Set when the average exceeds 127: four pixels 255, 255, 0, 0 sum to 510, above
                // 127 × 4 = 508, so the output is 1.
                out[size_t(y) * w + x] = sum > 127 * count;
            }
        }
    }, 8);
    return out;
}

} // namespace tc
