/*
 * Refines selections for Grow, Shrink, Smooth and the Refine Edge dialog's Apply. Each turns the
 * current selection into a document-sized 8-bit coverage mask, reshapes it and installs the result
 * with setSelection. Reshaping uses separable square-window max/min filters (dilate, erode),
 * blur-then-threshold (smooth), feathering and a colour-aware pass over the edge band. An
 * unfeathered rectangle skips the mask when the change keeps it a rectangle, and only its box
 * moves. Apply can also copy the result into the active layer's mask or a new layer; each of these
 * composites and pushes a history step.
 */
#include "selection/selection_refine.h"

#include "core/canvas2d.h"
#include "core/composite_cache.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/parallel.h"
#include "selection/coverage_mask.h"
#include "selection/edge_refine.h"
#include "selection/selection_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tc {
namespace {

// Running maximum (or minimum) over windows of 2r + 1 in O(1) per element (van Herk / Gil-Werman):
// `line` is padded by r with the operation's identity on both sides, so the window stops at the
// line's ends.
template <bool Max>
void windowExtreme(uint8_t* line, int n, int r, std::vector<uint8_t>& pad, std::vector<uint8_t>& g, std::vector<uint8_t>& h)
{
    // Padding with 0 for a maximum or 255 for a minimum means the pad never wins, so the window
    // simply stops at the line's ends.
    const uint8_t identity = Max ? 0 : 255;
    const auto pick = [](uint8_t a, uint8_t b) { return Max ? std::max(a, b) : std::min(a, b); };
    const int k = 2 * r + 1, total = n + 2 * r;
    pad.assign(size_t(total), identity);
    std::memcpy(pad.data() + r, line, size_t(n));
    g.resize(size_t(total));
    h.resize(size_t(total));
    // Cuts the padded line into blocks of k. g runs the extreme forward from each block's start
    // and h runs it backward from each block's end. A short last block is handled by clamping end
    // to total.
    for (int start = 0; start < total; start += k) {
        const int end = std::min(total, start + k);
        g[size_t(start)] = pad[size_t(start)];
        for (int i = start + 1; i < end; ++i)
            g[size_t(i)] = pick(g[size_t(i - 1)], pad[size_t(i)]);
        h[size_t(end - 1)] = pad[size_t(end - 1)];
        for (int i = end - 2; i >= start; --i)
            h[size_t(i)] = pick(h[size_t(i + 1)], pad[size_t(i)]);
    }
    // Padded window i..i + 2r is k long, so it spans at most two blocks: h[i] covers i to its
    // block's end, and g[i + 2r] covers the next block's start to i + 2r. For r = 1, n = 4 the
    // blocks are 0..2 and 3..5, and line[0] = pick(h[0], g[2]) over pad 0..2: the pad value,
    // line[0] and line[1].
    for (int i = 0; i < n; ++i)
        line[i] = pick(h[size_t(i)], g[size_t(i + 2 * r)]);
}

template <bool Max>
void morphology(QImage& mask, int radius)
{
    if (mask.isNull() || radius <= 0)
        return;
    const int w = mask.width(), h = mask.height();
    // The bytes are read one per pixel, so the mask must be an 8-bit single-channel image.
    uint8_t* base = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    // A square window's extreme is a row-window extreme followed by a column-window one, so rows
    // are filtered first and columns second. Each worker keeps its own scratch vectors, and
    // columns are copied to a contiguous buffer and back.
    parallelFor(0, h, [&](int y0, int y1) {
        std::vector<uint8_t> pad, g, hh;
        for (int y = y0; y < y1; ++y)
            windowExtreme<Max>(base + y * stride, w, radius, pad, g, hh);
    }, 32);
    parallelFor(0, w, [&](int x0, int x1) {
        std::vector<uint8_t> column(static_cast<size_t>(h)), pad, g, hh;
        for (int x = x0; x < x1; ++x) {
            for (int y = 0; y < h; ++y)
                column[size_t(y)] = base[y * stride + x];
            windowExtreme<Max>(column.data(), h, radius, pad, g, hh);
            for (int y = 0; y < h; ++y)
                base[y * stride + x] = column[size_t(y)];
        }
    }, 32);
}

// A selection whose rectangle is `rect` (document pixels) and whose coverage is `mask`
// (document-sized) inside it. A rectangle stays a rectangle when the coverage is exactly it.
Selection withRect(const Selection& before, const QRectF& rect, const QImage& mask)
{
    // An unfeathered rectangle is rebuilt from the new box alone and `mask` is not read; moveEdges
    // leaves the mask null in exactly this case.
    if (before.type == Selection::Type::Rect && before.feather == 0)
        return Selection::of(Selection::Type::Rect, rect.x(), rect.y(), rect.width(), rect.height());
    const QRect whole = rect.toAlignedRect() & mask.rect();
    return Selection::ofCoverage(mask.copy(whole), whole.topLeft(), before.feather);
}

// A rectangle selection's coverage grows or shrinks with its box; only other kinds need a mask.
QImage coverageOf(const EditorState& state)
{
    return selectionMask(*state.selection, state.docW, state.docH);
}

bool sameCoverage(const QImage& a, const QImage& b)
{
    // Compares only the first width bytes of each row, so scanline padding is ignored; b must be
    // at least a's size.
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width())) != 0)
            return false;
    return true;
}

