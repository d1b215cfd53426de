#include "core/pixel_version.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <cstring>

namespace tc {

namespace {

// Frees surfaces on a worker thread. The surfaces handed over are no longer shared with anyone.
class Reaper {
public:
    Reaper() : m_thread([this] { run(); }) {}
    ~Reaper()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void add(Surface s)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(s));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Surface doomed = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            doomed = Surface();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Surface> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

void releaseLater(Surface s)
{
    static Reaper reaper;
    reaper.add(std::move(s));
}

} // namespace

PixelVersion::PixelVersion(const Surface& full) : m_size(full.size()), m_full(full) {}

QRect PixelVersion::tileRect(int index) const
{
    const int tx = index % tilesX(), ty = index / tilesX();
    return QRect(tx * kTile, ty * kTile, kTile, kTile) & QRect(QPoint(0, 0), m_size);
}

void PixelVersion::readTile(int index, uint32_t* out) const
{
    const PixelVersion* v = this;
    for (;;) {
        const auto it = v->m_tiles.find(index);
        if (it != v->m_tiles.end()) {
            std::copy(it->second.begin(), it->second.end(), out);
            return;
        }
        if (v->isFull())
            break;
        v = v->m_base.get();
    }
    const QRect r = tileRect(index);
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(out + size_t(y) * kTile, v->m_full.row(r.top() + y) + r.left(), size_t(r.width()) * 4);
}

std::vector<uint32_t> PixelVersion::tileOf(int index) const
{
    std::vector<uint32_t> t(size_t(kTile) * kTile);
    readTile(index, t.data());
    return t;
}

Surface PixelVersion::surface() const
{
    if (isFull() && m_tiles.empty())
        return m_full;
    Surface s = isFull() ? m_full : m_base->surface();
    for (const auto& [index, px] : m_tiles) {
        const QRect r = tileRect(index);
        uint32_t* base = s.bits(r);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(base + size_t(r.top() + y) * s.stride() + r.left(), px.data() + size_t(y) * kTile, size_t(r.width()) * 4);
    }
    return s;
}

void PixelVersion::storeAsDeltaOf(const std::shared_ptr<PixelVersion>& newer, QRect changed)
{
    if (!isFull() || !newer || newer.get() == this || newer->m_size != m_size)
        return;
    changed &= QRect(QPoint(0, 0), m_size);
    std::set<int> candidates;
    for (const auto& entry : m_tiles)
        candidates.insert(entry.first);
    if (!changed.isEmpty()) {
        for (int ty = changed.top() / kTile; ty <= changed.bottom() / kTile; ++ty)
            for (int tx = changed.left() / kTile; tx <= changed.right() / kTile; ++tx)
                candidates.insert(ty * tilesX() + tx);
    }
    std::map<int, std::vector<uint32_t>> tiles;
    std::vector<uint32_t> theirs(size_t(kTile) * kTile);
    for (int index : candidates) {
        std::vector<uint32_t> mine = tileOf(index);
        newer->readTile(index, theirs.data());
        const QRect r = tileRect(index);
        bool same = true;
        for (int y = 0; y < r.height() && same; ++y)
            same = std::memcmp(mine.data() + size_t(y) * kTile, theirs.data() + size_t(y) * kTile, size_t(r.width()) * 4) == 0;
        if (!same)
            tiles.emplace(index, std::move(mine));
    }
    m_tiles = std::move(tiles);
    m_base = newer;
    // Returning a large buffer to the system takes long enough to show in an edit's response
    // time; a worker does it. A buffer the newer version shares (it was written in place) only
    // loses a holder, at once: held by the worker a moment longer, it would be copied by the
    // next in-place write.
    if (newer->m_full.bufferId() == m_full.bufferId())
        m_full = Surface();
    else
        releaseLater(std::exchange(m_full, Surface()));
}

void PixelVersion::becomeFull(const Surface& live)
{
    becomeFull(live, Release::Later);
}

void PixelVersion::becomeFull(const Surface& live, Release release)
{
    if (isFull()) {
        m_full = live;
        m_tiles.clear();
        return;
    }
    // The chain from this version to the full one at its root.
    std::vector<PixelVersion*> chain{this};
    while (!chain.back()->isFull())
        chain.push_back(chain.back()->m_base.get());
    // Each older link differs from the next only where the next stored tiles; reversed, the
    // next link keeps its own pixels at those places. Read them all before changing anything.
    std::vector<std::map<int, std::vector<uint32_t>>> reversed(chain.size());
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        for (const auto& entry : chain[i]->m_tiles)
            reversed[i + 1].emplace(entry.first, chain[i + 1]->tileOf(entry.first));
    std::vector<std::shared_ptr<PixelVersion>> keepAlive;
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        keepAlive.push_back(chain[i]->m_base);
    for (size_t i = chain.size() - 1; i >= 1; --i) {
        PixelVersion* v = chain[i];
        if (release == Release::Later)
            releaseLater(std::exchange(v->m_full, Surface()));
        else
            v->m_full = Surface();
        v->m_tiles = std::move(reversed[i]);
        v->m_base = i == 1 ? shared_from_this() : keepAlive[i - 2];
    }
    m_tiles.clear();
    m_base.reset();
    m_full = live;
}

void PixelVersion::keepTiles(QRect area)
{
    area &= QRect(QPoint(0, 0), m_size);
    if (area.isEmpty())
        return;
    for (int ty = area.top() / kTile; ty <= area.bottom() / kTile; ++ty) {
        for (int tx = area.left() / kTile; tx <= area.right() / kTile; ++tx) {
            const int index = ty * tilesX() + tx;
            if (!m_tiles.count(index))
                m_tiles.emplace(index, tileOf(index));
        }
    }
}

uint32_t* PixelVersion::writeInPlace(Surface& live, QRect area, const std::vector<PixelVersion*>& holders)
{
    if (holders.empty() || live.isNull())
        return live.bits(area);
    // The versions let go of the buffer for a moment (`live` keeps it alive): nobody else holds
    // it when `live` is then its only holder. They take it back from `live`, the same buffer.
    auto release = [&] {
        for (PixelVersion* v : holders)
            v->m_full = Surface();
    };
    auto takeBack = [&] {
        for (PixelVersion* v : holders)
            v->m_full = live;
    };
    release();
    const bool alone = std::as_const(live).image().isDetached();
    takeBack();
    if (!alone)
        return live.bits(area);
    for (PixelVersion* v : holders)
        v->keepTiles(area);
    release();
    uint32_t* bits = live.bits(area); // its only holder: no copy
    takeBack();
    return bits;
}

std::optional<QRect> PixelVersion::restoreInPlace(const std::shared_ptr<PixelVersion>& v, Surface& live)
{
    if (!v || v->isFull() || live.isNull())
        return std::nullopt;
    PixelVersion* root = v.get();
    while (!root->isFull())
        root = root->m_base.get();
    if (root->m_full.bufferId() != live.bufferId() || root->m_size != live.size())
        return std::nullopt;
    root->m_full = Surface();
    const bool alone = std::as_const(live).image().isDetached();
    root->m_full = live;
    if (!alone)
        return std::nullopt;
    // v's pixels wherever a link of the chain differs from the buffer, read before anything
    // changes.
    std::map<int, std::vector<uint32_t>> pixels;
    for (PixelVersion* link = v.get(); link; link = link->m_base.get())
        for (const auto& entry : link->m_tiles)
            if (!pixels.count(entry.first))
                pixels.emplace(entry.first, v->tileOf(entry.first));
    // The versions in between keep what they need; the root lets go of the buffer at once, so
    // that `live` is its only holder while it is written.
    v->becomeFull(live, Release::Now);
    v->m_full = Surface();
    QRect changed;
    for (const auto& [index, px] : pixels) {
        const QRect r = v->tileRect(index);
        uint32_t* base = live.bits(r);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(base + size_t(r.top() + y) * live.stride() + r.left(), px.data() + size_t(y) * kTile, size_t(r.width()) * 4);
        changed |= r;
    }
    v->m_full = live;
    return changed;
}

size_t PixelVersion::ownedBytes() const
{
    size_t n = 0;
    for (const auto& entry : m_tiles)
        n += entry.second.size() * 4;
    return n;
}

} // namespace tc
