#include "selection/coverage_mask.h"

#include "core/blur.h"
#include "core/parallel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace tc {
namespace {

constexpr int kBandRows = 64;

// Writable rows of an image for workers: QImage::scanLine() detaches and counts, which must not
// run on several threads at once, so the pointer is taken once on the calling thread.
struct Rows {
    uint8_t* base;
    qsizetype stride;
    explicit Rows(QImage& image) : base(image.bits()), stride(image.bytesPerLine()) {}
    uint8_t* operator[](int y) const { return base + y * stride; }
};

void zeroFill(QImage& image)
{
    const int w = image.width();
    const Rows rows(image);
    parallelFor(0, image.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memset(rows[y], 0, size_t(w));
    }, 64);
}

// Rasterises `path` (anti-aliased, its own fill rule) over `area` of the grid in bands of rows
// split over the pool; `sink(top, rows, band)` receives each band, whose column 0 is
// area.left(). Each worker paints its own copy of the path: QPainterPath caches bounds lazily
// and is not safe to read from several threads at once.
template <class Sink>
void rasterizeBands(const QPainterPath& path, QRect area, Sink&& sink)
{
    if (area.isEmpty())
        return;
    const int bands = (area.height() + kBandRows - 1) / kBandRows;
    parallelFor(0, bands, [&](int b0, int b1) {
        QPainterPath local;
        local.addPath(path);
        local.setFillRule(path.fillRule());
        QImage band(area.width(), kBandRows, QImage::Format_Alpha8);
        for (int b = b0; b < b1; ++b) {
            const int top = area.top() + b * kBandRows;
            const int rows = std::min(kBandRows, area.bottom() + 1 - top);
            band.fill(0);
            {
                QPainter p(&band);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.translate(-area.left(), -top);
                p.fillPath(local, Qt::black);
            }
            sink(top, rows, band);
        }
    }, 1);
}

QRect shapeArea(const QPainterPath& path)
{
    return path.controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Index of the first byte of p[0..n) that is not 0, or n.
int firstNonZero(const uint8_t* p, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w != 0)
            break;
    }
    for (; i < n; ++i)
        if (p[i])
            return i;
    return n;
}

int lastNonZero(const uint8_t* p, int n)
{
    int i = n;
    for (; i >= 8; i -= 8) {
        uint64_t w;
        std::memcpy(&w, p + i - 8, 8);
        if (w != 0)
            break;
    }
    for (; i > 0; --i)
        if (p[i - 1])
            return i - 1;
    return -1;
}

// ---- feathering ----

struct Box {
    int left, right;
};

// The three boxes of the canvas blur (see core/blur.cpp): odd d gives three centred boxes; even
// d two boxes offset half a pixel either way, then one centred box of d + 1.
std::array<Box, 3> boxesFor(int d)
{
    if (d % 2 == 1)
        return {{{d / 2, d / 2}, {d / 2, d / 2}, {d / 2, d / 2}}};
    return {{{d / 2, d / 2 - 1}, {d / 2 - 1, d / 2}, {d / 2, d / 2}}};
}

// Rounded sum / n for sums up to 255 n (n < 256), exactly: (sum + n/2) * ceil(2^23 / n) >> 23.
struct Average {
    uint32_t half, mul;
    explicit Average(int n) : half(uint32_t(n / 2)), mul(uint32_t(((1u << 23) + n - 1) / n)) {}
    uint8_t operator()(uint32_t sum) const { return uint8_t(((sum + half) * mul) >> 23); }
};

// Output positions [from, to) of a box over `in`, which holds valid samples for every position
// the window reaches. `lanes` samples lie side by side at each position (1 along a row, a strip
// of columns down a column), `lanes` apart.
void boxPass(const uint8_t* in, uint8_t* out, int from, int to, Box box, int lanes, uint32_t* sums)
{
    const Average avg(box.left + box.right + 1);
    for (int c = 0; c < lanes; ++c)
        sums[c] = 0;
    for (int k = from - box.left; k <= from + box.right; ++k)
        for (int c = 0; c < lanes; ++c)
            sums[c] += in[size_t(k) * lanes + c];
    for (int i = from; i < to; ++i) {
        uint8_t* o = out + size_t(i) * lanes;
        for (int c = 0; c < lanes; ++c)
            o[c] = avg(sums[c]);
        if (i + 1 == to)
            break;
        const uint8_t* add = in + size_t(i + box.right + 1) * lanes;
        const uint8_t* sub = in + size_t(i - box.left) * lanes;
        for (int c = 0; c < lanes; ++c)
            sums[c] += uint32_t(add[c]) - uint32_t(sub[c]);
    }
}

