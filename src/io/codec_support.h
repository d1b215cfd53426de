#pragma once

// Shared by the decoders and encoders of io/; not part of the public interface.

#include "core/result.h"
#include "core/surface.h"

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tc::codec {

// The decoders write BGRA bytes straight into ARGB32 words.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "io/ codecs assume a little-endian ARGB32 layout");

inline constexpr const char* kCorrupt = "Unsupported or corrupt image";
inline constexpr const char* kNotAnImage = "Not an image file";
inline constexpr const char* kTooLarge = "Image too large (max 16000 × 16000)";
inline constexpr const char* kOutOfMemory = "Not enough memory to open this image";
inline constexpr const char* kCannotEncode = "Could not encode the image";

inline Error corrupt() { return Error{kCorrupt}; }

// Checks declared dimensions before anything is allocated for them.
inline std::optional<Error> checkDimensions(long long w, long long h)
{
    if (w < 1 || h < 1)
        return corrupt();
    if (!isValidSurfaceSize(w, h))
        return Error{kTooLarge};
    return std::nullopt;
}

// Uninitialised premultiplied ARGB32 pixels of a checked size, for a decoder to fill.
Result<QImage> allocatePixels(long long w, long long h);

// Allocates a decoder's pixels into `d.image`, or records why not in `d.error`. Kept out of the
// decoders' own frames so that no object with a destructor lives where a longjmp skips.
template <class Decode>
bool allocateInto(Decode& d, long long w, long long h)
{
    auto pixels = allocatePixels(w, h);
    if (!pixels) {
        d.error = pixels.error();
        return false;
    }
    d.image = std::move(*pixels);
    return true;
}

// Premultiplies, in place, straight-alpha BGRA bytes held in an ARGB32 image.
void premultiplyInPlace(QImage& image);

// Hands rows from a decoder on its own thread to an encoder that follows it, so that the two
// overlap instead of adding up. Every member may be called from any thread.
class RowStream {
public:
    // Decoder side, once the size is known. Rows of `stride` bytes live in a ring of
    // `ringRows`, and row y waits in rowForWriting() until the encoder has released row
    // y - ringRows. When the pixels need more than copying before they can be encoded (a turn,
    // a colour conversion over the whole image, rows that are not final in order) the decoder
    // declines instead and stops, and the caller takes the general path.
    void startRing(QSize size, qsizetype stride, int ringRows);
    void decline();
    uchar* rowForWriting(int y);
    void rowsDone(int rows);
    void finish(std::optional<Error> error);

    // Encoder side: the image's size, then row y once decoded, or null when decoding failed.
    // A ring's encoder says which rows it no longer needs; an encoder that is done releases all.
    QSize size() const { return m_size; }
    const uchar* row(int y);
    void releaseBelow(int y);

private:
    friend std::optional<Result<void>> transcodeStreaming(
        const std::function<std::optional<Error>(RowStream&)>&, const std::function<Result<void>(RowStream&)>&);
    enum class Stage { Starting, Streaming, Declined, Finished };
    template <class Change>
    void publish(const Change& change);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Stage m_stage = Stage::Starting;
    int m_rows = 0;
    QSize m_size;
    qsizetype m_stride = 0;
    std::optional<Error> m_error;
    std::vector<uchar> m_ring;
    int m_ringRows = 0;
    int m_released = 0;
};

// Runs decode on its own thread and encode on this one as rows arrive; the decoder's error
// wins over the encoder's. Nothing when the decoder declined to stream.
std::optional<Result<void>> transcodeStreaming(
    const std::function<std::optional<Error>(RowStream&)>& decode, const std::function<Result<void>(RowStream&)>& encode);

} // namespace tc::codec
