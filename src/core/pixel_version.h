#pragma once

#include "core/surface.h"

#include <map>
#include <memory>
#include <vector>

namespace tc {

// The pixels of one surface as recorded by history. Its content never changes once recorded,
// but its storage does: the newest version of a surface shares the live surface's buffer, and an
// older version keeps only the tiles in which it differs from the next one. Twenty recorded
// edits of a large layer thus cost the changed tiles, not twenty copies.
//
// Interface thread only.
class PixelVersion : public std::enable_shared_from_this<PixelVersion> {
public:
    static constexpr int kTile = 128;

    // Versions live in shared pointers: deltas point at the version they are based on.
    static std::shared_ptr<PixelVersion> of(const Surface& full) { return std::shared_ptr<PixelVersion>(new PixelVersion(full)); }

    QSize size() const { return m_size; }
    bool isFull() const { return !m_full.isNull(); }
    bool sharesPixelsWith(const Surface& s) const { return isFull() && !s.isNull() && s.bufferId() == m_full.bufferId(); }
    uint64_t bufferId() const { return m_full.bufferId(); }

    // The recorded pixels: O(1) for a full version, a new surface for a delta.
    Surface surface() const;

    // This full version becomes the tiles in which it differs from `newer` (same size, full),
    // looking only inside `changed` (everything else is known to be equal).
    void storeAsDeltaOf(const std::shared_ptr<PixelVersion>& newer, QRect changed);

    // Called after surface() of this version became the live surface `live`: this version takes
    // `live`'s buffer and the versions it was based on turn into deltas against it, so one full
    // copy per surface remains.
    void becomeFull(const Surface& live);

    // Bytes held by this version alone (its full buffer counts only when it is the last holder).
    size_t ownedBytes() const;

private:
    explicit PixelVersion(const Surface& full);
    int tilesX() const { return (m_size.width() + kTile - 1) / kTile; }
    QRect tileRect(int index) const;
    // Copies this version's pixels of tile `index` into out (kTile pixels per row).
    void readTile(int index, uint32_t* out) const;
    std::vector<uint32_t> tileOf(int index) const;

    QSize m_size;
    Surface m_full;
    std::shared_ptr<PixelVersion> m_base;
    std::map<int, std::vector<uint32_t>> m_tiles;
};

} // namespace tc
