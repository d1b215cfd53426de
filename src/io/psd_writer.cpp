#include "io/codec_support.h"
#include "io/format_codecs.h"

#include "core/parallel.h"
#include "io/image_commands.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tc::codec {
namespace {

constexpr int kMaxPsdSide = 30000;
constexpr int kChannels = 4;
// Layer channels in the order their records list them: transparency, then red, green, blue.
constexpr int16_t kChannelIds[kChannels] = {-1, 0, 1, 2};
constexpr int kBandRows = 64;

class Out {
public:
    explicit Out(QIODevice& device) : m_device(device) {}
    bool ok() const { return m_ok; }
    int64_t pos() const { return m_device.pos(); }
    void bytes(const void* data, int64_t count)
    {
        if (m_ok && count > 0)
            m_ok = m_device.write(static_cast<const char*>(data), count) == count;
    }
    void be(uint32_t v, int size)
    {
        char b[4];
        for (int i = 0; i < size; ++i)
            b[i] = char(v >> (8 * (size - 1 - i)));
        bytes(b, size);
    }
    void zeros(int64_t count)
    {
        static const char none[16] = {};
        while (count > 0) {
            bytes(none, std::min<int64_t>(count, 16));
            count -= 16;
        }
    }
    // Writes `v` at `at` and comes back to the end.
    void patch(int64_t at, uint32_t v, int size)
    {
        const int64_t end = pos();
        m_ok = m_ok && m_device.seek(at);
        be(v, size);
        m_ok = m_ok && m_device.seek(end);
    }

private:
    QIODevice& m_device;
    bool m_ok = true;
};

// PackBits: runs of two or more repeat, everything else is copied in literals of up to 128.
int packRow(const uint8_t* s, int n, uint8_t* out)
{
    int i = 0, o = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && s[i + run] == s[i])
            ++run;
        if (run >= 2) {
            out[o++] = uint8_t(1 - run);
            out[o++] = s[i];
            i += run;
            continue;
        }
        const int start = i;
        while (i < n && i - start < 128 && !(i + 2 < n && s[i] == s[i + 1] && s[i] == s[i + 2]))
            ++i;
        out[o++] = uint8_t(i - start - 1);
        std::memcpy(out + o, s + start, size_t(i - start));
        o += i - start;
    }
    return o;
}

int packedBound(int width)
{
    return width + (width + 127) / 128 + 1;
}

// The four planes of some rows, PackBits-compressed: per plane the rows' byte counts and data.
struct PackedRows {
    std::vector<uint16_t> counts[kChannels];
    std::vector<uint8_t> data[kChannels];
};

// Straight RGBA of premultiplied pixels, or the merged image's convention when `matteWhite`:
// colour composited on white, alpha kept.
void planeBytes(uint32_t p, bool matteWhite, uint8_t out[kChannels])
{
    if (matteWhite) {
        const uint32_t a = alphaOf(p);
        out[0] = uint8_t(a);
        out[1] = uint8_t(redOf(p) + 255 - a);
        out[2] = uint8_t(greenOf(p) + 255 - a);
        out[3] = uint8_t(blueOf(p) + 255 - a);
        return;
    }
    const uint32_t a = alphaOf(p);
    if (a == 255 || a == 0) {
        out[0] = uint8_t(a);
        out[1] = uint8_t(redOf(p));
        out[2] = uint8_t(greenOf(p));
        out[3] = uint8_t(blueOf(p));
        return;
    }
    uint8_t rgba[4];
    unpremultiply(p, rgba);
    out[0] = rgba[3];
    out[1] = rgba[0];
    out[2] = rgba[1];
    out[3] = rgba[2];
}