// The three boxes over a padded line of `length` positions whose first and last `pad` are
// context; the result lands in `a` at [pad, length - pad).
void threeBoxes(const std::array<Box, 3>& boxes, uint8_t* a, uint8_t* b, int length, int lanes, uint32_t* sums)
{
    int lo = 0, hi = length;
    uint8_t* bufs[2] = {a, b};
    for (int k = 0; k < 3; ++k) {
        lo += boxes[k].left;
        hi -= boxes[k].right;
        boxPass(bufs[k % 2], bufs[(k + 1) % 2], lo, hi, boxes[k], lanes, sums);
    }
    // Three passes end in b; bring the result back to a.
    std::memcpy(a + size_t(lo) * lanes, b + size_t(lo) * lanes, size_t(hi - lo) * lanes);
}

// Where the blur can change anything along a line: within `pad` of a position whose sample
// differs from its predecessor (a window over equal samples averages to the same value).
// Intervals closer than `pad` are merged, so blurring them in place one after the other never
// reads what an earlier one wrote.
template <class Differs>
std::vector<std::pair<int, int>> changeIntervals(int n, int pad, Differs&& differs)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 1; i < n; i = differs.next(i)) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        const int a = std::max(0, i - pad), b = std::min(n, i + pad);
        if (!out.empty() && a < out.back().second + pad)
            out.back().second = b;
        else
            out.emplace_back(a, b);
        ++i;
    }
    return out;
}

struct RowChanges {
    const uint8_t* row;
    int n;
    bool operator()(int i) const { return row[i] != row[i - 1]; }
    // Skips eight positions at a time while the samples repeat.
    int next(int i) const
    {
        while (i + 8 <= n) {
            uint64_t a, b;
            std::memcpy(&a, row + i, 8);
            std::memcpy(&b, row + i - 1, 8);
            if (a != b)
                break;
            i += 8;
        }
        return i;
    }
};

struct StripChanges {
    const Rows& rows;
    int x0, lanes;
    bool operator()(int y) const { return std::memcmp(rows[y] + x0, rows[y - 1] + x0, size_t(lanes)) != 0; }
    int next(int y) const { return y; }
};

void blurRows(QImage& mask, const std::array<Box, 3>& boxes, int pad)
{
    const int w = mask.width();
    const Rows rows(mask);
    parallelFor(0, mask.height(), [&](int y0, int y1) {
        std::vector<uint8_t> a, b;
        uint32_t sum = 0;
        for (int y = y0; y < y1; ++y) {
            uint8_t* row = rows[y];
            for (const auto& [from, to] : changeIntervals(w, pad, RowChanges{row, w})) {
                const int length = to - from + 2 * pad;
                a.resize(size_t(length));
                b.resize(size_t(length));
                for (int k = 0; k < length; ++k)
                    a[size_t(k)] = row[std::clamp(from - pad + k, 0, w - 1)];
                threeBoxes(boxes, a.data(), b.data(), length, 1, &sum);
                std::memcpy(row + from, a.data() + pad, size_t(to - from));
            }
        }
    }, 16);
}

void blurColumns(QImage& mask, const std::array<Box, 3>& boxes, int pad)
{
    constexpr int kStrip = 64;
    const int w = mask.width(), h = mask.height();
    const int strips = (w + kStrip - 1) / kStrip;
    const Rows rows(mask);
    parallelFor(0, strips, [&](int s0, int s1) {
        std::vector<uint8_t> a, b;
        uint32_t sums[kStrip];
        for (int s = s0; s < s1; ++s) {
            const int x0 = s * kStrip, lanes = std::min(kStrip, w - x0);
            for (const auto& [from, to] : changeIntervals(h, pad, StripChanges{rows, x0, lanes})) {
                const int length = to - from + 2 * pad;
                a.resize(size_t(length) * lanes);
                b.resize(size_t(length) * lanes);
                for (int k = 0; k < length; ++k)
                    std::memcpy(a.data() + size_t(k) * lanes, rows[std::clamp(from - pad + k, 0, h - 1)] + x0,
                                size_t(lanes));
                threeBoxes(boxes, a.data(), b.data(), length, lanes, sums);
                for (int y = from; y < to; ++y)
                    std::memcpy(rows[y] + x0, a.data() + size_t(y - from + pad) * lanes, size_t(lanes));
            }
        }
    }, 1);
}

// Copies the part of a mask selection's coverage that falls on `grid` (Format_Alpha8) whose pixel
// (0, 0) lies at document pixel `origin`; everything else of the grid becomes 0.
void copyCoverage(const Selection& selection, QImage& grid, QPoint origin)
{
    const QImage& src = *selection.coverage;
    // Grid pixel (u, v) reads coverage pixel (u + dx, v + dy).
    const int dx = origin.x() - int(selection.x), dy = origin.y() - int(selection.y);
    const int w = grid.width();
    const int u0 = std::clamp(-dx, 0, w), u1 = std::clamp(src.width() - dx, u0, w);
    const Rows rows(grid);
    parallelFor(0, grid.height(), [&](int v0, int v1) {
        for (int v = v0; v < v1; ++v) {
            uint8_t* row = rows[v];
            const int cy = v + dy;
            if (cy < 0 || cy >= src.height() || u1 <= u0) {
                std::memset(row, 0, size_t(w));
                continue;
            }
            std::memset(row, 0, size_t(u0));
            std::memcpy(row + u0, src.constScanLine(cy) + u0 + dx, size_t(u1 - u0));
            std::memset(row + u1, 0, size_t(w - u1));
        }
    }, 64);
}

} // namespace

