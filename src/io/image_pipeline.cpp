/*
 * Carries one image's bytes from a reading thread to decoder threads in 1 MiB mapped blocks, and
 * runs the decoders. BlockPool recycles blocks under its own mutex. ByteChannel fills a
 * writer-side pending block, publishes it under the mutex when it is full or the channel closes,
 * and wakes readers through one condition variable. DecodeWorkers accepts a job only while an idle
 * thread can take it, and polls the caller's keepWaiting every 50 ms while it waits.
 */
#include "io/image_pipeline.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace tc {
namespace {

// How often waits look up to report progress and ask whether to go on.
constexpr auto kWaitStep = std::chrono::milliseconds(50);

} // namespace

void BlockPool::Unmap::operator()(char* p) const
{
    munmap(p, size_t(kBlock));
}

BlockPool::Memory BlockPool::take()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            Memory m = std::move(m_free.back());
            m_free.pop_back();
            return m;
        }
    }
    // A fresh block is mapped outside the lock, so other threads are not held up while the system
    // allocates.
    void* p = mmap(nullptr, size_t(kBlock), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return Memory(static_cast<char*>(p));
}

void BlockPool::give(Memory m)
{
    std::lock_guard lock(m_mutex);
    m_free.push_back(std::move(m));
}

void ByteChannel::write(QByteArrayView bytes)
{
    // Writing 2.5 MiB into an empty channel publishes two full blocks. The last 0.5 MiB stays
    // pending until close. Once the channel is abandoned, the remaining bytes are skipped.
    while (!bytes.isEmpty() && !m_abandoned.load(std::memory_order_relaxed)) {
        if (!m_pending.data)
            m_pending = Block{m_pool.take(), 0};
        const qsizetype n = std::min(bytes.size(), BlockPool::kBlock - m_pending.size);
        std::memcpy(m_pending.data.get() + m_pending.size, bytes.data(), size_t(n));
        m_pending.size += n;
        bytes = bytes.sliced(n);
        if (m_pending.size == BlockPool::kBlock)
            publish(false, false);
    }
}

qsizetype ByteChannel::read(char* out, qsizetype count)
{
    std::unique_lock lock(m_mutex);
    qsizetype done = 0;
    while (done < count) {
        // Returns fewer bytes than asked only when the channel is closed with nothing published
        // left.
        m_changed.wait(lock, [&] { return !m_blocks.empty() || m_closed; });
        if (m_blocks.empty())
            break;
        Block& block = m_blocks.front();
        const qsizetype n = std::min(count - done, block.size - m_offset);
        std::memcpy(out + done, block.data.get() + m_offset, size_t(n));
        m_offset += n;
        done += n;
        if (m_offset == block.size) {
            // A finished block is kept for whole() when m_keep is set; otherwise it goes back to
            // the pool.
            if (m_keep)
                m_kept.push_back(std::move(block));
            else
                m_pool.give(std::move(block.data));
            m_blocks.pop_front();
            m_offset = 0;
        }
    }
    return done;
}

QByteArray ByteChannel::peek(qsizetype count)
{
    std::unique_lock lock(m_mutex);
    auto available = [&] {
        // Starts at minus the offset because the front block's first m_offset bytes were already
        // read. Blocks of 1048576 and 300 bytes with offset 100 give 1048776.
        qsizetype n = -m_offset;
        for (const Block& b : m_blocks)
            n += b.size;
        return n;
    };
    // Copies without moving m_offset, so the peeked bytes are still there for read().
    m_changed.wait(lock, [&] { return m_closed || available() >= count; });
    QByteArray out;
    qsizetype from = m_offset;
    for (const Block& b : m_blocks) {
        out.append(b.data.get() + from, std::min(b.size - from, count - out.size()));
        from = 0;
        if (out.size() == count)
            break;
    }
    return out;
}

std::optional<QByteArray> ByteChannel::whole()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_closed; });
    if (!m_complete)
        return std::nullopt;
    QByteArray out;
    for (const Block& b : m_kept)
        out.append(b.data.get(), b.size);
    for (const Block& b : m_blocks) {
        // Only the front block has a read offset. exchange zeroes it, so later blocks are copied
        // whole.
        const qsizetype from = std::exchange(m_offset, 0);
        out.append(b.data.get() + from, b.size - from);
    }
    m_kept.clear();
    m_blocks.clear();
    return out;
}

void ByteChannel::abandon()
{
    // Set before taking the lock, so the writer's loop sees the flag without waiting for the
    // mutex.
    m_abandoned = true;
    std::lock_guard lock(m_mutex);
    m_blocks.clear();
    m_kept.clear();
    m_offset = 0;
}

void ByteChannel::publish(bool close, bool complete)
{
    {
        std::lock_guard lock(m_mutex);
        // A partly filled block is published only on close. An abandoned channel drops it instead.
        if (m_pending.size > 0 && !m_abandoned)
            m_blocks.push_back(std::move(m_pending));
        m_pending = Block{};
        // The first close decides completeness; later closes change nothing.
        if (close && !m_closed) {
            m_closed = true;
            m_complete = complete;
        }
    }
    m_changed.notify_all();
}

// Every thread starts idle.
DecodeWorkers::DecodeWorkers(int threads) : m_idle(threads)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

DecodeWorkers::~DecodeWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so a worker cannot miss it between testing its predicate and
        // sleeping.
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

bool DecodeWorkers::start(std::function<void()> job, const std::function<bool()>& keepWaiting)
{
    // keepWaiting is asked without the lock held: it may take its time (reporting progress).
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // With 2 idle threads, one queued job lets a new one in (2 > 1), but two queued jobs
            // make it wait.
            if (m_changed.wait_for(lock, kWaitStep, [&] { return m_idle > int(m_jobs.size()); })) {
                m_jobs.push_back(std::move(job));
                m_changed.notify_all();
                return true;
            }
        }
        if (!keepWaiting())
            return false;
    }
}

bool DecodeWorkers::waitAll(const std::function<bool()>& keepWaiting)
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // An empty queue alone is not enough, because a running job has lowered m_idle until
            // it returns.
            if (m_changed.wait_for(lock, kWaitStep, [&] { return m_jobs.empty() && m_idle == int(m_threads.size()); }))
                return true;
        }
        if (!keepWaiting())
            return false;
    }
}

void DecodeWorkers::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
        // Queued jobs still run after m_stop is set; a worker exits only once the queue is empty.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Lowered under the same lock as the pop, so start() never counts this job's thread as
        // free.
        --m_idle;
        lock.unlock();
        job();
        lock.lock();
        ++m_idle;
        m_changed.notify_all();
    }
}

} // namespace tc
