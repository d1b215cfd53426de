#include "selection/selection_outline.h"

#include "core/editor_state.h"
#include "core/parallel.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace tc {
namespace {

// Coverage at or above this is inside; the contour runs where interpolation reaches 127.5.
constexpr int kInside = 128;
constexpr double kLevel = 127.5;

// Crossing edges of the sample grid. Samples (i, j) sit at pixel centres (i + 0.5, j + 0.5)
// for i in -1..w and j in -1..h (the ring outside the mask reads 0); edge ids pack the sample
// and whether the edge runs right (horizontal) or down (vertical) from it.
struct Grid {
    const QImage& mask;
    int w, h;

    int sample(int i, int j) const
    {
        return i < 0 || j < 0 || i >= w || j >= h ? 0 : mask.constScanLine(j)[i];
    }
    uint64_t horizontal(int i, int j) const { return (uint64_t(j + 1) * uint64_t(w + 2) + uint64_t(i + 1)) * 2; }
    uint64_t vertical(int i, int j) const { return horizontal(i, j) + 1; }

    QPointF crossing(uint64_t id) const
    {
        const bool down = id & 1;
        const uint64_t cell = id / 2;
        const int i = int(cell % uint64_t(w + 2)) - 1, j = int(cell / uint64_t(w + 2)) - 1;
        const int a = sample(i, j), b = down ? sample(i, j + 1) : sample(i + 1, j);
        const double t = (kLevel - a) / double(b - a);
        return down ? QPointF(i + 0.5, j + 0.5 + t) : QPointF(i + 0.5 + t, j + 0.5);
    }
};

struct Segment {
    uint64_t from, to;
    bool operator<(const Segment& o) const { return from < o.from; }
};

// The directed pieces of contour inside cell (i, j), whose corners are samples (i, j),
// (i + 1, j), (i + 1, j + 1), (i, j + 1) clockwise on screen. Going clockwise, an edge whose
// corners go from outside to inside is where the contour enters; it leaves by the next edge
// going from inside to outside, which keeps the inside on its left. In the two saddle cases the
// centre's average decides whether the inside corners join.
void cellSegments(const Grid& g, int i, int j, int corners[4], std::vector<Segment>& out)
{
    const uint64_t edges[4] = {g.horizontal(i, j), g.vertical(i + 1, j), g.horizontal(i, j + 1), g.vertical(i, j)};
    bool in[4];
    for (int k = 0; k < 4; ++k)
        in[k] = corners[k] >= kInside;
    const bool saddle = in[0] == in[2] && in[1] == in[3] && in[0] != in[1];
    const bool joined = saddle && corners[0] + corners[1] + corners[2] + corners[3] >= 4 * kLevel;
    for (int k = 0; k < 4; ++k) {
        if (in[k] || !in[(k + 1) % 4])
            continue; // not an entry
        // Exit: the next edge clockwise, or in a joined saddle the previous one.
        const int exit = joined ? (k + 3) % 4 : [&] {
            for (int n = 1; n < 4; ++n)
                if (in[(k + n) % 4] && !in[(k + n + 1) % 4])
                    return (k + n) % 4;
            return k;
        }();
        out.push_back({edges[k], edges[exit]});
    }
}

// Whether all eight cells from (i, j) rightwards are on one side: their corner samples across
// both rows are all inside or all outside.
bool uniformRun(const uint8_t* top, const uint8_t* bottom)
{
    uint64_t a, b;
    std::memcpy(&a, top, 8);
    std::memcpy(&b, bottom, 8);
    constexpr uint64_t high = 0x8080808080808080ull;
    const uint64_t ha = a & high, hb = b & high;
    const bool same = ha == hb && (ha == 0 || ha == high);
    return same && ((top[8] & 0x80) == (ha & 0x80)) && ((bottom[8] & 0x80) == (ha & 0x80));
}

std::vector<Segment> contourSegments(const Grid& g)
{
    // Cells j = -1 .. h - 1; workers take bands of cell rows.
    std::mutex lock;
    std::vector<std::vector<Segment>> parts;
    parallelFor(-1, g.h, [&](int j0, int j1) {
        std::vector<Segment> segs;
        for (int j = j0; j < j1; ++j) {
            const bool inner = j >= 0 && j + 1 < g.h;
            const uint8_t* top = inner ? g.mask.constScanLine(j) : nullptr;
            const uint8_t* bottom = inner ? g.mask.constScanLine(j + 1) : nullptr;
            for (int i = -1; i < g.w; ++i) {
                if (inner && i >= 0 && i + 9 <= g.w && uniformRun(top + i, bottom + i)) {
                    i += 7;
                    continue;
                }
                int c[4] = {g.sample(i, j), g.sample(i + 1, j), g.sample(i + 1, j + 1), g.sample(i, j + 1)};
                const int inside = (c[0] >= kInside) + (c[1] >= kInside) + (c[2] >= kInside) + (c[3] >= kInside);
                if (inside != 0 && inside != 4)
                    cellSegments(g, i, j, c, segs);
            }
        }
        std::lock_guard guard(lock);
        parts.push_back(std::move(segs));
    }, 32);
    std::vector<Segment> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Drops points on the straight line between their neighbours: hard-edged masks give long runs
// of them.
void appendSimplified(QPainterPath& path, const std::vector<QPointF>& pts)
{
    const size_t n = pts.size();
    auto straight = [&](size_t k) {
        const QPointF a = pts[(k + n - 1) % n], b = pts[k], c = pts[(k + 1) % n];
        const QPointF u = b - a, v = c - b;
        return std::abs(u.x() * v.y() - u.y() * v.x()) < 1e-9 && u.x() * v.x() + u.y() * v.y() > 0;
    };
    bool started = false;
    for (size_t k = 0; k < n; ++k) {
        if (n > 3 && straight(k))
            continue;
        if (!started)
            path.moveTo(pts[k]);
        else
            path.lineTo(pts[k]);
        started = true;
    }
    if (started)
        path.closeSubpath();
}

struct OutlineCache {
    std::mutex lock;
    std::weak_ptr<const QImage> mask;
    const QImage* key = nullptr;
    QPainterPath outline;
};

OutlineCache& outlineCache()
{
    static OutlineCache cache;
    return cache;
}

} // namespace

QPainterPath coverageOutline(const QImage& mask)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8)
        return path;
    const Grid grid{mask, mask.width(), mask.height()};
    std::vector<Segment> segs = contourSegments(grid);
    std::sort(segs.begin(), segs.end());
    std::vector<bool> used(segs.size(), false);
    auto find = [&](uint64_t from) {
        const auto it = std::lower_bound(segs.begin(), segs.end(), Segment{from, 0});
        return it != segs.end() && it->from == from ? size_t(it - segs.begin()) : segs.size();
    };
    std::vector<QPointF> pts;
    for (size_t start = 0; start < segs.size(); ++start) {
        if (used[start])
            continue;
        pts.clear();
        for (size_t k = start; k < segs.size() && !used[k]; k = find(segs[k].to)) {
            used[k] = true;
            pts.push_back(grid.crossing(segs[k].from));
        }
        appendSimplified(path, pts);
    }
    return path;
}

