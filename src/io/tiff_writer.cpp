/*
 * Writes an uncompressed little-endian baseline TIFF of 8-bit RGB pixels. A fixed 10-entry
 * directory follows the 8-byte header, and every row goes in one strip right after it. Because of
 * this layout the header is known before any pixel is read, and rows are converted and passed to
 * `out` one at a time.
 */
#include "io/codec_support.h"
#include "io/format_codecs.h"

#include <QtEndian>

#include <cstdint>
#include <vector>

namespace tc::codec {
namespace {

constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr int kEntries = 10;
// The pixels start at byte 134: the header takes 8, the entry count 2, ten 12-byte entries 120 and
// the zero next-directory offset 4.
constexpr uint32_t kPixelOffset = 8 + 2 + kEntries * 12 + 4;

void put16(QByteArray& out, uint32_t v)
{
    const uint16_t le = qToLittleEndian(uint16_t(v));
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, uint32_t v)
{
    const uint32_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// A count-1 entry; a SHORT sits in the first two bytes of the value field.
void entry(QByteArray& out, uint16_t tag, uint16_t type, uint32_t value)
{
    put16(out, tag);
    put16(out, type);
    put32(out, 1);
    if (type == kShort) {
        put16(out, value);
        put16(out, 0);
    } else {
        put32(out, value);
    }
}

// SHORT keeps the common file byte for byte; sides past its range need LONG.
void sizeEntry(QByteArray& out, uint16_t tag, uint32_t value)
{
    entry(out, tag, value > 0xFFFF ? kLong : kShort, value);
}

} // namespace

Result<void> writeTiffRgb(QSize size, const PngRowSource& rowAt, const ByteSink& out)
{
    const uint64_t w = uint64_t(size.width()), h = uint64_t(size.height());
    const uint64_t pixelBytes = w * h * 3;
    // Strip offset and byte count are 32-bit, so the strip must end within that range. A 1920×1080
    // image needs 6220800 bytes and passes.
    if (w == 0 || h == 0 || pixelBytes > 0xFFFFFFFFull - kPixelOffset)
        return Error{"TIFF export failed: image too large"};
    QByteArray header("II");
    put16(header, 42);
    put32(header, 8);
    put16(header, kEntries);
    // Entries go in ascending tag order: width, height, 8 bits per sample, no compression, RGB
    // photometric, strip offset, 3 samples, rows per strip equal to the height (one strip), strip
    // byte count, chunky layout.
    sizeEntry(header, 256, uint32_t(w));
    sizeEntry(header, 257, uint32_t(h));
    entry(header, 258, kShort, 8);
    entry(header, 259, kShort, 1);
    entry(header, 262, kShort, 2);
    entry(header, 273, kLong, kPixelOffset);
    entry(header, 277, kShort, 3);
    sizeEntry(header, 278, uint32_t(h));
    entry(header, 279, kLong, uint32_t(pixelBytes));
    entry(header, 284, kShort, 1);
    put32(header, 0);
    if (!out(header))
        return Error{kCannotEncode};
    std::vector<char> row(size_t(w) * 3);
    for (int y = 0; y < int(h); ++y) {
        const uint32_t* src = rowAt(y);
        if (!src)
            return Error{kCannotEncode};
        // The rows come opaque (flattened on white): alpha is dropped, not divided out.
        for (size_t x = 0; x < w; ++x) {
            row[x * 3] = char(redOf(src[x]));
            row[x * 3 + 1] = char(greenOf(src[x]));
            row[x * 3 + 2] = char(blueOf(src[x]));
        }
        if (!out(QByteArrayView(row.data(), qsizetype(row.size()))))
            return Error{kCannotEncode};
    }
    return {};
}

} // namespace tc::codec
