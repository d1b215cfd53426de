/*
 * Keeps the composited document as a pyramid of tiled pictures, level k reduced by 2^k on each
 * side, drawn lazily within a memory budget. TiledPicture holds one picture in 256-pixel tiles
 * allocated on first write and counts their bytes. CompositeCache::level widens a request to whole
 * tiles, pins them, and redraws their stale parts chunk by chunk: level 0 through the Renderer,
 * higher levels through the ReducedRenderer or by fetching level k - 1 and halving it. Each chunk
 * ends with trim, which drops the least recently touched unpinned tiles and marks their area stale
 * again.
 */
#include "core/composite_cache.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tc {

// ---- TiledPicture ----

void TiledPicture::reset(QSize size)
{
    // An invalid size becomes an empty picture. Every slot starts null: 1000 x 600 gives 4 x 3 =
    // 12 slots, costing nothing until written.
    m_size = size.isValid() ? size : QSize();
    m_tiles.clear();
    m_tiles.resize(size_t(tilesX()) * size_t((m_size.height() + kTile - 1) / kTile));
    m_bytes = 0;
}

QRect TiledPicture::tileRect(int index) const
{
    // Row-major index, clipped to the picture, so edge tiles are narrower: at width 1000, tile 3
    // spans x 768..999.
    const int tx = index % tilesX(), ty = index / tilesX();
    return QRect(tx * kTile, ty * kTile, kTile, kTile) & rect();
}

std::vector<int> TiledPicture::tilesIn(QRect r) const
{
    std::vector<int> out;
    r &= rect();
    if (r.isEmpty())
        return out;
    // right() and bottom() are inclusive, so a rectangle ending at 255 stays in the first tile.
    for (int ty = r.top() / kTile; ty <= r.bottom() / kTile; ++ty)
        for (int tx = r.left() / kTile; tx <= r.right() / kTile; ++tx)
            out.push_back(ty * tilesX() + tx);
    return out;
}

Surface& TiledPicture::tileForWrite(int index)
{
    Surface& t = m_tiles[size_t(index)];
    // Allocation happens only here and the byte count follows it; drop undoes both.
    if (t.isNull()) {
        const QRect r = tileRect(index);
        t = Surface(r.width(), r.height());
        m_bytes += t.byteCount();
    }
    return t;
}

void TiledPicture::drop(int index)
{
    Surface& t = m_tiles[size_t(index)];
    m_bytes -= t.byteCount();
    t = Surface();
}

uint32_t TiledPicture::pixel(int x, int y) const
{
    if (!rect().contains(x, y))
        return 0;
    const Surface& t = m_tiles[size_t((y / kTile) * tilesX() + x / kTile)];
    return t.isNull() ? 0 : t.pixel(x % kTile, y % kTile);
}

void TiledPicture::copyTo(QRect r, Surface& out, QPoint at) const
{
    r &= rect();
    if (r.isEmpty() || out.isNull())
        return;
    const std::vector<int> tiles = tilesIn(r);
    uint32_t* dst = out.bits(QRect(at, r.size()) & out.rect());
    const int stride = out.stride();
    parallelFor(0, int(tiles.size()), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            const QRect tr = tileRect(tiles[size_t(i)]);
            const QRect part = tr & r;
            const Surface& t = m_tiles[size_t(tiles[size_t(i)])];
            for (int y = part.top(); y <= part.bottom(); ++y) {
                // Rows outside out are skipped and x0..x1 clip the columns, so `at` may place the
                // copy partly off out. Tiles never written copy as zeros.
                const int oy = y - r.top() + at.y(), ox = part.left() - r.left() + at.x();
                if (oy < 0 || oy >= out.height())
                    continue;
                const int x0 = std::max(0, -ox), x1 = std::min(part.width(), out.width() - ox);
                if (x1 <= x0)
                    continue;
                uint32_t* o = dst + size_t(oy) * stride + ox;
                if (t.isNull())
                    std::fill(o + x0, o + x1, 0u);
                else
                    std::memcpy(o + x0, t.row(y - tr.top()) + (part.left() - tr.left()) + x0, size_t(x1 - x0) * 4);
            }
        }
    }, 4);
}

Surface TiledPicture::copy(QRect r) const
{
    r &= rect();
    Surface out(r.width(), r.height());
    copyTo(r, out, QPoint(0, 0));
    return out;
}