QRectF grownRect(const EditorState& state, QRectF r, double by)
{
    // Moves the origin out by `by`, held at 0, and grows the size by 2 * by, held to the
    // document's far edge. In a 100 x 100 document, (2, 10, 20, 20) grown by 5 gives (0, 5, 30,
    // 30).
    const double x = std::max(0.0, r.x() - by), y = std::max(0.0, r.y() - by);
    return QRectF(x, y, std::min(state.docW - x, r.width() + 2 * by), std::min(state.docH - y, r.height() + 2 * by));
}

QRectF shrunkRect(QRectF r, double by)
{
    // Moves the origin in by `by` and shrinks the size by 2 * by, never below 1: (10, 10, 8, 8)
    // shrunk by 5 gives (15, 15, 1, 1).
    return QRectF(r.x() + by, r.y() + by, std::max(1.0, r.width() - 2 * by), std::max(1.0, r.height() - 2 * by));
}

// Contract/Expand by c: the box moves out by c on every side, then is held inside the document
// and never below 1 x 1.
QRectF shiftedRect(const EditorState& state, QRectF r, int c)
{
    // With c = -3, (0, 0, 4, 4) in a 100 x 100 document gives x = y = 3 and w = h = max(1, -2) =
    // 1, so (3, 3, 1, 1).
    double x = r.x() - c, y = r.y() - c, w = r.width() + 2 * c, h = r.height() + 2 * c;
    x = std::max(0.0, x);
    y = std::max(0.0, y);
    w = std::max(1.0, std::min(state.docW - x, w));
    h = std::max(1.0, std::min(state.docH - y, h));
    return QRectF(std::min(x, state.docW - 1.0), std::min(y, state.docH - 1.0), w, h);
}

// The selected pixels of the active layer as a new layer above it.
void selectionToNewLayer(EditorState& state, const QImage& mask)
{
    const Layer* active = getActiveLayer(state);
    if (!active || active->isGroup)
        return;
    // The layer's own pixels, placed as the document shows them, cut by the coverage.
    Surface piece(state.docW, state.docH);
    {
        Canvas2D c(piece);
        // The layer is drawn at its offset into a document-sized surface, so its pixels line up
        // with the document-sized `mask` row for row.
        c.drawImage(maskedLayerPixels(*active), active->x, active->y);
    }
    uint32_t* bits = piece.bits();
    for (int y = 0; y < piece.height(); ++y) {
        const uint8_t* cover = mask.constScanLine(y);
        uint32_t* row = bits + size_t(y) * piece.stride();
        for (int x = 0; x < piece.width(); ++x) {
            // Every channel, alpha included, is scaled by coverage / 255. Coverage 128 turns alpha
            // 255 into div255(255 * 128) = 128, and coverage 0 clears the pixel.
            const uint32_t p = row[x], k = cover[x];
            row[x] = packArgb(div255(alphaOf(p) * k), div255(redOf(p) * k), div255(greenOf(p) * k), div255(blueOf(p) * k));
        }
    }
    Layer layer(active->name + " (refined)", state.docW, state.docH);
    layer.canvas = piece;
    const int at = state.activeLayerIdx;
    // Inserting at the active index moves the old active layer to at + 1. The new layer then
    // becomes the active layer and the only selected one.
    state.layers.insert(state.layers.begin() + at, std::move(layer));
    state.activeLayerIdx = at;
    state.selectedLayerIdxs = {at};
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    pushHistory(state, "New Layer");
}

// The coverage as the active layer's mask (kept where an existing mask also keeps).
void selectionToLayerMask(EditorState& state, const Selection& selection)
{
    Layer* layer = getActiveLayer(state);
    if (!layer || layer->isGroup || layer->canvas.isNull())
        return;
    const QImage cover = selectionCoverageIn(selection, layer->canvas.rect(), QPointF(layer->x, layer->y));
    Surface mask(layer->width(), layer->height());
    uint32_t* bits = mask.bits();
    for (int y = 0; y < mask.height(); ++y) {
        const uint8_t* c = cover.constScanLine(y);
        uint32_t* row = bits + size_t(y) * mask.stride();
        for (int x = 0; x < mask.width(); ++x) {
            uint32_t v = c[x];
            // An existing mask's red channel caps the value, read at the same layer coordinates,
            // so the result keeps only what both keep.
            if (layer->mask && !layer->mask->isNull())
                v = std::min(v, redOf(layer->mask->pixel(x, y)));
            row[x] = packArgb(255, v, v, v);
        }
    }
    layer->mask = mask;
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Refine Edge");
}

