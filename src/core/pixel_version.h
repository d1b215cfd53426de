#pragma once

#include "core/surface.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

// The pixels of one surface as recorded by history. Its content never changes once recorded,
// but its storage does: the newest version of a surface shares the live surface's buffer, and an
// older version keeps only the tiles in which it differs from the next one. Twenty recorded
// edits of a large layer thus cost the changed tiles, not twenty copies. An edit may even write
// the shared buffer in place (writeInPlace): the version keeps its own copy of the tiles written
// first, so the first stroke on a large layer copies tiles, not the layer.
//
// Interface thread only.
class PixelVersion : public std::enable_shared_from_this<PixelVersion> {
public:
    static constexpr int kTile = 128;

    // Versions live in shared pointers: deltas point at the version they are based on.
    static std::shared_ptr<PixelVersion> of(const Surface& full) { return std::shared_ptr<PixelVersion>(new PixelVersion(full)); }

    QSize size() const { return m_size; }
    // Holds a whole buffer (possibly overlaid with tiles kept before in-place writes).
    bool isFull() const { return !m_full.isNull(); }
    // `s` holds exactly this version's pixels, in the same buffer.
    bool sharesPixelsWith(const Surface& s) const
    {
        return isFull() && m_tiles.empty() && !s.isNull() && s.bufferId() == m_full.bufferId();
    }
    uint64_t bufferId() const { return m_full.bufferId(); }

    // Writable pixels of `live` for a write inside `area`. When `holders` (full versions whose
    // buffer `live` shares) hold its pixels with nobody else, they first keep their own copy of
    // the tiles `area` touches and `live` is written in place; otherwise `live` detaches as any
    // write does.
    static uint32_t* writeInPlace(Surface& live, QRect area, const std::vector<PixelVersion*>& holders);

    // The recorded pixels: O(1) for a full version, a new surface for a delta.
    Surface surface() const;

    // This full version becomes the tiles in which it differs from `newer` (same size, full),
    // looking only inside `changed` and at the tiles it kept (everything else is known to be
    // equal).
    void storeAsDeltaOf(const std::shared_ptr<PixelVersion>& newer, QRect changed);

    // Called after surface() of this version became the live surface `live`: this version takes
    // `live`'s buffer and the versions it was based on turn into deltas against it, so one full
    // copy per surface remains.
    void becomeFull(const Surface& live);

    // Restores delta `v` into `live`, which shares the buffer of the full version at the root of
    // v's chain: when the two are the buffer's only holders, v's tiles are written into it in
    // place (the versions between keep what they need) and v becomes full with it. Returns the
    // pixels written, or nothing (and changes nothing) when it cannot be done in place.
    static std::optional<QRect> restoreInPlace(const std::shared_ptr<PixelVersion>& v, Surface& live);

    // Bytes held by this version alone (its full buffer counts only when it is the last holder).
    size_t ownedBytes() const;

private:
    enum class Release { Later, Now };
    explicit PixelVersion(const Surface& full);
    void becomeFull(const Surface& live, Release release);
    int tilesX() const { return (m_size.width() + kTile - 1) / kTile; }
    QRect tileRect(int index) const;
    // Copies this version's pixels of tile `index` into out (kTile pixels per row).
    void readTile(int index, uint32_t* out) const;
    std::vector<uint32_t> tileOf(int index) const;
    void keepTiles(QRect area);

    QSize m_size;
    Surface m_full;
    std::shared_ptr<PixelVersion> m_base;
    // A delta's tiles; for a full version, the tiles that differ from its buffer since it was
    // written in place.
    std::map<int, std::vector<uint32_t>> m_tiles;
};

} // namespace tc
