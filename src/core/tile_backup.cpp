/*
 * Keeps copies of a surface's 128-pixel square tiles the first time an edit touches them, so the
 * pre-edit pixels of any area can be rebuilt without copying the whole surface. keep copies the
 * tiles an area reaches that are not kept yet and must run before the caller writes there;
 * original assembles an area from kept tiles where they exist and from the live surface elsewhere;
 * differs compares kept tiles with the surface. All three share m_tiles, indexed row by row across
 * the tile grid, where an empty vector means the tile was never kept.
 */
#include "core/tile_backup.h"

#include <algorithm>
#include <cstring>

namespace tc {

TileBackup::TileBackup(QSize size) : m_size(size)
{
    // An invalid size leaves no tiles; otherwise the count is ceil(width / 128) times ceil(height
    // / 128), e.g. 300 x 130 gives 3 x 2 = 6 tiles.
    if (size.isValid())
        m_tiles.resize(size_t(tilesX()) * size_t((size.height() + kTile - 1) / kTile));
}

QRect TileBackup::tileRect(int index) const
{
    // Tiles on the right and bottom edges are clipped to the surface, e.g. with width 300 the tile
    // in column 2 spans x 256 to 299, 44 pixels wide.
    return QRect(index % tilesX() * kTile, index / tilesX() * kTile, kTile, kTile) & QRect(QPoint(0, 0), m_size);
}

void TileBackup::keep(const Surface& surface, QRect area)
{
    // Clipping to both the backup's size and the surface keeps tile indices in range and reads
    // inside the surface.
    area &= QRect(QPoint(0, 0), m_size) & surface.rect();
    if (area.isEmpty())
        return;
    for (int ty = area.top() / kTile; ty <= area.bottom() / kTile; ++ty) {
        for (int tx = area.left() / kTile; tx <= area.right() / kTile; ++tx) {
            const int index = ty * tilesX() + tx;
            std::vector<uint32_t>& tile = m_tiles[size_t(index)];
            // A kept tile already holds the original pixels; copying it again would capture edited
            // ones.
            if (!tile.empty())
                continue;
            const QRect r = tileRect(index);
            // Each stored row is kTile pixels long even for clipped edge tiles, so every reader
            // indexes a tile as row * kTile + column; the unused tail stays zero.
            tile.resize(size_t(kTile) * kTile);
            for (int y = 0; y < r.height(); ++y)
                std::memcpy(tile.data() + size_t(y) * kTile, surface.row(r.top() + y) + r.left(), size_t(r.width()) * 4);
        }
    }
}

// The run must lie in one tile row. It is copied in chunks that end at tile boundaries, e.g. x =
// 120, n = 20 copies 8 pixels from one tile and 12 from the next.
void TileBackup::readRow(int y, int x, int n, uint32_t* out) const
{
    const int ty = y / kTile;
    while (n > 0) {
        const int tx = x / kTile;
        const int count = std::min(n, (tx + 1) * kTile - x);
        const std::vector<uint32_t>& tile = m_tiles[size_t(ty * tilesX() + tx)];
        std::memcpy(out, tile.data() + size_t(y - ty * kTile) * kTile + (x - tx * kTile), size_t(count) * 4);
        out += count;
        x += count;
        n -= count;
    }
}

Surface TileBackup::original(const Surface& surface, QRect area) const
{
    area &= surface.rect() & QRect(QPoint(0, 0), m_size);
    Surface out(area.width(), area.height());
    // An empty clipped area or a failed allocation gives a null surface.
    if (out.isNull())
        return out;
    uint32_t* base = out.bits();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint32_t* o = base + size_t(y - area.top()) * out.stride();
        for (int x = area.left(); x <= area.right();) {
            const int index = y / kTile * tilesX() + x / kTile;
            // Each chunk stops at the end of the current tile or of the area, whichever comes
            // first, so it is read from a single tile: x = 120 with area.right() = 200 gives n =
            // 8.
            const int n = std::min(area.right() + 1, (x / kTile + 1) * kTile) - x;
            if (m_tiles[size_t(index)].empty())
                std::memcpy(o + (x - area.left()), surface.row(y) + x, size_t(n) * 4);
            else
                readRow(y, x, n, o + (x - area.left()));
            x += n;
        }
    }
    return out;
}

bool TileBackup::differs(const Surface& surface, QRect area) const
{
    area &= QRect(QPoint(0, 0), m_size) & surface.rect();
    if (area.isEmpty())
        return false;
    for (int ty = area.top() / kTile; ty <= area.bottom() / kTile; ++ty) {
        for (int tx = area.left() / kTile; tx <= area.right() / kTile; ++tx) {
            const int index = ty * tilesX() + tx;
            const std::vector<uint32_t>& tile = m_tiles[size_t(index)];
            if (tile.empty())
                continue; // never written
            // Only the part of the tile inside the area is compared, so edits outside the area do
            // not count.
            const QRect r = tileRect(index) & area;
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (std::memcmp(tile.data() + size_t(y - ty * kTile) * kTile + (r.left() - tx * kTile), surface.row(y) + r.left(),
                                size_t(r.width()) * 4) != 0)
                    return true;
        }
    }
    return false;
}

} // namespace tc
