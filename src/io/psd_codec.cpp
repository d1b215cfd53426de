#include "io/codec_support.h"
#include "io/format_codecs.h"

#include "core/parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdint>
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
// length can move a read outside the bytes.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    int64_t size() const { return m_bytes.size(); }
    bool has(int64_t pos, int64_t count) const { return pos >= 0 && count >= 0 && count <= size() - pos; }
    uint32_t be(int64_t pos, int bytes) const
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | uint8_t(m_bytes[pos + i]);
        return v;
    }
    const uint8_t* at(int64_t pos) const { return reinterpret_cast<const uint8_t*>(m_bytes.data()) + pos; }

private:
    QByteArrayView m_bytes;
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
bool layersAreSound(const Reader& in, int64_t begin, int64_t end)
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

} // namespace

Result<Surface> decodePsd(QByteArrayView bytes)
{
    const Reader in(bytes);
    if (!in.has(0, 4) || bytes.first(4) != QByteArrayView("8BPS"))
        return Error{kNotPsd};
    if (!in.has(0, kHeaderBytes))
        return Error{kTruncated};
    // Version 2 (large documents) has 8-byte section lengths this reader does not parse.
    const int version = int(in.be(4, 2));
    const int channels = int(in.be(12, 2));
    const int64_t height = in.be(14, 4), width = in.be(18, 4);
    const int depth = int(in.be(22, 2));
    const int mode = int(in.be(24, 2));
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

    int64_t pos = kHeaderBytes;
    int64_t paletteAt = -1;
    for (int section = 0; section < 3; ++section) {
        if (!in.has(pos, 4))
            return Error{kTruncated};
        const int64_t length = in.be(pos, 4);
        if (section == 0 && mode == Indexed) {
            if (length < 768)
                return Error{kNotPsd};
            paletteAt = pos + 4;
        }
        pos += 4;
        if (!in.has(pos, length))
            return Error{kTruncated};
        if (section == 2 && !layersAreSound(in, pos, pos + length))
            return Error{kNotPsd};
        pos += length;
    }
    if (!in.has(pos, 2))
        return Error{kTruncated};
    const int compression = int(in.be(pos, 2));
    pos += 2;
    if (compression != 0 && compression != 1)
        return Error{kBadCompression};

    // Alpha is the channel right after the mode's colour channels; any further ones are spot
    // colours or saved selections and are not read.
    const bool hasAlpha = channels > colours;
    const int used = colours + (hasAlpha ? 1 : 0);
    const int w = int(width), h = int(height);
    const int64_t plane = width * height;
    std::vector<uint8_t> planes(size_t(plane * used));

    if (compression == 0) {
        if (!in.has(pos, plane * used))
            return Error{kTruncated};
        std::copy_n(in.at(pos), plane * used, planes.data());
    } else {
        // One 16-bit length per row of every channel, then the rows in that order.
        const int64_t table = int64_t(channels) * height * 2;
        if (!in.has(pos, table))
            return Error{kTruncated};
        std::vector<int64_t> rowStart(size_t(int64_t(used) * height) + 1);
        int64_t next = pos + table;
        for (size_t r = 0; r + 1 < rowStart.size(); ++r) {
            rowStart[r] = next;
            next += in.be(pos + int64_t(r) * 2, 2);
        }
        rowStart.back() = next;
        if (!in.has(pos + table, next - pos - table))
            return Error{kTruncated};
        std::atomic<bool> complete = true;
        parallelFor(0, used * h, [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                if (!unpackRow(in.at(rowStart[size_t(r)]), rowStart[size_t(r) + 1] - rowStart[size_t(r)],
                               planes.data() + int64_t(r) * width, w))
                    complete = false;
            }
        }, 64);
        if (!complete)
            return Error{kTruncated};
    }

    auto pixels = allocatePixels(w, h);
    if (!pixels)
        return pixels.error();
    QImage& image = *pixels;
    const uint8_t* palette = paletteAt >= 0 ? in.at(paletteAt) : nullptr;
    const auto channel = [&](int c, int64_t i) { return planes[size_t(c * plane + i)]; };
    parallelFor(0, h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int64_t i = int64_t(y) * width + x;
                uint32_t r, g, b;
                switch (mode) {
                case Rgb: r = channel(0, i), g = channel(1, i), b = channel(2, i); break;
                case Indexed: {
                    const uint8_t k = channel(0, i);
                    r = palette[k], g = palette[256 + k], b = palette[512 + k];
                    break;
                }
                case Cmyk: {
                    // Stored as 255 minus the ink.
                    const uint32_t k = channel(3, i);
                    r = channel(0, i) * k / 255, g = channel(1, i) * k / 255, b = channel(2, i) * k / 255;
                    break;
                }
                case Lab: {
                    const auto rgb = labToRgb(channel(0, i), channel(1, i), channel(2, i));
                    r = rgb[0], g = rgb[1], b = rgb[2];
                    break;
                }
                default: r = g = b = channel(0, i);
                }
                // The merged image is stored matted on white: taking the white back out leaves
                // premultiplied colour.
                const uint32_t a = hasAlpha ? channel(colours, i) : 255;
                const auto unmatte = [a](uint32_t c) { return std::min(a, c > 255 - a ? c - (255 - a) : 0u); };
                row[x] = packArgb(a, unmatte(r), unmatte(g), unmatte(b));
            }
        }
    }, 16);
    return Surface::fromImage(image);
}

} // namespace tc::codec
