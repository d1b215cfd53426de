/*
 * Builds deterministic test images and hand-assembled PNG, GIF and TIFF byte streams for the codec
 * tests, plus helpers that read test data and write integers in either byte order. The byte-order
 * writers are the base layer: every format builder uses them for its lengths, sizes and offsets.
 * The PNG and GIF builders go through file-local helpers for chunk framing and LZW image data. The
 * TIFF builder lays out header, pixels, directory and out-of-line values in one pass, computing
 * each offset from what has been appended so far.
 */
#include "io/codec_fixtures.h"

#include "support/pixel_compare.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace tc::test {

Surface patternSurface(int w, int h, Alpha alpha)
{
    // Each pixel is computed from its position plus one linear congruential step, so the same size
    // and alpha mode always give the same pixels.
    Surface s(w, h);
    uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top three bits give 0..7, so the grain runs from -4 to +3 and is added to every
            // colour channel before clamping.
            const int grain = int(state >> 29) - 4;
            const auto ch = [&](int v) { return uint8_t(std::clamp(v + grain, 0, 255)); };
            // Translucent alpha goes from 128 at x = 0 to 255 at x = w - 1; Varying takes the top
            // byte of the generator state, 0..255. std::max(1, w - 1) keeps a one-pixel-wide image
            // from dividing by zero.
            const int a = alpha == Alpha::Opaque ? 255
                        : alpha == Alpha::Translucent ? 128 + (x * 127) / std::max(1, w - 1)
                                                      : int(state >> 24);
            // Red ramps across, green ramps down and blue follows a sine along the diagonal, and
            // the result is stored premultiplied by alpha.
            s.row(y)[x] = premultiply(ch(x * 255 / std::max(1, w - 1)), ch(y * 255 / std::max(1, h - 1)),
                                      ch(128 + int(100 * std::sin((x + y) * 0.1))), uint8_t(a));
        }
    }
    return s;
}

QByteArray readTestFile(const std::string& relative)
{
    QFile f(QString::fromStdString(testDataPath(relative)));
    // A failed open only records a non-fatal failure naming the file, and the test carries on with
    // whatever readAll returns.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative;
    return f.readAll();
}

// Only the low `size` bytes of value are written, most significant first: 0x01020304 with size 2
// writes 0x03, 0x04. The bytes must already exist, because nothing is appended.
void putBigEndian(QByteArray& bytes, qsizetype at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * (size - 1 - i)));
}

// Writes the same low `size` bytes, least significant first: 0x01020304 with size 2 writes 0x04,
// 0x03.
void putLittleEndian(QByteArray& bytes, qsizetype at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

QByteArray littleEndian(uint32_t value, int size)
{
    QByteArray b(size, '\0');
    putLittleEndian(b, 0, value, size);
    return b;
}

namespace {

// The length field counts only the data, while the CRC covers the type and the data but not the
// length, so the checksum starts four bytes into the chunk.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    putBigEndian(chunk, 0, uint32_t(data.size()), 4);
    chunk += QByteArray(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4));
    QByteArray tail(4, '\0');
    putBigEndian(tail, 0, uint32_t(crc), 4);
    return chunk + tail;
}

// LZW codes of `bits` bits, packed from the least significant bit up.
class BitWriter {
public:
    // Each code is placed just above the bits still pending, and whole bytes are flushed at once,
    // so fewer than 8 bits are left over after every write. A code is expected to fit in `bits`
    // bits.
    void write(uint32_t code, int bits)
    {
        m_acc |= code << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    QByteArray finish()
    {
        // A partial last byte goes out with its unused high bits zero.
        if (m_count > 0)
            m_bytes.append(char(m_acc & 0xff));
        return m_bytes;
    }

private:
    // Completed bytes, in the order they were filled.
    QByteArray m_bytes;
    // Pending bits not yet making a whole byte, lowest first.
    uint32_t m_acc = 0;
    // How many bits of m_acc are pending, always below 8 after write returns.
    int m_count = 0;
};

// Image data that never grows the code table past 3-bit codes: a clear code every two pixels.
QByteArray gifImageData(int pixelCount, int colourIndex)
{
    // With a minimum code size of 2, codes start at 3 bits, and 4 and 5 are the clear and end
    // codes. colourIndex must be 0..3.
    constexpr int kClear = 4, kEnd = 5, kBits = 3;
    BitWriter bits;
    // Four pixels give clear, p, p, clear, p, p, end: seven 3-bit codes, 21 bits, which finish
    // pads to 3 bytes.
    for (int i = 0; i < pixelCount; ++i) {
        if (i % 2 == 0)
            bits.write(kClear, kBits);
        bits.write(uint32_t(colourIndex), kBits);
    }
    bits.write(kEnd, kBits);
    const QByteArray packed = bits.finish();
    QByteArray out(1, char(2));  // minimum code size for four colours
    // The packed codes go out in sub-blocks of at most 255 bytes, each preceded by its length, and
    // a zero-length block ends the data.
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        out += char(block.size()) + block;
    }
    return out + char(0);
}

} // namespace

