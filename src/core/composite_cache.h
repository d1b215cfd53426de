#pragma once

#include "core/surface.h"

#include <QRegion>

#include <functional>
#include <vector>

namespace tc {

// The rounded average of four premultiplied pixels, channel by channel: what halving keeps of a
// 2 x 2 block.
inline uint32_t averageOf4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t v = 0;
    for (int s = 0; s < 32; s += 8)
        v |= ((((a >> s) & 0xff) + ((b >> s) & 0xff) + ((c >> s) & 0xff) + ((d >> s) & 0xff) + 2) >> 2) << s;
    return v;
}

// A picture kept in square tiles, each allocated when first written: a large picture costs only
// what has been drawn of it. Pixels of tiles never written read as transparent.
class TiledPicture {
public:
    static constexpr int kTile = 256;

    void reset(QSize size);
    QSize size() const { return m_size; }
    QRect rect() const { return QRect(QPoint(0, 0), m_size); }
    int tilesX() const { return (m_size.width() + kTile - 1) / kTile; }
    int tileCount() const { return int(m_tiles.size()); }
    QRect tileRect(int index) const;
    // Indices of the tiles meeting `r`, row by row.
    std::vector<int> tilesIn(QRect r) const;

    bool has(int index) const { return !m_tiles[size_t(index)].isNull(); }
    const Surface& tile(int index) const { return m_tiles[size_t(index)]; }
    // The tile, allocated (transparent) on first use.
    Surface& tileForWrite(int index);
    void drop(int index);
    size_t bytes() const { return m_bytes; }

    uint32_t pixel(int x, int y) const;
    // `r` (picture pixels) copied into `out` at `at`.
    void copyTo(QRect r, Surface& out, QPoint at) const;
    Surface copy(QRect r) const;
    // Writes the pixels of `from` inside `fromRect` at picture position `at`.
    void write(const Surface& from, QRect fromRect, QPoint at);

private:
    QSize m_size;
    std::vector<Surface> m_tiles;
    size_t m_bytes = 0;
};

// The composited document at document resolution (level 0) and reduced by 2^k on each side
// (level k: each pixel the average of the four below it, or drawn at that resolution). Tiles are drawn only where a level is
// shown or read and only where they went stale; beyond a memory budget, the tiles used least
// recently are dropped (and drawn again when needed). Interface thread only.
class CompositeCache {
public:
    // Draws the composited document inside `docRect` onto `target`, a surface of the rectangle's
    // size whose (0, 0) is the rectangle's top-left.
    using Renderer = std::function<void(Surface& target, QRect docRect)>;
    // Draws the composited document reduced by 2^k on each side inside `levelRect` (pixels of
    // level k) onto `target`, a surface of the rectangle's size.
    using ReducedRenderer = std::function<void(Surface& target, QRect levelRect, int k)>;

    // Every level stale; storage kept when the size stays.
    void reset(QSize docSize);
    void invalidate(const QRegion& docRegion);
    // Level k, fresh within `docRect` (document pixels, everything when empty; whole tiles around
    // it are brought up to date too). The result stays valid until the next call. With
    // `renderReduced`, reduced levels are drawn by it at their own resolution, so that showing a
    // large picture whole never draws it at full resolution; without, they are reductions of the
    // level below.
    const TiledPicture& level(int k, QRect docRect, const Renderer& render, const ReducedRenderer& renderReduced = {});
    // Bytes of tiles kept over all levels; past the budget, old tiles are dropped.
    size_t bytes() const;
    void setBudget(size_t bytes) { m_budget = bytes; }
    size_t budget() const { return m_budget; }
    // Document pixels still to be drawn at level k.
    QRegion stale(int k) const;
    QSize docSize() const { return m_docSize; }

    // The level whose resolution is the least that still covers `devicePerDoc` device pixels
    // per document pixel.
    static int levelFor(double devicePerDoc);
    // Level pixels covering a document rectangle, and the document pixels of a level rectangle.
    static QRect levelRect(QRect doc, int k);
    static QRect docRectOf(QRect level, int k);

private:
    struct Level {
        TiledPicture picture;
        QRegion stale; // document pixels
        std::vector<uint64_t> lastUse;
    };
    Level& ensureLevel(int k);
    void touch(int k, QRect levelRect);
    void renderLevel0(const QRegion& part, const Renderer& render);
    void reduceLevel(int k, const QRegion& part, const Renderer& render);
    void renderReducedLevel(int k, const QRegion& part, const ReducedRenderer& render);
    void trim();
    bool pinned(int k, QRect levelRect) const;

    QSize m_docSize;
    std::vector<Level> m_levels;
    uint64_t m_clock = 0;
    size_t m_budget = size_t(256) << 20;
    // Level rectangles being read by calls in progress, never dropped.
    std::vector<std::pair<int, QRect>> m_pins;
};

} // namespace tc