// Grow (by > 0) or Shrink: the rectangle by its formula, the coverage dilated or eroded to match.
void moveEdges(EditorState& state, int by, const QString& message)
{
    if (!state.selection) {
        toast(state, "No selection");
        return;
    }
    const QRectF rect = by > 0 ? grownRect(state, state.selection->bounds(), by) : shrunkRect(state.selection->bounds(), -by);
    QImage mask;
    // Only selections other than an unfeathered rectangle need their coverage reshaped; that
    // coverage is dilated or eroded by the same amount the box moves.
    if (state.selection->type != Selection::Type::Rect || state.selection->feather != 0) {
        mask = coverageOf(state);
        if (by > 0)
            dilateCoverage(mask, by);
        else
            erodeCoverage(mask, -by);
    }
    setSelection(state, withRect(*state.selection, rect, mask));
    toast(state, message);
}

} // namespace

void dilateCoverage(QImage& mask, int radius)
{
    morphology<true>(mask, radius);
}

void erodeCoverage(QImage& mask, int radius)
{
    morphology<false>(mask, radius);
}

void smoothCoverage(QImage& mask, int radius)
{
    if (mask.isNull() || radius <= 0)
        return;
    // A blur of twice the radius spreads each edge, and the cut at 128 below restores a hard edge.
    // Specks and notches too narrow to stay on their side of 128 after the blur vanish.
    featherCoverage(mask, 2 * radius);
    const int w = mask.width();
    uint8_t* base = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    parallelFor(0, mask.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* row = base + y * stride;
            for (int x = 0; x < w; ++x)
                row[x] = row[x] >= 128 ? 255 : 0;
        }
    }, 64);
}

void growSelection(EditorState& state)
{
    moveEdges(state, 5, "Selection grown");
}

void shrinkSelection(EditorState& state)
{
    moveEdges(state, -5, "Selection shrunk");
}

void smoothSelection(EditorState& state)
{
    if (!state.selection) {
        toast(state, "No selection");
        return;
    }
    const QImage before = coverageOf(state);
    QImage mask = before.copy();
    smoothCoverage(mask, RefineEdgeSettings{}.smooth);
    if (sameCoverage(before, mask)) {
        toast(state, "Selection already smooth");
        return;
    }
    setSelection(state, selectionFromMask(std::move(mask), state.selection->feather));
    toast(state, "Selection smoothed");
}

bool refineSelectionEdge(EditorState& state)
{
    if (!state.selection) {
        toast(state, "Make a selection first");
        return false;
    }
    return true;
}

void applyRefineEdge(EditorState& state, const RefineEdgeSettings& settings)
{
    if (!state.selection)
        return;
    const Selection before = *state.selection;
    const int smooth = std::clamp(settings.smooth, 0, 20);
    const int feather = std::clamp(settings.feather, 0, 50);
    const int shift = std::clamp(settings.shift, -20, 20);
    const int edge = std::clamp(settings.edge, 0, 20);
    QImage mask = coverageOf(state);
    if (edge > 0) {
        // The band lies within `edge` of the covered box; only that part of the picture is drawn.
        const QRect band = coverageBounds(mask).adjusted(-3 * edge, -3 * edge, 3 * edge, 3 * edge) & mask.rect();
        // Only the band is composited: the coverage's bounds grown by three times `edge` and cut
        // to the document.
        const TiledPicture& picture = mainComposite(state, band);
        refineEdgeByColour(mask, [&picture](QRect r) { return picture.copy(r); }, edge);
    }
    // The order is edge by colour, smooth, contract or expand, then feather. Feathering comes
    // last, so smoothing's threshold and the morphology never act on its soft edge.
    smoothCoverage(mask, smooth);
    if (shift > 0)
        dilateCoverage(mask, shift);
    else if (shift < 0)
        erodeCoverage(mask, -shift);
    QRectF rect = before.bounds();
    if (shift != 0)
        rect = shiftedRect(state, rect, shift);
    featherCoverage(mask, feather);
    Selection refined = before;
    refined.feather = feather;
    // The result stays a rectangle only if it was an unfeathered rectangle and no step changed its
    // shape; a feather of 1 or less still counts.
    const bool plainRect =
        before.type == Selection::Type::Rect && before.feather == 0 && smooth == 0 && feather <= 1 && edge == 0;
    if (plainRect) {
        refined = Selection::of(Selection::Type::Rect, rect.x(), rect.y(), rect.width(), rect.height());
        refined.feather = feather;
    } else {
        // Feathering spreads the coverage beyond the box: the box then follows what is covered.
        const QRect whole = feather > 1 || edge > 0 ? (coverageBounds(mask) | rect.toAlignedRect()) & mask.rect()
                                        : rect.toAlignedRect() & mask.rect();
        // Otherwise the coverage is cropped to its box and stored with the box's top-left as
        // origin.
        refined = Selection::ofCoverage(mask.copy(whole), whole.topLeft(), feather);
    }
    setSelection(state, refined);
    if (settings.output == RefineOutput::LayerMask)
        selectionToLayerMask(state, refined);
    else if (settings.output == RefineOutput::NewLayer)
        selectionToNewLayer(state, selectionMask(refined, state.docW, state.docH));
    toast(state, "Selection refined");
}

} // namespace tc
