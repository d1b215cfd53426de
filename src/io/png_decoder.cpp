#include "io/codec_support.h"
#include "io/format_codecs.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace tc::codec {
namespace {

// Everything that outlives a longjmp lives here, outside the frame that calls setjmp.
struct PngDecode {
    QByteArrayView bytes;
    size_t pos = 0;
    QImage image;
    std::vector<png_bytep> rows;
    std::optional<Error> error;
    // For a reader that follows the decoder: told once the pixels are allocated whether they
    // arrive final row by row (returning false stops the decode), then after every batch of rows.
    std::function<bool(const PngDecode&, bool inOrder)> onStart;
    std::function<void(int rows)> onRows;
};

void readBytes(png_structp png, png_bytep out, size_t count)
{
    auto* d = static_cast<PngDecode*>(png_get_io_ptr(png));
    if (count > size_t(d->bytes.size()) - d->pos)
        png_error(png, "truncated");
    std::memcpy(out, d->bytes.data() + d->pos, count);
    d->pos += count;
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
    if (!allocateInto(d, w, h))
        return false;
    d.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        d.rows[y] = d.image.scanLine(int(y));
    if (d.onStart) {
        // Interlaced rows are only final after the last pass; premultiplying waits for all rows.
        const bool inOrder = png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && !hasAlpha;
        if (!d.onStart(d, inOrder))
            return false;
        constexpr png_uint_32 kBatch = 16;
        for (png_uint_32 y = 0; y < h; y += kBatch) {
            const png_uint_32 n = std::min(kBatch, h - y);
            png_read_rows(png, d.rows.data() + y, nullptr, n);
            d.onRows(int(y + n));
        }
        return true;
    }
    png_read_image(png, d.rows.data());
    // Trailing chunks are not read: a file cut after its image data still shows.
    if (hasAlpha)
        premultiplyInPlace(d.image);
    return true;
}

// Runs a whole decode into d; the error when it failed.
std::optional<Error> decodeInto(QByteArrayView bytes, PngDecode& d)
{
    // IHDR must come first; its size is checked here so that no libpng limit speaks first.
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return corrupt();
    if (auto error = checkDimensions(bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20)))
        return *error;

    d.bytes = bytes;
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

Result<Surface> decodePng(QByteArrayView bytes)
{
    PngDecode d;
    if (auto error = decodeInto(bytes, d))
        return *error;
    return Surface::fromImage(d.image);
}

std::optional<Result<QByteArray>> transcodePng(QByteArrayView bytes)
{
    PngDecode d;  // outlives the decoder thread: the encoder reads its pixels
    return transcodeStreaming(
        [&](RowStream& stream) {
            d.onStart = [&](const PngDecode& started, bool inOrder) {
                stream.start(started.image, inOrder);
                return inOrder;
            };
            d.onRows = [&](int rows) { stream.rowsDone(rows); };
            return decodeInto(bytes, d);
        },
        [&](RowStream& stream) {
            // Only images without alpha stream, so every pixel is opaque.
            return encodePngRows(stream.size(), true, [&](int y) { return reinterpret_cast<const uint32_t*>(stream.row(y)); });
        });
}

} // namespace tc::codec