QPainterPath selectionOutline(const Selection& s)
{
    if (s.isMask()) {
        if (!s.coverage)
            return {};
        // Kept in the coverage's own pixels, so a moved selection reuses it.
        OutlineCache& cache = outlineCache();
        std::lock_guard guard(cache.lock);
        if (cache.key != s.coverage.get() || cache.mask.lock() != s.coverage) {
            cache.outline = coverageOutline(*s.coverage);
            cache.mask = s.coverage;
            cache.key = s.coverage.get();
        }
        return cache.outline.translated(s.x, s.y);
    }
    QPainterPath p;
    switch (s.type) {
    case Selection::Type::Rect:
        p.addRect(QRectF(s.x + 0.5, s.y + 0.5, s.w, s.h));
        break;
    case Selection::Type::Ellipse:
        p.addEllipse(QRectF(s.x, s.y, s.w, s.h).normalized());
        break;
    case Selection::Type::Lasso:
        if (s.path.size() > 2)
            p = s.shapePath();
        break;
    case Selection::Type::Mask:
        break;
    }
    return p;
}

void renderSelection(QPainter& p, const QPainterPath& outline, int marchOffset)
{
    if (outline.isEmpty())
        return;
    p.save();
    p.setBrush(Qt::NoBrush);
    for (const auto& [colour, offset] : {std::pair{Qt::white, marchOffset}, std::pair{Qt::black, marchOffset + 5}}) {
        // One screen pixel wide at every zoom: visible when zoomed far out, clean when far in.
        QPen pen(colour, 1.0);
        pen.setCosmetic(true);
        pen.setDashPattern({5.0, 5.0});
        pen.setDashOffset(offset);
        p.setPen(pen);
        p.drawPath(outline);
    }
    p.restore();
}

bool _marchAnts(EditorState& state)
{
    if (!state.selection)
        return false;
    state._marchOffset = (state._marchOffset + 1) % 10;
    return true;
}

} // namespace tc
