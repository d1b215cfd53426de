#include "io/codec_support.h"
#include "io/format_codecs.h"

#include "core/parallel.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace tc::codec {
namespace {

constexpr png_uint_32 kRowsPerBatch = 16;

// Everything that outlives a longjmp lives here, outside the frame that calls setjmp.
struct PngDecode {
    // The first bytes, read ahead to check the header, then the rest from `read`.
    QByteArray head;
    qsizetype headPos = 0;
    const ByteReader* read = nullptr;
    QImage image;
    std::vector<png_bytep> rows;
    std::optional<Error> error;
    // For a reader that follows the decoder: told once the size is known whether rows arrive
    // final and in order (returning false stops the decode), then after every batch of rows.
    // With rowFor, rows go where it says, premultiplied, instead of into a whole image; an
    // image whose rows do not arrive in order is then refused.
    std::function<bool(QSize size, bool inOrder, bool hasAlpha)> onStart;
    std::function<void(int rows)> onRows;
    std::function<uchar*(int y)> rowFor;
};

void readBytes(png_structp png, png_bytep out, size_t count)
{
    auto* d = static_cast<PngDecode*>(png_get_io_ptr(png));
    const qsizetype fromHead = std::min<qsizetype>(qsizetype(count), d->head.size() - d->headPos);
    std::memcpy(out, d->head.constData() + d->headPos, size_t(fromHead));
    d->headPos += fromHead;
    const qsizetype rest = qsizetype(count) - fromHead;
    if (rest > 0 && (*d->read)(reinterpret_cast<char*>(out) + fromHead, rest) != rest)
        png_error(png, "truncated");
}

[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

uint32_t bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3];
}

void premultiplyRow(png_bytep row, png_uint_32 width)
{
    auto* p = reinterpret_cast<uint32_t*>(row);
    for (png_uint_32 x = 0; x < width; ++x) {
        const uint32_t a = alphaOf(p[x]);
        if (a != 255)
            p[x] = premultiply(uint8_t(redOf(p[x])), uint8_t(greenOf(p[x])), uint8_t(blueOf(p[x])), uint8_t(a));
    }
}

// Returns false when libpng gave up; d.error may name a more precise reason.
bool readPng(png_structp png, png_infop info, PngDecode& d)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_user_limits(png, kMaxSurfaceSide, kMaxSurfaceSide);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);

    // Every colour type and depth becomes 8-bit BGRA, which is an ARGB32 word in memory.
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        return false;
    // Interlaced rows are only final after the last pass.
    const bool inOrder = png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (d.onStart && !d.onStart(QSize(int(w), int(h)), inOrder, hasAlpha))
        return false;
    if (d.rowFor) {
        if (!inOrder)
            return false;
        d.rows.resize(kRowsPerBatch);
        for (png_uint_32 y = 0; y < h; y += kRowsPerBatch) {
            const png_uint_32 n = std::min(kRowsPerBatch, h - y);
            for (png_uint_32 i = 0; i < n; ++i)
                d.rows[i] = d.rowFor(int(y + i));
            png_read_rows(png, d.rows.data(), nullptr, n);
            for (png_uint_32 i = 0; hasAlpha && i < n; ++i)
                premultiplyRow(d.rows[i], w);
            d.onRows(int(y + n));
        }
        return true;
    }
    if (!allocateInto(d, w, h))
        return false;
    d.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        d.rows[y] = d.image.scanLine(int(y));
    png_read_image(png, d.rows.data());
    // Trailing chunks are not read: a file cut after its image data still shows.
    if (hasAlpha)
        premultiplyInPlace(d.image);
    return true;
}

// Runs a whole decode into d; the error when it failed.
std::optional<Error> decodeInto(const ByteReader& read, PngDecode& d)
{
    // IHDR must come first; its size is checked here so that no libpng limit speaks first.
    d.head.resize(24);
    d.head.resize(std::max<qsizetype>(0, read(d.head.data(), 24)));
    if (d.head.size() < 24 || std::memcmp(d.head.constData() + 12, "IHDR", 4) != 0)
        return corrupt();
    if (auto error = checkDimensions(bigEndian32(d.head.constData() + 16), bigEndian32(d.head.constData() + 20)))
        return *error;

    d.read = &read;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return Error{kOutOfMemory};
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info) {
        png_set_read_fn(png, &d, readBytes);
        ok = readPng(png, info, d);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok)
        return d.error.value_or(corrupt());
    return std::nullopt;
}

} // namespace

ByteReader byteReaderOf(QByteArrayView bytes)
{
    return [bytes, pos = qsizetype(0)](char* out, qsizetype count) mutable {
        const qsizetype n = std::min(count, bytes.size() - pos);
        std::memcpy(out, bytes.data() + pos, size_t(n));
        pos += n;
        return n;
    };
}

Result<Surface> decodePng(QByteArrayView bytes)
{
    return decodePng(byteReaderOf(bytes));
}

Result<Surface> decodePng(const ByteReader& read)
{
    PngDecode d;
    if (auto error = decodeInto(read, d))
        return *error;
    return Surface::fromImage(d.image);
}

std::optional<Result<void>> transcodePng(const ByteReader& read, const ByteSink& out, int ringRows)
{
    PngDecode d;
    bool opaque = false; // set before the encoder starts, under the stream's lock
    return transcodeStreaming(
        [&](RowStream& stream) {
            d.onStart = [&](QSize size, bool inOrder, bool hasAlpha) {
                if (!inOrder) {
                    stream.decline();
                    return false;
                }
                opaque = !hasAlpha;
                // The encoder works on bands of rows in parallel: the ring holds a few of them.
                const int rows = std::max(ringRows, (parallelism() + 1) * pngBandRows(size, opaque) + 2);
                stream.startRing(size, qsizetype(size.width()) * 4, rows);
                return true;
            };
            d.rowFor = [&](int y) { return stream.rowForWriting(y); };
            d.onRows = [&](int rows) { stream.rowsDone(rows); };
            return decodeInto(read, d);
        },
        [&](RowStream& stream) {
            return writePngRows(
                stream.size(), opaque, [&](int y) { return reinterpret_cast<const uint32_t*>(stream.row(y)); }, out,
                [&](int below) { stream.releaseBelow(below); });
        });
}

} // namespace tc::codec
