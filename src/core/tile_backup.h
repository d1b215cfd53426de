#pragma once

#include "core/surface.h"

#include <vector>

namespace tc {

// The original pixels of the tiles an edit has touched, kept on first touch: a gesture rebuilds
// what it touched from them without a copy of the whole surface.
class TileBackup {
public:
    static constexpr int kTile = 128;

    TileBackup() = default;
    explicit TileBackup(QSize size);

    QSize size() const { return m_size; }
    // Keeps the tiles `area` touches that are not kept yet, from `surface`, which must still hold
    // its original pixels wherever no tile was kept.
    void keep(const Surface& surface, QRect area);
    // The original pixels of row y from column x on, n of them, all in kept tiles.
    void readRow(int y, int x, int n, uint32_t* out) const;
    // The original pixels of `area` of `surface` (the surface being edited): from kept tiles
    // where there are any, from the surface elsewhere.
    Surface original(const Surface& surface, QRect area) const;
    // Whether `surface` differs from the originals anywhere inside `area`.
    bool differs(const Surface& surface, QRect area) const;

private:
    int tilesX() const { return (m_size.width() + kTile - 1) / kTile; }
    QRect tileRect(int index) const;

    QSize m_size;
    std::vector<std::vector<uint32_t>> m_tiles; // kTile pixels per row; empty until kept
};

} // namespace tc
