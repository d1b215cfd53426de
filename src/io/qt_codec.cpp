#include "io/codec_support.h"
#include "io/format_codecs.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <mutex>

namespace tc::codec {
namespace {

// Qt refuses images over 128 MB by default; leave room for 16000 × 16000 at up to 8 bytes per
// pixel. Only ever raised, so a larger limit set by the application stands.
constexpr int kQtAllocationLimitMb = 2048;

void raiseAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int limit = QImageReader::allocationLimit();
        if (limit != 0 && limit < kQtAllocationLimitMb)
            QImageReader::setAllocationLimit(kQtAllocationLimitMb);
    });
}

uint32_t littleEndian(QByteArrayView b, qsizetype at, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// Qt shows the rows present in a cut file without complaint, and sizes a GIF by its screen,
// which may be far larger than the frame that reader.size() reports: the headers are read here.

// The screen's size, and the whole of the first image's data: sub-blocks up to their terminator.
std::optional<Error> checkGifHeader(QByteArrayView b)
{
    constexpr qsizetype kScreenDescriptorEnd = 13;
    constexpr uint8_t kExtension = 0x21, kImage = 0x2C;
    const auto colourTableSize = [](uint8_t packed) { return packed & 0x80 ? 3 << ((packed & 7) + 1) : 0; };
    if (b.size() < kScreenDescriptorEnd)
        return corrupt();
    if (auto error = checkDimensions(littleEndian(b, 6, 2), littleEndian(b, 8, 2)))
        return error;
    qsizetype at = kScreenDescriptorEnd + colourTableSize(uint8_t(b[10]));
    const auto skipSubBlocks = [&] {
        while (at < b.size()) {
            const uint8_t length = uint8_t(b[at++]);
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < b.size()) {
        const uint8_t introducer = uint8_t(b[at++]);
        if (introducer == kExtension) {
            ++at;  // label
            if (!skipSubBlocks())
                return corrupt();
        } else if (introducer == kImage && at + 9 < b.size()) {
            at += 9 + colourTableSize(uint8_t(b[at + 8])) + 1;  // descriptor, local table, LZW code size
            return skipSubBlocks() ? std::nullopt : std::optional(corrupt());
        } else {
            return corrupt();
        }
    }
    return corrupt();
}

// Reads the declared size, and for uncompressed pixels checks that all of them are there. A
// negative height declares rows stored top first; the size is the same either way.
Result<QSize> checkBmpHeader(QByteArrayView b)
{
    constexpr uint32_t kCoreHeader = 12;
    constexpr uint32_t kUncompressed = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (b.size() < 30)
        return corrupt();
    const uint32_t pixelOffset = littleEndian(b, 10, 4);
    const bool core = littleEndian(b, 14, 4) == kCoreHeader;
    const long long w = core ? littleEndian(b, 18, 2) : int32_t(littleEndian(b, 18, 4));
    const long long h = core ? littleEndian(b, 20, 2) : std::llabs(int32_t(littleEndian(b, 22, 4)));
    const int bitsPerPixel = int(littleEndian(b, core ? 24 : 28, 2));
    if (auto error = checkDimensions(w, h))
        return *error;
    const uint32_t compression = core || b.size() < 34 ? kUncompressed : littleEndian(b, 30, 4);
    if (compression == kUncompressed || compression == kBitFields || compression == kAlphaBitFields) {
        const long long rowBytes = (w * bitsPerPixel + 31) / 32 * 4;
        if (pixelOffset + rowBytes * h > b.size())
            return corrupt();
    }
    return QSize(int(w), int(h));
}

// The first frame only. `declared` is the size the caller read from the header, when Qt's own
// reading of it cannot be trusted (it reports a top-down BMP's negative height as it is).
Result<Surface> decodeWithQt(const QByteArray& bytes, const char* format, std::optional<QSize> declared = {})
{
    raiseAllocationLimit();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return corrupt();
    QImageReader reader(&buffer, format);
    const QSize size = declared.value_or(reader.size());
    if (auto error = checkDimensions(size.width(), size.height()))
        return *error;
    QImage image;
    if (!reader.read(&image) || !isValidSurfaceSize(image.width(), image.height()))
        return corrupt();
    return Surface::fromImage(image);
}

} // namespace

Result<Surface> decodeGif(const QByteArray& bytes)
{
    if (auto error = checkGifHeader(bytes))
        return *error;
    return decodeWithQt(bytes, "gif");
}

Result<Surface> decodeBmp(const QByteArray& bytes)
{
    const auto size = checkBmpHeader(bytes);
    if (!size)
        return size.error();
    return decodeWithQt(bytes, "bmp", *size);
}

} // namespace tc::codec
