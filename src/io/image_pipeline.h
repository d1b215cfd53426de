#pragma once

// The plumbing between the project reader and its decoders: memory blocks, the channel that
// carries one image's bytes from the reading thread to a decoder, and the decoder threads.

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tc {

// Memory for bytes on their way to the decoders, in blocks handed back and out again: an
// image's blocks serve the next, so memory is touched once for a whole file. Blocks are mapped
// directly, so that what the pool frees goes back to the system at once. Thread safe.
class BlockPool {
public:
    static constexpr qsizetype kBlock = qsizetype(1) << 20;
    struct Unmap {
        void operator()(char* p) const;
    };
    using Memory = std::unique_ptr<char, Unmap>;

    Memory take(); // throws std::bad_alloc when the system has no memory left
    void give(Memory m);

private:
    std::mutex m_mutex;
    std::vector<Memory> m_free;
};

// The bytes of one image, from the reading thread to a decoder: written in blocks and read in
// order. A block read goes back to the pool, unless the whole is to be kept.
class ByteChannel {
public:
    ByteChannel(BlockPool& pool, bool keep) : m_pool(pool), m_keep(keep) {}

    // Reading thread. `complete` says whether the data ended normally or was cut off.
    void write(QByteArrayView bytes);
    void close(bool complete) { publish(true, complete); }

    // Decoder thread. Fewer bytes than asked only at the end, or where the data was cut off.
    qsizetype read(char* out, qsizetype count);
    // The first `count` bytes (fewer when there are fewer), left to read.
    QByteArray peek(qsizetype count);
    // Everything written, once the data has ended; nothing when it was cut off. Only for a
    // channel read no further than peek(), or one that keeps what was read.
    std::optional<QByteArray> whole();
    // The decoder wants no more: what is left, and whatever comes, is dropped.
    void abandon();

private:
    struct Block {
        BlockPool::Memory data;
        qsizetype size = 0;
    };
    void publish(bool close, bool complete);

    BlockPool& m_pool;
    const bool m_keep;
    std::atomic<bool> m_abandoned{false};
    Block m_pending; // reading thread only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_blocks;
    qsizetype m_offset = 0;
    std::vector<Block> m_kept;
    bool m_closed = false;
    bool m_complete = false;
};

// A few threads that each run one job at a time. Jobs are handed over only to an idle worker,
// so that no image is read before a decoder is free to take it as it arrives.
// Called from one thread; the destructor waits for the jobs under way.
class DecodeWorkers {
public:
    explicit DecodeWorkers(int threads);
    ~DecodeWorkers();

    // Waits for an idle worker, asking `keepWaiting` now and then; false when it said no.
    bool start(std::function<void()> job, const std::function<bool()>& keepWaiting);
    // Waits until every job has run, likewise.
    bool waitAll(const std::function<bool()>& keepWaiting);

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stop = false;
};

} // namespace tc