QByteArray pngHeaderOnly(uint32_t w, uint32_t h)
{
    QByteArray ihdr(13, '\0');
    putBigEndian(ihdr, 0, w, 4);
    putBigEndian(ihdr, 4, h, 4);
    // Byte 8 is the bit depth and byte 9 the colour type; compression, filter and interlace stay
    // zero.
    ihdr[8] = 8;
    ihdr[9] = 6;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IEND", {});
}

QByteArray gifFile(int w, int h, const std::vector<QColor>& palette, const std::vector<int>& frameColours, QSize frame)
{
    // An empty frame size means one frame covering the whole screen.
    if (frame.isEmpty())
        frame = QSize(w, h);
    QByteArray out("GIF89a");
    // Screen sizes get only two bytes, so values past 65535 keep just their low 16 bits.
    out += littleEndian(uint32_t(w), 2) + littleEndian(uint32_t(h), 2);
    out += char(0xF1);  // global colour table of 4 entries
    // The background colour index and pixel aspect ratio, both zero.
    out += QByteArray(2, '\0');
    for (int i = 0; i < 4; ++i) {
        // Missing palette entries are filled with black, and entries past the fourth are ignored.
        const QColor c = i < int(palette.size()) ? palette[size_t(i)] : QColor(Qt::black);
        out += char(c.red());
        out += char(c.green());
        out += char(c.blue());
    }
    for (const int colour : frameColours) {
        // Every frame gets an image descriptor at the origin with a zero packed byte, so there is
        // no local colour table and no interlacing.
        out += char(0x2C);
        out += littleEndian(0, 2) + littleEndian(0, 2);
        out += littleEndian(uint32_t(frame.width()), 2) + littleEndian(uint32_t(frame.height()), 2);
        out += char(0);
        out += gifImageData(frame.width() * frame.height(), colour);
    }
    return out + char(0x3B);
}

QByteArray tiffFile(const std::vector<TiffEntry>& entries, const QByteArray& pixels)
{
    // The header's IFD offset is 8 plus the pixel byte count, so the pixels sit between the header
    // and the directory.
    QByteArray out = QByteArray("II*\0", 4) + littleEndian(kTiffPixelOffset + uint32_t(pixels.size()), 4) + pixels;
    // Entry count, 12 bytes per entry, then the four-byte offset of the next IFD. With nine
    // entries that is 2 + 108 + 4 = 114 bytes.
    const uint32_t ifdSize = 2 + 12 * uint32_t(entries.size()) + 4;
    QByteArray ifd = littleEndian(uint32_t(entries.size()), 2);
    QByteArray overflow;  // values too long for their entry
    for (const TiffEntry& e : entries) {
        const int size = e.isLong ? 4 : 2;
        QByteArray values;
        for (const uint32_t v : e.values)
            values += littleEndian(v, size);
        // Type 4 is LONG and type 3 is SHORT, followed by the value count.
        ifd += littleEndian(e.tag, 2) + littleEndian(e.isLong ? 4 : 3, 2) + littleEndian(uint32_t(e.values.size()), 4);
        // Values that fit in four bytes sit in the entry itself, zero-padded on the right. A
        // single SHORT fills two bytes and leaves two zero bytes.
        if (values.size() <= 4) {
            ifd += values.leftJustified(4, '\0');
        } else {
            // Longer values are stored after the directory. With 64 pixel bytes and nine entries,
            // the first one lands at 72 + 114 = 186, and each later one follows the earlier ones.
            ifd += littleEndian(uint32_t(out.size()) + ifdSize + uint32_t(overflow.size()), 4);
            overflow += values;
        }
    }
    // The zero next-IFD offset marks this IFD as the only one.
    return out + ifd + littleEndian(0, 4) + overflow;
}

} // namespace tc::test
