#include "io/codec_support.h"
#include "io/format_codecs.h"

#include "core/parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tc::codec {
namespace {

constexpr const char* kNotPsd = "Not a valid PSD file";
constexpr const char* kTruncated = "PSD import failed: file is truncated";
constexpr const char* kNot8Bit = "Only 8-bit PSD files are supported";
constexpr const char* kPsdTooLarge = "Image too large (max 8000×8000)";
constexpr const char* kBadCompression = "Unsupported PSD compression format";
constexpr const char* kBadMode = "Unsupported PSD colour mode";

constexpr int kMaxSide = 8000;
// The format's own limit; also bounds the row-length table read before any pixel.
constexpr int kMaxChannels = 56;
constexpr int kHeaderBytes = 26;

enum Mode : int { Bitmap = 0, Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Multichannel = 7, Duotone = 8, Lab = 9 };

// Big-endian reads at positions checked against the end in 64-bit arithmetic, so no declared
// length can move a read outside the file. A read that fails (the file shrank) reads as zeros
// and is remembered.
class Reader {
public:
    explicit Reader(const PsdInput& in) : m_in(in) {}
    int64_t size() const { return m_in.size; }
    bool failed() const { return m_failed; }
    bool has(int64_t pos, int64_t count) const { return pos >= 0 && count >= 0 && count <= size() - pos; }
    bool read(int64_t pos, int64_t count, void* out)
    {
        if (!has(pos, count) || !m_in.read(pos, count, static_cast<char*>(out))) {
            m_failed = true;
            std::memset(out, 0, size_t(count));
            return false;
        }
        return true;
    }
    uint32_t be(int64_t pos, int bytes)
    {
        uint8_t b[4] = {};
        read(pos, bytes, b);
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | b[i];
        return v;
    }

private:
    const PsdInput& m_in;
    bool m_failed = false;
};

// PackBits into exactly one row: a run that would pass the row's end is cut. False when the
// source ends before the row is full.
bool unpackRow(const uint8_t* src, int64_t srcLen, uint8_t* row, int width)
{
    int64_t i = 0;
    int x = 0;
    while (x < width) {
        if (i >= srcLen)
            return false;
        const int n = int8_t(src[i++]);
        if (n >= 0) {
            const int64_t count = n + 1;
            if (count > srcLen - i)
                return false;
            const int take = int(std::min<int64_t>(count, width - x));
            std::copy_n(src + i, take, row + x);
            x += take;
            i += count;
        } else if (n != -128) {
            if (i >= srcLen)
                return false;
            const int take = std::min(1 - n, width - x);
            std::fill_n(row + x, take, src[i++]);
            x += take;
        }
    }
    return true;
}

int colourChannels(int mode)
{
    switch (mode) {
    case Grey:
    case Duotone:
    case Indexed: return 1;
    case Rgb:
    case Lab: return 3;
    case Cmyk: return 4;
    default: return 0;
    }
}

double srgbEncode(double linear)
{
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Lab (D50, as the format stores it) to sRGB through XYZ and a Bradford adaptation to D65.
std::array<uint8_t, 3> labToRgb(uint8_t lByte, uint8_t aByte, uint8_t bByte)
{
    const double l = lByte * 100.0 / 255, a = aByte - 128.0, b = bByte - 128.0;
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    const auto inverse = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double x = 0.9642 * inverse(fx), y = inverse(fy), z = 0.8249 * inverse(fz);
    // Bradford-adapted D50 XYZ to linear sRGB in one matrix.
    const double r = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    const double g = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    const double bl = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    const auto byte = [](double v) { return uint8_t(std::lround(srgbEncode(v) * 255)); };
    return {byte(r), byte(g), byte(bl)};
}

// The layers are not read, but a file whose layer records do not add up is damaged and is
// refused rather than half trusted: every record and its channel data must fit the section.
bool layersAreSound(Reader& in, int64_t begin, int64_t end)
{
    if (end - begin < 4)
        return end == begin;
    const int64_t infoLength = in.be(begin, 4);
    int64_t pos = begin + 4;
    if (infoLength == 0)
        return true;
    const int64_t infoEnd = pos + infoLength;
    if (infoLength < 2 || infoEnd > end)
        return false;
    const int count = std::abs(int16_t(in.be(pos, 2)));
    pos += 2;
    int64_t channelData = 0;
    for (int layer = 0; layer < count; ++layer) {
        if (infoEnd - pos < 18)
            return false;
        const int channels = int(in.be(pos + 16, 2));
        pos += 18;
        if (channels > kMaxChannels || infoEnd - pos < channels * 6 + 16)
            return false;
        for (int c = 0; c < channels; ++c)
            channelData += in.be(pos + c * 6 + 2, 4);
        pos += channels * 6;
        if (in.be(pos, 4) != 0x3842494Du) // "8BIM"
            return false;
        const int64_t extra = in.be(pos + 12, 4);
        pos += 16;
        // Extra data: mask data, blending ranges (each length-prefixed) and at least a name's length.
        if (extra > infoEnd - pos || extra < 9)
            return false;
        const int64_t mask = in.be(pos, 4);
        if (mask > extra - 9 || in.be(pos + 4 + mask, 4) > extra - 9 - mask)
            return false;
        pos += extra;
    }
    return channelData <= infoEnd - pos;
}

struct Header {
    PsdInfo info;
    int mode = 0;
    int colours = 0;
};

Result<Header> parseHeader(Reader& in)
{
    char signature[4] = {};
    if (!in.has(0, 4) || !in.read(0, 4, signature) || QByteArrayView(signature, 4) != QByteArrayView("8BPS"))
        return Error{kNotPsd};
    if (!in.has(0, kHeaderBytes))
        return Error{kTruncated};
    // Version 2 (large documents) has 8-byte section lengths this reader does not parse.
    const int version = int(in.be(4, 2));
    const int channels = int(in.be(12, 2));
    const int64_t height = in.be(14, 4), width = in.be(18, 4);
    const int depth = int(in.be(22, 2));
    const int mode = int(in.be(24, 2));
    if (in.failed())
        return Error{kTruncated};
    if (version != 1 || channels < 1 || channels > kMaxChannels || width < 1 || height < 1)
        return Error{kNotPsd};
    if (depth != 8)
        return Error{kNot8Bit};
    if (width > kMaxSide || height > kMaxSide)
        return Error{kPsdTooLarge};
    const int colours = colourChannels(mode);
    if (colours == 0)
        return Error{kBadMode};
    if (channels < colours)
        return Error{kNotPsd};
    return Header{PsdInfo{int(width), int(height), channels}, mode, colours};
}

// Where channel c of the merged image is kept while it is read: the first four in the bytes of
// the output pixels themselves (converted in place once all are read), a fifth in a plane.
class Planes {
public:
    // Takes the pixels' address once: workers write rows of it at the same time.
    Planes(QImage& image, int used) : m_bits(image.bits()), m_stride(image.bytesPerLine()), m_width(image.width())
    {
        if (used > 4)
            m_extra.resize(size_t(image.width()) * size_t(image.height()));
    }
    void put(int c, int y, const uint8_t* row)
    {
        if (c == 4) {
            std::copy_n(row, m_width, m_extra.data() + size_t(y) * size_t(m_width));
            return;
        }
        uint8_t* out = m_bits + qsizetype(y) * m_stride + c;
        for (int x = 0; x < m_width; ++x)
            out[x * 4] = row[x];
    }
    uint8_t extra(int y, int x) const { return m_extra[size_t(y) * size_t(m_width) + size_t(x)]; }

private:
    uint8_t* m_bits;
    qsizetype m_stride;
    int m_width;
    std::vector<uint8_t> m_extra;
};

// Pieces of at most this many file bytes are read at once (at least one row).
constexpr int64_t kPieceBytes = int64_t(8) << 20;

} // namespace

PsdInput psdInputOf(QByteArrayView bytes)
{
    return PsdInput{bytes.size(), [bytes](int64_t pos, int64_t count, char* out) {
                        if (pos < 0 || count < 0 || count > bytes.size() - pos)
                            return false;
                        std::memcpy(out, bytes.data() + pos, size_t(count));
                        return true;
                    }};
}

PsdInput psdInputOf(QIODevice& file)
{
    return PsdInput{file.size(), [&file](int64_t pos, int64_t count, char* out) {
                        if (!file.seek(pos))
                            return false;
                        while (count > 0) {
                            const qint64 n = file.read(out, count);
                            if (n <= 0)
                                return false;
                            out += n;
                            count -= n;
                        }
                        return true;
                    }};
}

Result<PsdInfo> readPsdHeader(const PsdInput& input)
{
    Reader in(input);
    auto header = parseHeader(in);
    if (!header)
        return header.error();
    return header->info;
}

Result<Surface> decodePsd(QByteArrayView bytes)
{
    return decodePsd(psdInputOf(bytes));
}

Result<Surface> decodePsd(const PsdInput& input, const std::function<void(double)>& progress)
{
    Reader in(input);
    const auto header = parseHeader(in);
    if (!header)
        return header.error();
    const int mode = header->mode, colours = header->colours, channels = header->info.channels;
    const int w = header->info.width, h = header->info.height;

    int64_t pos = kHeaderBytes;
    std::vector<uint8_t> palette;
    for (int section = 0; section < 3; ++section) {
        if (!in.has(pos, 4))
            return Error{kTruncated};
        const int64_t length = in.be(pos, 4);
        pos += 4;
        if (!in.has(pos, length))
            return Error{kTruncated};
        if (section == 0 && mode == Indexed) {
            if (length < 768)
                return Error{kNotPsd};
            palette.resize(768);
            in.read(pos, 768, palette.data());
        }
        if (section == 2 && !layersAreSound(in, pos, pos + length))
            return Error{in.failed() ? kTruncated : kNotPsd};
        pos += length;
    }
    if (!in.has(pos, 2))
        return Error{kTruncated};
    const int compression = int(in.be(pos, 2));
    pos += 2;
    if (in.failed())
        return Error{kTruncated};
    if (compression != 0 && compression != 1)
        return Error{kBadCompression};

    // Alpha is the channel right after the mode's colour channels; any further ones are spot
    // colours or saved selections and are not read.
    const bool hasAlpha = channels > colours;
    const int used = colours + (hasAlpha ? 1 : 0);
    const int64_t plane = int64_t(w) * h;

    // Where each used row starts in the file, and where the last one ends.
    std::vector<int64_t> rowStart(size_t(int64_t(used) * h) + 1);
    if (compression == 0) {
        if (!in.has(pos, plane * used))
            return Error{kTruncated};
        for (size_t r = 0; r < rowStart.size(); ++r)
            rowStart[r] = pos + int64_t(r) * w;
    } else {
        // One 16-bit length per row of every channel, then the rows in that order.
        const int64_t table = int64_t(channels) * h * 2;
        if (!in.has(pos, table))
            return Error{kTruncated};
        std::vector<uint8_t> counts(size_t(int64_t(used) * h * 2));
        in.read(pos, int64_t(counts.size()), counts.data());
        int64_t next = pos + table;
        for (size_t r = 0; r + 1 < rowStart.size(); ++r) {
            rowStart[r] = next;
            next += counts[r * 2] << 8 | counts[r * 2 + 1];
        }
        rowStart.back() = next;
        if (in.failed() || !in.has(pos + table, next - pos - table))
            return Error{kTruncated};
    }

    auto pixels = allocatePixels(w, h);
    if (!pixels)
        return pixels.error();
    QImage& image = *pixels;
    Planes planes(image, used);

    // Rows are read in pieces of consecutive rows and unpacked in parallel.
    const int64_t total = rowStart.back() - rowStart.front();
    std::vector<uint8_t> piece;
    const int rows = used * h;
    for (int r0 = 0; r0 < rows;) {
        int r1 = r0 + 1;
        while (r1 < rows && rowStart[size_t(r1) + 1] - rowStart[size_t(r0)] <= kPieceBytes)
            ++r1;
        const int64_t begin = rowStart[size_t(r0)];
        piece.resize(size_t(rowStart[size_t(r1)] - begin));
        if (!in.read(begin, int64_t(piece.size()), piece.data()))
            return Error{kTruncated};
        std::atomic<bool> complete = true;
        parallelFor(r0, r1, [&](int a, int b) {
            std::vector<uint8_t> row(static_cast<size_t>(w));
            for (int r = a; r < b; ++r) {
                const uint8_t* src = piece.data() + (rowStart[size_t(r)] - begin);
                const int64_t length = rowStart[size_t(r) + 1] - rowStart[size_t(r)];
                if (compression == 0)
                    std::copy_n(src, w, row.data());
                else if (!unpackRow(src, length, row.data(), w))
                    complete = false;
                planes.put(r / h, r % h, row.data());
            }
        }, 16);
        if (!complete)
            return Error{kTruncated};
        r0 = r1;
        if (progress && total > 0)
            progress(double(rowStart[size_t(r0)] - rowStart.front()) / double(total));
    }

    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                const auto channel = [&](int c) -> uint32_t { return c == 4 ? planes.extra(y, x) : (p >> (8 * c)) & 0xff; };
                uint32_t r, g, b;
                switch (mode) {
                case Rgb: r = channel(0), g = channel(1), b = channel(2); break;
                case Indexed: {
                    const uint32_t k = channel(0);
                    r = palette[k], g = palette[256 + k], b = palette[512 + k];
                    break;
                }
                case Cmyk: {
                    // Stored as 255 minus the ink.
                    const uint32_t k = channel(3);
                    r = channel(0) * k / 255, g = channel(1) * k / 255, b = channel(2) * k / 255;
                    break;
                }
                case Lab: {
                    const auto rgb = labToRgb(uint8_t(channel(0)), uint8_t(channel(1)), uint8_t(channel(2)));
                    r = rgb[0], g = rgb[1], b = rgb[2];
                    break;
                }
                default: r = g = b = channel(0);
                }
                // The merged image is stored matted on white: taking the white back out leaves
                // premultiplied colour.
                const uint32_t a = hasAlpha ? channel(colours) : 255;
                const auto unmatte = [a](uint32_t c) { return std::min(a, c > 255 - a ? c - (255 - a) : 0u); };
                row[x] = packArgb(a, unmatte(r), unmatte(g), unmatte(b));
            }
        }
    }, 16);
    return Surface::fromImage(image);
}

} // namespace tc::codec