// Compresses `area` of `pixels`, bands of rows in parallel, kept per band so that nothing is
// copied to join them. Planes in kChannelIds order.
std::vector<PackedRows> packRows(const Surface& pixels, QRect area, bool matteWhite)
{
    const int w = area.width(), h = area.height();
    const int bands = (h + kBandRows - 1) / kBandRows;
    std::vector<PackedRows> parts(static_cast<size_t>(bands));
    parallelFor(0, bands, [&](int b0, int b1) {
        std::vector<uint8_t> planes[kChannels];
        for (auto& p : planes)
            p.resize(size_t(w));
        std::vector<uint8_t> packed(size_t(packedBound(w)));
        for (int b = b0; b < b1; ++b) {
            PackedRows& part = parts[size_t(b)];
            for (int y = b * kBandRows; y < std::min(h, (b + 1) * kBandRows); ++y) {
                const uint32_t* row = pixels.row(area.top() + y) + area.left();
                for (int x = 0; x < w; ++x) {
                    uint8_t v[kChannels];
                    planeBytes(row[x], matteWhite, v);
                    for (int c = 0; c < kChannels; ++c)
                        planes[c][size_t(x)] = v[c];
                }
                for (int c = 0; c < kChannels; ++c) {
                    const int n = packRow(planes[c].data(), w, packed.data());
                    part.counts[c].push_back(uint16_t(n));
                    part.data[c].insert(part.data[c].end(), packed.begin(), packed.begin() + n);
                }
            }
        }
    }, 1);
    return parts;
}

void writeCounts(Out& out, const std::vector<uint16_t>& counts)
{
    std::vector<char> be(counts.size() * 2);
    for (size_t i = 0; i < counts.size(); ++i) {
        be[i * 2] = char(counts[i] >> 8);
        be[i * 2 + 1] = char(counts[i]);
    }
    out.bytes(be.data(), int64_t(be.size()));
}

// One plane of some bands: the rows' byte counts and/or the rows (released once written).
int64_t writePlane(Out& out, std::vector<PackedRows>& bands, int c, bool counts, bool data)
{
    int64_t written = 0;
    if (counts)
        for (const PackedRows& b : bands) {
            writeCounts(out, b.counts[c]);
            written += int64_t(b.counts[c].size()) * 2;
        }
    if (data)
        for (PackedRows& b : bands) {
            out.bytes(b.data[c].data(), int64_t(b.data[c].size()));
            written += int64_t(b.data[c].size());
            b.data[c] = {};
        }
    return written;
}

// Pascal name in the system's 8-bit encoding, cut to 255 bytes, padded with its length byte to
// a multiple of 4; the full name follows as Unicode.
void writeNames(Out& out, const QString& name)
{
    QByteArray pascal = name.toLatin1().left(255);
    out.be(uint32_t(pascal.size()), 1);
    out.bytes(pascal.constData(), pascal.size());
    out.zeros((4 - (1 + pascal.size()) % 4) % 4);
    const int64_t units = name.size();
    const int64_t length = (4 + units * 2 + 3) / 4 * 4;
    out.bytes("8BIMluni", 8);
    out.be(uint32_t(length), 4);
    out.be(uint32_t(units), 4);
    for (const QChar c : name)
        out.be(c.unicode(), 2);
    out.zeros(length - 4 - units * 2);
}

int64_t namesLength(const QString& name)
{
    const int64_t pascal = std::min<int64_t>(name.toLatin1().size(), 255);
    return (1 + pascal + 3) / 4 * 4 + 12 + (4 + int64_t(name.size()) * 2 + 3) / 4 * 4;
}

} // namespace