QImage selectionMask(const Selection& selection, int docW, int docH)
{
    QImage out(std::max(docW, 0), std::max(docH, 0), QImage::Format_Alpha8);
    if (out.isNull())
        return out;
    if (selection.isMask()) {
        if (selection.coverage)
            copyCoverage(selection, out, QPoint(0, 0));
        else
            zeroFill(out);
        return out;
    }
    zeroFill(out);
    const QPainterPath path = selection.shapePath();
    const QRect area = shapeArea(path) & out.rect();
    const Rows rows(out);
    rasterizeBands(path, area, [&](int top, int count, const QImage& band) {
        for (int r = 0; r < count; ++r)
            std::memcpy(rows[top + r] + area.left(), band.constScanLine(r), size_t(area.width()));
    });
    return out;
}

QImage selectionCoverageIn(const Selection& selection, QRect area, QPointF origin)
{
    QImage out(area.size(), QImage::Format_Alpha8);
    if (out.isNull())
        return out;
    if (selection.isMask()) {
        const QPoint whole(int(std::lround(origin.x())), int(std::lround(origin.y())));
        if (selection.coverage)
            copyCoverage(selection, out, whole + area.topLeft());
        else
            zeroFill(out);
        return out;
    }
    zeroFill(out);
    QPainterPath path = selection.shapePath();
    path.translate(-origin);
    const QRect painted = shapeArea(path) & area;
    const Rows rows(out);
    rasterizeBands(path, painted, [&](int top, int count, const QImage& band) {
        for (int r = 0; r < count; ++r)
            std::memcpy(rows[top - area.top() + r] + (painted.left() - area.left()), band.constScanLine(r),
                        size_t(painted.width()));
    });
    return out;
}

void mergeShape(QImage& mask, const Selection& shape, CoverageOp op)
{
    auto combine = [op](uint8_t* m, const uint8_t* s, int n) {
        if (op == CoverageOp::Add)
            for (int i = 0; i < n; ++i)
                m[i] = std::max(m[i], s[i]);
        else
            for (int i = 0; i < n; ++i)
                m[i] = std::min<uint8_t>(m[i], uint8_t(255 - s[i]));
    };
    if (shape.isMask()) {
        // Beyond its coverage rectangle a mask covers nothing, which changes nothing either way.
        if (!shape.coverage)
            return;
        const QImage& s = *shape.coverage;
        const QRect over = shape.coverageRect() & mask.rect();
        const Rows rows(mask);
        parallelFor(over.top(), over.bottom() + 1, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                combine(rows[y] + over.left(), s.constScanLine(y - int(shape.y)) + (over.left() - int(shape.x)), over.width());
        }, 64);
        return;
    }
    const QPainterPath path = shape.shapePath();
    const QRect area = shapeArea(path) & mask.rect();
    const Rows rows(mask);
    rasterizeBands(path, area, [&](int top, int count, const QImage& band) {
        for (int r = 0; r < count; ++r)
            combine(rows[top + r] + area.left(), band.constScanLine(r), area.width());
    });
}

void invertCoverage(QImage& mask)
{
    const int w = mask.width();
    const Rows rows(mask);
    parallelFor(0, mask.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* row = rows[y];
            for (int x = 0; x < w; ++x)
                row[x] = uint8_t(255 - row[x]);
        }
    }, 64);
}

void featherCoverage(QImage& mask, int radius)
{
    const int d = boxBlurSize(radius / 2.0);
    if (d <= 1 || mask.isNull())
        return;
    const auto boxes = boxesFor(d);
    const int pad = boxes[0].left + boxes[1].left + boxes[2].left;
    blurRows(mask, boxes, pad);
    blurColumns(mask, boxes, pad);
}

QRect coverageBounds(const QImage& mask)
{
    std::mutex lock;
    int left = mask.width(), right = -1, top = mask.height(), bottom = -1;
    const int w = mask.width();
    parallelFor(0, mask.height(), [&](int y0, int y1) {
        int l = w, r = -1, t = -1, b = -1;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = mask.constScanLine(y);
            const int first = firstNonZero(row, w);
            if (first == w)
                continue;
            if (t < 0)
                t = y;
            b = y;
            l = std::min(l, first);
            r = std::max(r, lastNonZero(row, w));
        }
        if (t < 0)
            return;
        std::lock_guard guard(lock);
        left = std::min(left, l);
        right = std::max(right, r);
        top = std::min(top, t);
        bottom = std::max(bottom, b);
    }, 64);
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

std::optional<Selection> selectionFromMask(QImage mask, int feather)
{
    const QRect bounds = coverageBounds(mask);
    if (bounds.isEmpty())
        return std::nullopt;
    return Selection::ofCoverage(bounds == mask.rect() ? std::move(mask) : mask.copy(bounds), bounds.topLeft(), feather);
}

} // namespace tc
