/*
 * Holds the pixel allocation, premultiplication and decoder-to-encoder row hand-off that the
 * codecs share. Each RowStream change is made under m_mutex through publish, which then wakes
 * every waiter on m_changed. The decoder thread moves the stage from Starting to Streaming or
 * Declined, writes rows into the ring and reports how many are done. The encoder reads rows and
 * releases ring slots. transcodeStreaming starts the decoder, waits for it to leave Starting, and
 * runs the encoder only on a stream that is not declined and has no error. It then releases every
 * row so that the decoder can end and be joined.
 */
#include "io/codec_support.h"

#include "core/parallel.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace tc::codec {

Result<QImage> allocatePixels(long long w, long long h)
{
    if (auto error = checkDimensions(w, h))
        return *error;
    QImage image = allocatePixelBuffer(int(w), int(h));
    if (image.isNull())
        return Error{kOutOfMemory};
    return image;
}

void premultiplyInPlace(QImage& image)
{
    const int w = image.width();
    // Detach once here: QImage::scanLine() is not safe to call from several threads.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Pixels whose alpha is 255 already equal their premultiplied form and are skipped. Each band
    // touches only its own rows, so the bands need no lock.
    parallelFor(0, image.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            for (int x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = alphaOf(p);
                if (a != 255)
                    row[x] = premultiply(uint8_t(redOf(p)), uint8_t(greenOf(p)), uint8_t(blueOf(p)), uint8_t(a));
            }
        }
    }, 64);
}

template <class Change>
void RowStream::publish(const Change& change)
{
    {
        // The change is made under the lock, and the waiters are woken after it is released.
        // notify_all is used because the decoder and the encoder wait on the same condition for
        // different things.
        std::lock_guard lock(m_mutex);
        change();
    }
    m_changed.notify_all();
}

void RowStream::decline()
{
    publish([&] { m_stage = Stage::Declined; });
}

void RowStream::startRing(QSize size, qsizetype stride, int ringRows)
{
    publish([&] {
        m_stage = Stage::Streaming;
        m_size = size;
        m_stride = stride;
        m_ringRows = ringRows;
        m_ring.resize(size_t(stride) * size_t(ringRows));
    });
}

uchar* RowStream::rowForWriting(int y)
{
    std::unique_lock lock(m_mutex);
    // Row y reuses the slot of row y - ringRows. With ringRows 64, row 70 waits until m_released >
    // 6, that is until rows 0..6 are released and slot 6 is free.
    m_changed.wait(lock, [&] { return m_released > y - m_ringRows; });
    return m_ring.data() + size_t(y % m_ringRows) * size_t(m_stride);
}

void RowStream::releaseBelow(int y)
{
    publish([&] { m_released = std::max(m_released, y); });
}

void RowStream::rowsDone(int rows)
{
    publish([&] { m_rows = rows; });
}

void RowStream::finish(std::optional<Error> error)
{
    publish([&] {
        // A declined stream stays declined, so transcodeStreaming can send the caller down the
        // general path. An error the decoder returns after declining is dropped.
        if (m_stage == Stage::Declined)
            return;
        m_stage = Stage::Finished;
        m_error = std::move(error);
    });
}

const uchar* RowStream::row(int y)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_rows > y || m_stage == Stage::Finished; });
    // Any decoder error gives null even for rows already decoded. So does a row beyond the last
    // one reported once the decoder has finished.
    if (m_rows <= y || m_error)
        return nullptr;
    return m_ring.data() + size_t(y % m_ringRows) * size_t(m_stride);
}

std::optional<Result<void>> transcodeStreaming(
    const std::function<std::optional<Error>(RowStream&)>& decode, const std::function<Result<void>(RowStream&)>& encode)
{
    RowStream stream;
    // The decoder's result reaches the stream through finish, which also wakes an encoder waiting
    // in row().
    std::thread decoder([&] { stream.finish(decode(stream)); });
    bool encoding = false;
    {
        std::unique_lock lock(stream.m_mutex);
        // A decoder that fails before it streams finishes with m_error set, and the encoder is
        // then skipped.
        stream.m_changed.wait(lock, [&] { return stream.m_stage != RowStream::Stage::Starting; });
        encoding = stream.m_stage != RowStream::Stage::Declined && !stream.m_error;
    }
    std::optional<Result<void>> encoded;
    if (encoding)
        encoded = encode(stream);
    // Done or given up, the encoder needs no more rows: a decoder waiting for ring space goes on.
    stream.releaseBelow(std::numeric_limits<int>::max());
    decoder.join();
    if (stream.m_stage == RowStream::Stage::Declined)
        return std::nullopt;
    if (stream.m_error)
        return Result<void>(*stream.m_error);
    return encoded;
}

} // namespace tc::codec
