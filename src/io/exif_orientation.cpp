/*
 * Reads the EXIF orientation from an APP1 payload and turns pixels upright. exifOrientation checks
 * the "Exif\0\0" prefix, the TIFF byte-order mark and the number 42. It then walks the first IFD's
 * entries through TiffReader, whose bounds-checked reads yield nothing past the data, so damaged
 * input falls back to 1. orientUpright maps each output pixel back to its stored position and
 * fills the output rows in parallel.
 */
#include "io/exif_orientation.h"

#include "core/parallel.h"

#include <QPoint>

#include <optional>

namespace tc {
namespace {

class TiffReader {
public:
    TiffReader(QByteArrayView bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    std::optional<uint32_t> u16(qsizetype at) const { return read(at, 2); }
    std::optional<uint32_t> u32(qsizetype at) const { return read(at, 4); }

private:
    std::optional<uint32_t> read(qsizetype at, int size) const
    {
        // A read is refused if it would start before the data or end past it. With 10 bytes,
        // u32(6) is allowed and u32(7) is not.
        if (at < 0 || at > m_bytes.size() - size)
            return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < size; ++i) {
            // Bytes are assembled most significant first: index i for "MM" and size-1-i for "II".
            const uint32_t byte = uint8_t(m_bytes[at + (m_bigEndian ? i : size - 1 - i)]);
            v = v << 8 | byte;
        }
        return v;
    }

    QByteArrayView m_bytes;
    bool m_bigEndian;
};

constexpr uint32_t kOrientationTag = 0x0112;
constexpr uint32_t kShortType = 3;

} // namespace

int exifOrientation(QByteArrayView app1Payload)
{
    const QByteArrayView header("Exif\0\0", 6);
    if (!app1Payload.startsWith(header))
        return 1;
    const QByteArrayView tiff = app1Payload.sliced(header.size());
    if (!tiff.startsWith("MM") && !tiff.startsWith("II"))
        return 1;
    const TiffReader r(tiff, tiff.startsWith("MM"));
    // Offset 4 holds the first IFD's offset, counted from the byte-order mark. The IFD opens with
    // a two-byte entry count.
    const auto ifd = r.u32(4);
    const auto count = ifd ? r.u16(*ifd) : std::nullopt;
    if (r.u16(2) != 42u || !count)
        return 1;
    for (uint32_t i = 0; i < *count; ++i) {
        // Each entry is 12 bytes: tag, type and count, then the value at offset 8, where a SHORT
        // sits in the first two bytes.
        const qsizetype entry = qsizetype(*ifd) + 2 + 12 * qsizetype(i);
        const auto tag = r.u16(entry);
        if (!tag)
            break;
        if (*tag != kOrientationTag)
            continue;
        const auto value = r.u16(entry + 8);
        if (r.u16(entry + 2) != kShortType || !value || *value < 1 || *value > 8)
            return 1;
        return int(*value);
    }
    return 1;
}

Surface orientUpright(const Surface& stored, int orientation)
{
    if (orientation < 2 || orientation > 8 || stored.isNull())
        return stored;
    const int w = stored.width(), h = stored.height();
    // Orientations 5..8 transpose, so a 4000×3000 stored image with orientation 6 becomes 3000
    // wide and 4000 tall.
    const bool swaps = orientation >= 5;
    Surface out(swaps ? h : w, swaps ? w : h);
    // A null output surface is returned as it is.
    if (out.isNull())
        return out;
    // Where the upright pixel (x, y) is stored.
    auto source = [&](int x, int y) -> QPoint {
        switch (orientation) {
        case 2: return {w - 1 - x, y};
        case 3: return {w - 1 - x, h - 1 - y};
        case 4: return {x, h - 1 - y};
        case 5: return {y, x};
        case 6: return {y, h - 1 - x};
        case 7: return {w - 1 - y, h - 1 - x};
        default: return {w - 1 - y, x};
        }
    };
    uint32_t* const bits = out.bits();
    const int stride = out.stride();
    const int outW = out.width();
    // Each band writes only its own output rows and only reads from the stored surface, so the
    // bands need no lock.
    parallelFor(0, out.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = bits + size_t(y) * stride;
            for (int x = 0; x < outW; ++x) {
                const QPoint p = source(x, y);
                row[x] = stored.row(p.y())[p.x()];
            }
        }
    }, 32);
    return out;
}

} // namespace tc
