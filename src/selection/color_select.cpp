/*
 * Builds colour-based selections in two layers: mask kernels that read a Surface and write
 * Format_Alpha8 masks, and editor entry points that feed them the main composite and turn the
 * masks into selections. Every kernel compares colours through straight(), which unpremultiplies a
 * pixel, and rgbDistance(), the per-channel absolute difference summed. Quick selection keeps its
 * coverage mask, bounding box and the coverage handle it last produced in EditorState, so strokes
 * accumulate only while that selection stays current. Color Range runs showColorRange, then
 * pickColorRangeTarget on a click, then applyColorRange or closeColorRange.
 */
#include "selection/color_select.h"

#include "core/composite_cache.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/parallel.h"
#include "selection/coverage_mask.h"
#include "selection/selection_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tc {
namespace {

// A pixel's unpremultiplied channels, 0..255 each, as ints so differences can go negative.
struct Straight {
    int r, g, b, a;
};

// Opaque pixels, the bulk of a photograph, need no division.
inline Straight straight(uint32_t p)
{
    const uint32_t a = alphaOf(p);
    if (a == 255)
        return {int(redOf(p)), int(greenOf(p)), int(blueOf(p)), 255};
    // Fully transparent pixels all read as (0,0,0,0) whatever colour bits they hold, so they match
    // each other and lie close to opaque black in RGB.
    if (a == 0)
        return {0, 0, 0, 0};
    uint8_t c[4];
    unpremultiply(p, c);
    return {c[0], c[1], c[2], c[3]};
}

// Ranges from 0 to 765; for example (10,20,30) against (13,18,30) gives 3 + 2 + 0 = 5. Alpha is
// left to the caller.
inline int rgbDistance(const Straight& a, const Straight& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Pointers to an Alpha8 image's rows, taken once: scanLine() checks for sharing on every call.
struct MaskRows {
    uint8_t* base;
    qsizetype stride;
    explicit MaskRows(QImage& image) : base(image.bits()), stride(image.bytesPerLine()) {}
    // The const operator still returns writable rows, so a const MaskRows can be used to write
    // into the mask.
    uint8_t* operator[](int y) const { return base + y * stride; }
};

bool rowHasCoverage(const uint8_t* row, int from, int to)
{
    for (int x = from; x <= to; ++x)
        if (row[x])
            return true;
    return false;
}

// `bounds` shrunk to the covered pixels it still holds (empty when none).
QRect tightenBounds(const QImage& mask, QRect bounds)
{
    int top = bounds.top(), bottom = bounds.bottom();
    // Empty rows are trimmed from both ends first, so the column scans only cover rows still
    // inside the box.
    while (top <= bottom && !rowHasCoverage(mask.constScanLine(top), bounds.left(), bounds.right()))
        ++top;
    while (bottom >= top && !rowHasCoverage(mask.constScanLine(bottom), bounds.left(), bounds.right()))
        --bottom;
    if (top > bottom)
        return {};
    const auto columnHas = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (mask.constScanLine(y)[x])
                return true;
        return false;
    };
    int left = bounds.left(), right = bounds.right();
    while (left <= right && !columnHas(left))
        ++left;
    while (right >= left && !columnHas(right))
        --right;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QImage floodFillRegion(const Surface& surface, QPoint seed, int maxDistance, QRect& bounds)
{
    bounds = QRect();
    if (surface.isNull() || !surface.rect().contains(seed))
        return {};
    const int w = surface.width(), h = surface.height();
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    const MaskRows marks(mask);
    const Straight target = straight(surface.pixel(seed.x(), seed.y()));
    const auto joins = [&](const uint32_t* row, int x) {
        const Straight c = straight(row[x]);
        // The seed's own pixel always joins, at distance 0. Alpha counts here, unlike in quick
        // selection and Color Range.
        return rgbDistance(c, target) + std::abs(c.a - target.a) <= maxDistance;
    };
    int minX = w, maxX = -1, minY = h, maxY = -1;
    std::vector<QPoint> seeds{seed};
    while (!seeds.empty()) {
        const QPoint s = seeds.back();
        seeds.pop_back();
        uint8_t* mark = marks[s.y()];
        // A seed can be pushed twice when two runs below or above reach the same pixel; the one
        // popped later finds it marked and is skipped.
        if (mark[s.x()])
            continue;
        const uint32_t* row = surface.row(s.y());
        int left = s.x(), right = s.x();
        // Growing left and right stops at marked pixels, so each row run is filled once and the
        // mask doubles as the visited set.
        while (left > 0 && !mark[left - 1] && joins(row, left - 1))
            --left;
        while (right < w - 1 && !mark[right + 1] && joins(row, right + 1))
            ++right;
        std::memset(mark + left, 255, size_t(right - left + 1));
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, s.y());
        maxY = std::max(maxY, s.y());
        // One seed per run of joining pixels on the rows above and below.
        for (const int y : {s.y() - 1, s.y() + 1}) {
            if (y < 0 || y >= h)
                continue;
            const uint8_t* next = marks[y];
            const uint32_t* nextRow = surface.row(y);
            bool inRun = false;
            for (int x = left; x <= right; ++x) {
                if (!next[x] && joins(nextRow, x)) {
                    // Only the first pixel of each joining run is pushed; the rest of the run is
                    // found when that seed expands sideways. For example, joining pixels at x =
                    // 3..5 and 8..9 over the run push two seeds, (3, y) and (8, y).
                    if (!inRun)
                        seeds.emplace_back(x, y);
                    inRun = true;
                } else {
                    inRun = false;
                }
            }
        }
    }
    // The seed itself always joins, so the box holds at least the seed and is never empty here.
    bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return mask;
}

QRect quickSelectStep(QImage& mask, QRect& bounds, const Surface& block, QPoint blockOrigin, QPoint seed, int radius,
                      int tolerance, QuickSelectMode mode)
{
    // The fill works in area-local coordinates: the seed's square clipped to both the block and
    // the mask.
    const QRect area = QRect(seed.x() - radius, seed.y() - radius, 2 * radius + 1, 2 * radius + 1) &
                       QRect(blockOrigin, block.size()) & mask.rect();
    if (area.isEmpty() || !area.contains(seed))
        return {};
    const int bw = area.width(), bh = area.height();
    const QPoint local = seed - blockOrigin;
    const Straight target = straight(block.pixel(local.x(), local.y()));
    // With radius 10, r2 = 100 and spread2 = 64: a pixel at distance 8 or more is taken but not
    // spread, one at 9 is taken, one beyond 10 is dropped.
    const double r2 = double(radius) * radius, spread2 = 0.64 * r2;
    std::vector<uint8_t> visited(size_t(bw) * bh, 0);
    std::vector<int> queue;
    // The reserve roughly covers the (2r + 1)-square the fill can reach, so the queue seldom
    // reallocates.
    queue.reserve(size_t(4 * radius * radius + 16));
    // ox and oy convert area-local coordinates to block coordinates; adding area.topLeft() gives
    // document coordinates.
    const int ox = area.left() - blockOrigin.x(), oy = area.top() - blockOrigin.y();
    const auto index = [&](int x, int y) { return y * bw + x; };
    const int sx = seed.x() - area.left(), sy = seed.y() - area.top();
    queue.push_back(index(sx, sy));
    visited[size_t(index(sx, sy))] = 1;
    const MaskRows rows(mask);
    const uint8_t value = mode == QuickSelectMode::Add ? 255 : 0;
    int minX = bw, maxX = -1, minY = bh, maxY = -1;
    // The queue is never popped; head walks it, so each index is read once in breadth-first order.
    for (size_t head = 0; head < queue.size(); ++head) {
        const int x = queue[head] % bw, y = queue[head] / bw;
        const double dx = x - sx, dy = y - sy, d2 = dx * dx + dy * dy;
        if (d2 > r2)
            continue;
        if (rgbDistance(straight(block.row(y + oy)[x + ox]), target) > tolerance)
            continue;
        rows[y + area.top()][x + area.left()] = value;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        if (d2 >= spread2)
            continue; // the outer fifth is taken but does not spread
        const auto visit = [&](int nx, int ny) {
            if (nx < 0 || ny < 0 || nx >= bw || ny >= bh)
                return;
            uint8_t& seen = visited[size_t(index(nx, ny))];
            if (!seen) {
                seen = 1;
                queue.push_back(index(nx, ny));
            }
        };
        visit(x - 1, y);
        visit(x + 1, y);
        visit(x, y - 1);
        visit(x, y + 1);
    }
    if (maxX < 0)
        return {};
    const QRect written = QRect(QPoint(minX, minY), QPoint(maxX, maxY)).translated(area.topLeft());
    // Adding only grows the box. Subtracting keeps it unless the cut reaches its edge, when it is
    // recomputed from the mask inside it.
    if (mode == QuickSelectMode::Add) {
        bounds |= written;
    } else if (!bounds.isEmpty()) {
        const QRect b = bounds;
        // Only a cut into the box's edge can make it smaller.
        const bool touchesEdge = written.intersects(b) &&
                                 (written.left() <= b.left() || written.right() >= b.right() ||
                                  written.top() <= b.top() || written.bottom() >= b.bottom());
        if (touchesEdge)
            bounds = tightenBounds(mask, b);
    }
    return written;
}

QImage colorRangeMask(const Surface& picture, std::array<uint8_t, 3> target, int maxDistance)
{
    QImage mask(picture.size(), QImage::Format_Alpha8);
    if (mask.isNull())
        return mask;
    const MaskRows rows(mask);
    // The target's alpha is not used: rgbDistance compares RGB only.
    const Straight t{target[0], target[1], target[2], 255};
    const int w = picture.width();
    parallelFor(0, picture.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* src = picture.row(y);
            uint8_t* out = rows[y];
            for (int x = 0; x < w; ++x)
                out[x] = rgbDistance(straight(src[x]), t) <= maxDistance ? 255 : 0;
        }
    }, 16);
    return mask;
}