void TiledPicture::write(const Surface& from, QRect fromRect, QPoint at)
{
    const QRect r = QRect(at, fromRect.size()) & rect();
    if (r.isEmpty())
        return;
    const std::vector<int> tiles = tilesIn(r);
    // Tiles are allocated on the calling thread before the parallel copy, since tileForWrite
    // changes m_bytes and the tile slots.
    std::vector<uint32_t*> bits;
    for (int index : tiles)
        bits.push_back(tileForWrite(index).bits());
    parallelFor(0, int(tiles.size()), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            const QRect tr = tileRect(tiles[size_t(i)]);
            const QRect part = tr & r;
            const int stride = m_tiles[size_t(tiles[size_t(i)])].stride();
            // fromRect is not clipped against from, so it must lie within from.
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::memcpy(bits[size_t(i)] + size_t(y - tr.top()) * stride + (part.left() - tr.left()),
                            from.row(y - at.y() + fromRect.top()) + (part.left() - at.x() + fromRect.left()),
                            size_t(part.width()) * 4);
        }
    }, 4);
}

// ---- CompositeCache ----

namespace {

// Document pixels drawn at once at level 0: large enough to spread over the thread pool, small
// enough that the temporary surface stays a few megabytes.
constexpr int kRenderChunk = 1024;
constexpr int kMaxLevel = 12;

QSize levelSize(QSize doc, int k)
{
    const int s = 1 << k;
    // Rounded up so a partly covered block still gets a pixel: width 1001 at k = 2 gives 251.
    return QSize((doc.width() + s - 1) / s, (doc.height() + s - 1) / s);
}

// The whole tiles around a level rectangle.
QRect tileBox(const TiledPicture& p, QRect r)
{
    r &= p.rect();
    if (r.isEmpty())
        return {};
    const int t = TiledPicture::kTile;
    // Widened to tile boundaries, then clipped: x 300..700 becomes 256..767.
    return QRect(QPoint(r.left() / t * t, r.top() / t * t), QPoint((r.right() / t + 1) * t - 1, (r.bottom() / t + 1) * t - 1)) &
           p.rect();
}

std::vector<QRect> rectsOf(const QRegion& region)
{
    // Few large rectangles draw faster than many small ones.
    std::vector<QRect> rects(region.begin(), region.end());
    // Past eight pieces the bounding rectangle is drawn, which may redraw pixels that were not
    // stale.
    if (rects.size() > 8)
        rects = {region.boundingRect()};
    return rects;
}

// Averages 2 x 2 blocks of `from` into `to` inside the level rectangle `r` of `to`. Work goes by
// tiles of `from`: a tile of `from` lands inside one tile of `to`, since tiles are of even size.
void reduceInto(const TiledPicture& from, TiledPicture& to, QRect r)
{
    r &= to.rect();
    if (r.isEmpty())
        return;
    const QRect source(2 * r.left(), 2 * r.top(), 2 * r.width(), 2 * r.height());
    const std::vector<int> tiles = from.tilesIn(source);
    struct Job {
        int from;
        uint32_t* to;
        int stride;
        QRect toTile;
    };
    std::vector<Job> jobs;
    for (int index : tiles) {
        const QRect fr = from.tileRect(index);
        // A from tile starts at a multiple of 256, so it halves into a 128-pixel span inside one
        // to tile, found from its top-left.
        const int toIndex = to.tilesIn(QRect(fr.left() / 2, fr.top() / 2, 1, 1)).front();
        Surface& t = to.tileForWrite(toIndex);
        jobs.push_back({index, t.bits(), t.stride(), to.tileRect(toIndex)});
    }
    const int fw = from.size().width(), fh = from.size().height();
    parallelFor(0, int(jobs.size()), [&](int j0, int j1) {
        std::vector<uint32_t> zero(TiledPicture::kTile, 0);
        for (int j = j0; j < j1; ++j) {
            const Job& job = jobs[size_t(j)];
            const QRect fr = from.tileRect(job.from);
            const QRect part = fr & source;
            const Surface& ft = from.tile(job.from);
            // Rows of the tile, indexed from the tile's left edge; a tile never drawn is transparent.
            auto sourceRow = [&](int y) { return ft.isNull() ? zero.data() : ft.row(y - fr.top()); };
            for (int y = part.top() / 2; y <= part.bottom() / 2; ++y) {
                const uint32_t* a = sourceRow(2 * y);
                // At an odd height the last row pairs with itself; tiles start at even rows, so
                // rows 2y and 2y + 1 share a tile.
                const uint32_t* b = sourceRow(std::min(2 * y + 1, fh - 1));
                uint32_t* out = job.to + size_t(y - job.toTile.top()) * job.stride;
                for (int x = part.left() / 2; x <= part.right() / 2; ++x) {
                    // Same clamp for columns: at width 5, x = 2 averages column 4 with itself.
                    const int sx0 = 2 * x - fr.left(), sx1 = std::min(2 * x + 1, fw - 1) - fr.left();
                    out[x - job.toTile.left()] = averageOf4(a[sx0], a[sx1], b[sx0], b[sx1]);
                }
            }
        }
    }, 1);
}

} // namespace