Result<void> writePsd(const PsdSource& source, QIODevice& device)
{
    const auto failed = [](const char* what) { return Error{std::string("PSD export failed: ") + what}; };
    const int w = source.size.width(), h = source.size.height();
    if (w < 1 || h < 1 || w > kMaxPsdSide || h > kMaxPsdSide)
        return failed("the format holds at most 30000 pixels on a side");
    if (device.isSequential())
        return failed("the output cannot seek");
    const int count = int(source.layers.size());
    // Layers, then the merged image in its bands.
    const int bands = (h + kBandRows * 8 - 1) / (kBandRows * 8);
    const double steps = count + bands;
    const auto progress = [&](double done) {
        if (source.progress)
            source.progress(done / steps);
    };

    Out out(device);
    out.bytes("8BPS", 4);
    out.be(1, 2);
    out.zeros(6);
    out.be(kChannels, 2);
    out.be(uint32_t(h), 4);
    out.be(uint32_t(w), 4);
    out.be(8, 2);
    out.be(3, 2); // RGB
    out.be(0, 4); // colour mode data
    out.be(0, 4); // image resources

    const int64_t sectionAt = out.pos();
    out.be(0, 4);
    const int64_t infoAt = out.pos();
    out.be(0, 4);
    // Negative: the merged image's fourth channel is its transparency.
    out.be(uint32_t(uint16_t(int16_t(-count))), 2);
    std::vector<int64_t> recordAt(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const PsdLayerRecord& r = source.layers[size_t(i)];
        recordAt[size_t(i)] = out.pos();
        out.zeros(16); // bounds, patched once rendered
        out.be(kChannels, 2);
        for (const int16_t id : kChannelIds) {
            out.be(uint32_t(uint16_t(id)), 2);
            out.be(0, 4); // length, patched
        }
        out.bytes("8BIM", 4);
        out.bytes(r.blendKey.data(), 4);
        out.be(r.opacity, 1);
        out.be(r.clipped ? 1 : 0, 1);
        // Bit 1: hidden; bit 3: bit 4 is meaningful (it is not set: the pixels matter).
        out.be((r.hidden ? 0x02 : 0) | 0x08, 1);
        out.be(0, 1);
        out.be(uint32_t(4 + 4 + namesLength(r.name)), 4);
        out.be(0, 4); // no mask: masks are in the pixels
        out.be(0, 4); // no blending ranges
        writeNames(out, r.name);
    }
    if (!out.ok())
        return failed("cannot write the file");

    for (int i = 0; i < count; ++i) {
        auto rendered = source.layerPixels(i);
        if (!rendered)
            return rendered.error();
        // The record's box is that of the pixels that show.
        const Surface& pixels = rendered->pixels;
        const QRect area = pixels.isNull() ? QRect() : _opaqueBounds(pixels);
        const QRect bounds = area.translated(rendered->at);
        const int64_t at = recordAt[size_t(i)];
        if (!bounds.isEmpty()) {
            out.patch(at, uint32_t(bounds.top()), 4);
            out.patch(at + 4, uint32_t(bounds.left()), 4);
            out.patch(at + 8, uint32_t(bounds.bottom() + 1), 4);
            out.patch(at + 12, uint32_t(bounds.right() + 1), 4);
        }
        std::vector<PackedRows> packed = bounds.isEmpty() ? std::vector<PackedRows>{} : packRows(pixels, area, false);
        // The pixels are not needed any more: only the compressed planes are held while writing.
        rendered = Error{};
        for (int c = 0; c < kChannels; ++c) {
            out.be(1, 2); // PackBits
            const int64_t length = 2 + writePlane(out, packed, c, true, true);
            out.patch(at + 18 + c * 6 + 2, uint32_t(length), 4);
        }
        if (!out.ok())
            return failed("cannot write the file");
        progress(i + 1);
    }
    if ((out.pos() - infoAt - 4) % 2)
        out.zeros(1);
    out.patch(infoAt, uint32_t(out.pos() - infoAt - 4), 4);
    out.be(0, 4); // global layer mask
    out.patch(sectionAt, uint32_t(out.pos() - sectionAt - 4), 4);

    // The merged image: every row count of every plane first, then the planes one after another.
    out.be(1, 2);
    const int64_t tableAt = out.pos();
    out.zeros(int64_t(kChannels) * h * 2);
    std::vector<PackedRows> merged;
    for (int b = 0; b < bands; ++b) {
        const int y0 = b * kBandRows * 8, y1 = std::min(h, y0 + kBandRows * 8);
        auto band = source.mergedBand(QRect(0, y0, w, y1 - y0));
        if (!band)
            return band.error();
        for (PackedRows& part : packRows(*band, band->rect(), true))
            merged.push_back(std::move(part));
        progress(count + b + 1);
    }
    // The file's planes are red, green, blue, then transparency.
    for (const int c : {1, 2, 3, 0})
        writePlane(out, merged, c, false, true);
    const int64_t end = out.pos();
    if (out.ok() && device.seek(tableAt)) {
        for (const int c : {1, 2, 3, 0})
            writePlane(out, merged, c, true, false);
        if (!device.seek(end))
            return failed("cannot write the file");
    }
    if (!out.ok())
        return failed("cannot write the file");
    return {};
}

} // namespace tc::codec