QSize colorRangePreviewSize(int docW, int docH)
{
    // For 1000 x 500: k = min(0.2, 0.8) = 0.2, giving 200 x 100. For 100 x 1000: k = min(2, 0.4) =
    // 0.4, giving 40 x 400. The max(1, ...) keeps zero sizes from dividing by zero.
    const double k = std::min(200.0 / std::max(1, docW), 400.0 / std::max(1, docH));
    return QSize(std::max(1, int(std::lround(docW * k))), std::max(1, int(std::lround(docH * k))));
}

namespace {

// Works for any picture type with size() and pixel(x, y); Surface and TiledPicture both use it.
template <class Picture>
QImage previewOf(const Picture& picture, std::array<uint8_t, 3> target, int maxDistance)
{
    const int pw = picture.size().width(), ph = picture.size().height();
    const QSize size = colorRangePreviewSize(pw, ph);
    QImage out(size, QImage::Format_RGB32);
    if (pw <= 0 || ph <= 0)
        return out;
    // Same scale as colorRangePreviewSize, so preview pixel (u, v) samples picture pixel (u / k, v
    // / k) rounded down, clamped because of rounding at the far edges.
    const double k = std::min(200.0 / pw, 400.0 / ph);
    const Straight t{target[0], target[1], target[2], 255};
    for (int v = 0; v < size.height(); ++v) {
        const int y = std::min(ph - 1, int(std::floor(v / k)));
        auto* line = reinterpret_cast<uint32_t*>(out.scanLine(v));
        for (int u = 0; u < size.width(); ++u) {
            const int x = std::min(pw - 1, int(std::floor(u / k)));
            line[u] = rgbDistance(straight(picture.pixel(x, y)), t) <= maxDistance ? 0xffffffff : 0xff000000;
        }
    }
    return out;
}

} // namespace