int CompositeCache::levelFor(double devicePerDoc)
{
    // Also takes NaN to level 0. Example 0.3: log2(1/0.3) = 1.74, floored to 1; 0.25 gives 2.
    if (!(devicePerDoc < 0.5))
        return 0;
    return std::clamp(int(std::floor(std::log2(1.0 / devicePerDoc))), 0, kMaxLevel);
}

QRect CompositeCache::levelRect(QRect doc, int k)
{
    if (doc.isEmpty())
        return {};
    const int s = 1 << k;
    // Rounded outward so every touched pixel is covered: x 3..9 at k = 2 gives level x 0..2,
    // covering document x 0..11.
    const int x0 = doc.left() / s, y0 = doc.top() / s;
    const int x1 = (doc.right() + s) / s, y1 = (doc.bottom() + s) / s;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QRect CompositeCache::docRectOf(QRect level, int k)
{
    const int s = 1 << k;
    // Can reach past the document at its right and bottom; callers intersect with the document.
    return QRect(level.left() * s, level.top() * s, level.width() * s, level.height() * s);
}

void CompositeCache::reset(QSize docSize)
{
    // Only a size change discards levels; ensureLevel rebuilds them on demand.
    if (docSize != m_docSize) {
        m_levels.clear();
        m_docSize = docSize;
    }
    invalidate(QRegion(QRect(QPoint(0, 0), m_docSize)));
}

void CompositeCache::invalidate(const QRegion& docRegion)
{
    // Only existing levels are marked; levels created later start wholly stale.
    for (Level& l : m_levels)
        l.stale |= docRegion & QRect(QPoint(0, 0), m_docSize);
}

QRegion CompositeCache::stale(int k) const
{
    return k >= 0 && k < int(m_levels.size()) ? m_levels[size_t(k)].stale : QRegion(QRect(QPoint(0, 0), m_docSize));
}

size_t CompositeCache::bytes() const
{
    size_t n = 0;
    for (const Level& l : m_levels)
        n += l.picture.bytes();
    return n;
}

CompositeCache::Level& CompositeCache::ensureLevel(int k)
{
    // Levels are built in order up to k; the nested level(k - 1) in reduceLevel therefore never
    // grows m_levels, so references into it stay valid.
    while (int(m_levels.size()) <= k) {
        Level l;
        l.picture.reset(levelSize(m_docSize, int(m_levels.size())));
        l.stale = QRect(QPoint(0, 0), m_docSize);
        l.lastUse.assign(size_t(l.picture.tileCount()), 0);
        m_levels.push_back(std::move(l));
    }
    return m_levels[size_t(k)];
}

void CompositeCache::touch(int k, QRect levelRect)
{
    Level& l = m_levels[size_t(k)];
    for (int index : l.picture.tilesIn(levelRect))
        l.lastUse[size_t(index)] = m_clock;
}

const TiledPicture& CompositeCache::level(int k, QRect docRect, const Renderer& render, const ReducedRenderer& renderReduced)
{
    k = std::clamp(k, 0, kMaxLevel);
    ensureLevel(k);
    const QRect doc(QPoint(0, 0), m_docSize);
    const QRect tiles = tileBox(m_levels[size_t(k)].picture, levelRect(docRect.isEmpty() ? doc : docRect & doc, k));
    if (tiles.isEmpty())
        return m_levels[size_t(k)].picture;
    // One tick per call, so tiles used now are newer than all earlier ones.
    ++m_clock;
    // The pin stops trim, including trims in nested calls for lower levels, from dropping these
    // tiles; it is popped in stack order.
    m_pins.emplace_back(k, tiles);
    touch(k, tiles);
    const QRegion todo = m_levels[size_t(k)].stale & (docRectOf(tiles, k) & doc);
    if (!todo.isEmpty()) {
        // Chunk by chunk, so that what lower levels hold for a chunk can be dropped before the next.
        const int chunk = k == 0 || renderReduced ? kRenderChunk << k : std::max(2 * kRenderChunk, TiledPicture::kTile << k);
        const QRect box = todo.boundingRect();
        for (int y = box.top() / chunk * chunk; y <= box.bottom(); y += chunk) {
            for (int x = box.left() / chunk * chunk; x <= box.right(); x += chunk) {
                const QRegion part = todo & QRect(x, y, chunk, chunk);
                if (part.isEmpty())
                    continue;
                if (k == 0)
                    renderLevel0(part, render);
                else if (renderReduced)
                    renderReducedLevel(k, part, renderReduced);
                else
                    reduceLevel(k, part, render);
                // Trimming per chunk lets lower-level tiles used for this chunk go before the
                // next.
                trim();
            }
        }
    }
    m_pins.pop_back();
    return m_levels[size_t(k)].picture;
}

void CompositeCache::renderLevel0(const QRegion& part, const Renderer& render)
{
    Level& l = m_levels[0];
    for (const QRect& r : rectsOf(part)) {
        Surface piece(r.width(), r.height());
        // A surface that could not be made leaves its rectangle stale, to be tried again later.
        if (piece.isNull())
            continue;
        render(piece, r);
        l.picture.write(piece, piece.rect(), r.topLeft());
        touch(0, r);
        l.stale -= r;
    }
}

void CompositeCache::reduceLevel(int k, const QRegion& part, const Renderer& render)
{
    const QRect doc(QPoint(0, 0), m_docSize);
    for (const QRect& r : rectsOf(part)) {
        const QRect blocks = levelRect(r, k) & m_levels[size_t(k)].picture.rect();
        const QRect source = docRectOf(blocks, k) & doc;
        // Recurses down to level 0 with the plain Renderer, then halves the fresh lower level into
        // level k.
        const TiledPicture& below = level(k - 1, source, render);
        reduceInto(below, m_levels[size_t(k)].picture, blocks);
        touch(k, blocks);
        // Marks the whole covered block area fresh, which may exceed r.
        m_levels[size_t(k)].stale -= source;
    }
}

void CompositeCache::renderReducedLevel(int k, const QRegion& part, const ReducedRenderer& render)
{
    Level& l = m_levels[size_t(k)];
    const QRect doc(QPoint(0, 0), m_docSize);
    for (const QRect& r : rectsOf(part)) {
        const QRect blocks = levelRect(r, k) & l.picture.rect();
        Surface piece(blocks.width(), blocks.height());
        if (piece.isNull())
            continue;
        render(piece, blocks, k);
        l.picture.write(piece, piece.rect(), blocks.topLeft());
        touch(k, blocks);
        l.stale -= docRectOf(blocks, k) & doc;
    }
}

bool CompositeCache::pinned(int k, QRect levelRect) const
{
    for (const auto& [level, r] : m_pins)
        if (level == k && r.intersects(levelRect))
            return true;
    return false;
}

void CompositeCache::trim()
{
    size_t total = bytes();
    if (total <= m_budget)
        return;
    struct Candidate {
        uint64_t lastUse;
        int k, index;
    };
    std::vector<Candidate> candidates;
    // Candidates are allocated, unpinned tiles; if all are pinned the cache stays over budget.
    for (int k = 0; k < int(m_levels.size()); ++k) {
        const Level& l = m_levels[size_t(k)];
        for (int i = 0; i < l.picture.tileCount(); ++i)
            if (l.picture.has(i) && !pinned(k, l.picture.tileRect(i)))
                candidates.push_back({l.lastUse[size_t(i)], k, i});
    }
    // Oldest first; ties fall in no set order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.lastUse < b.lastUse; });
    const QRect doc(QPoint(0, 0), m_docSize);
    for (const Candidate& c : candidates) {
        if (total <= m_budget)
            break;
        Level& l = m_levels[size_t(c.k)];
        total -= l.picture.tile(c.index).byteCount();
        // The dropped area goes stale, so a later level call draws it again.
        l.stale |= docRectOf(l.picture.tileRect(c.index), c.k) & doc;
        l.picture.drop(c.index);
    }
}

} // namespace tc