QImage colorRangePreview(const Surface& picture, std::array<uint8_t, 3> target, int maxDistance)
{
    return previewOf(picture, target, maxDistance);
}

QImage colorRangePreview(const TiledPicture& picture, std::array<uint8_t, 3> target, int maxDistance)
{
    return previewOf(picture, target, maxDistance);
}

// ---- on the editor ----

void clearQuickSelection(EditorState& state)
{
    state._qsSelectionMask = QImage();
    state._qsBounds = QRect();
    // Clearing the produced handle is what stops the next stroke from counting the current
    // selection as its own.
    state._qsProduced.reset();
}

void _quickSelectAt(EditorState& state, double x, double y, int size, int edge, QuickSelectMode mode)
{
    if (state.docW <= 0 || state.docH <= 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    // The coverage belongs to the selection it made: once that selection is gone or replaced,
    // earlier strokes must not come back.
    const bool ours = state.selection && state._qsProduced && state.selection->coverage == state._qsProduced;
    QImage& mask = state._qsSelectionMask;
    if (!ours || mask.size() != QSize(state.docW, state.docH)) {
        mask = QImage(state.docW, state.docH, QImage::Format_Alpha8);
        mask.fill(0);
        state._qsBounds = QRect();
        state._qsProduced.reset();
    }
    // Points past the document edge are clamped onto it, so a stroke that wanders off the canvas
    // still selects at the border.
    const QPoint seed(std::clamp(int(std::floor(x)), 0, state.docW - 1), std::clamp(int(std::floor(y)), 0, state.docH - 1));
    const int radius = std::max(1, size);
    const QRect reach = QRect(seed.x() - radius, seed.y() - radius, 2 * radius + 1, 2 * radius + 1) & mask.rect();
    // The block holds only the composite's pixels within reach, its origin at reach.topLeft(),
    // which quickSelectStep needs as blockOrigin.
    const Surface block = mainComposite(state, reach).copy(reach);
    // edge x 8 gives the RGB tolerance, e.g. edge 5 gives 40.
    quickSelectStep(mask, state._qsBounds, block, reach.topLeft(), seed, radius, edge * 8, mode);
    const QRect b = state._qsBounds;
    if (b.isEmpty()) {
        // An empty box after subtracting means nothing is covered; the selection is dropped only
        // if it was the one these strokes made.
        if (mode == QuickSelectMode::Subtract && ours)
            setSelection(state, std::nullopt);
        state._qsProduced.reset();
        return;
    }
    // Below 2 x 2 the coverage is kept for later strokes but the selection is left as it was.
    if (b.width() < 2 || b.height() < 2)
        return;
    Selection s = Selection::ofCoverage(mask.copy(b), b.topLeft());
    // The handle is stored before the move so that the next call's comparison with
    // selection->coverage recognises this selection.
    state._qsProduced = s.coverage;
    setSelection(state, std::move(s));
}

void showColorRange(EditorState& state)
{
    state.colorRangeTarget.reset();
    state._colorRangePicking = true;
    toast(state, "Click on the canvas to pick a color");
}

bool pickColorRangeTarget(EditorState& state, double x, double y)
{
    // Clicks are refused when no pick is open or when they fall outside the document, so the click
    // stays with the tool.
    if (!state._colorRangePicking || x < 0 || y < 0 || x >= state.docW || y >= state.docH)
        return false;
    const auto px = _readMainPixel(state, x, y);
    state.colorRangeTarget = std::array<uint8_t, 3>{px[0], px[1], px[2]};
    state._colorRangePicking = false;
    // The picked callback runs once, and only after the target has been stored.
    if (state._colorRangePicked)
        state._colorRangePicked();
    return true;
}

void applyColorRange(EditorState& state, int fuzziness)
{
    if (state.colorRangeTarget) {
        // Fuzziness 1..200 becomes an RGB distance of 3..600; for example, 40 gives 120, about 40
        // per channel on average.
        QImage mask = colorRangeMask(mainComposite(state).copy(QRect(0, 0, state.docW, state.docH)), *state.colorRangeTarget, 3 * std::clamp(fuzziness, 1, 200));
        // When no pixel matches, selectionFromMask yields nothing and the old selection stays,
        // though the toast still shows.
        if (auto selection = selectionFromMask(std::move(mask), 0))
            setSelection(state, std::move(selection));
        toast(state, "Color range selected");
    }
    // Runs on both paths, so the pick and its callback are always closed.
    closeColorRange(state);
}

void closeColorRange(EditorState& state)
{
    state._colorRangePicking = false;
    state._colorRangePicked = nullptr;
}

} // namespace tc
