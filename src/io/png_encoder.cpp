#include "io/codec_support.h"
#include "io/format_codecs.h"

#include "core/parallel.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

namespace tc::codec {
namespace {

// Rows are deflated in bands of about this many filtered bytes, each band on its own thread.
// Fixed in bytes, not derived from the thread count, so the output is the same on every machine.
constexpr size_t kBandBytes = size_t(1) << 20;
constexpr int kZlibLevel = 6;

enum Filter : uint8_t { None, Sub, Up, Average, Paeth };

void unpremultiplyRow(const Surface& s, int y, int channels, uint8_t* out)
{
    const uint32_t* row = s.row(y);
    if (channels == 3) {
        for (int x = 0; x < s.width(); ++x, out += 3) {
            out[0] = uint8_t(redOf(row[x]));
            out[1] = uint8_t(greenOf(row[x]));
            out[2] = uint8_t(blueOf(row[x]));
        }
    } else {
        for (int x = 0; x < s.width(); ++x, out += 4)
            unpremultiply(row[x], out);
    }
}

uint8_t paethPredictor(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Writes the filter byte and the filtered row into out and returns the sum of absolute
// differences, reading filtered bytes as signed: the usual guess at what deflates best.
template <class Predict>
uint64_t filterRow(Filter f, const uint8_t* cur, const uint8_t* prev, size_t n, int bpp, uint8_t* out, Predict predict)
{
    out[0] = f;
    uint8_t* o = out + 1;
    const size_t head = std::min(n, size_t(bpp));
    for (size_t i = 0; i < head; ++i)
        o[i] = uint8_t(cur[i] - predict(0, prev[i], 0));
    for (size_t i = head; i < n; ++i)
        o[i] = uint8_t(cur[i] - predict(cur[i - bpp], prev[i], prev[i - bpp]));
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += uint64_t(std::abs(int(int8_t(o[i]))));
    return sum;
}

uint64_t applyFilter(Filter f, const uint8_t* cur, const uint8_t* prev, size_t n, int bpp, uint8_t* out)
{
    switch (f) {
    case None: return filterRow(f, cur, prev, n, bpp, out, [](int, int, int) { return 0; });
    case Sub: return filterRow(f, cur, prev, n, bpp, out, [](int left, int, int) { return left; });
    case Up: return filterRow(f, cur, prev, n, bpp, out, [](int, int up, int) { return up; });
    case Average: return filterRow(f, cur, prev, n, bpp, out, [](int left, int up, int) { return (left + up) >> 1; });
    case Paeth: return filterRow(f, cur, prev, n, bpp, out, paethPredictor);
    }
    return UINT64_MAX;
}

struct Band {
    std::vector<uint8_t> deflated;
    uLong adler = 0;
    uLong crc = 0;
    uLong rawLength = 0;
    bool ok = false;
};

bool deflateInto(z_stream& z, const uint8_t* data, size_t n, int flush, std::vector<uint8_t>& out)
{
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(n);
    for (;;) {
        if (out.size() - z.total_out < 64 * 1024)
            out.resize(out.size() + std::max<size_t>(64 * 1024, out.size() / 2));
        z.next_out = out.data() + z.total_out;
        z.avail_out = uInt(out.size() - z.total_out);
        const int ret = deflate(&z, flush);
        if (ret == Z_STREAM_ERROR)
            return false;
        const bool done = flush == Z_FINISH ? ret == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0;
        if (done)
            return true;
    }
}

// Filters and deflates rows [y0, y1) as an independent raw deflate stream. Streams that are not
// the last end with a sync flush, on a byte boundary without the final-block bit, so the bands
// concatenate into one valid stream.
void compressBand(const Surface& s, int channels, int y0, int y1, bool last, Band& band)
{
    const size_t n = size_t(s.width()) * channels;
    std::vector<uint8_t> prev(n, 0), cur(n), best(n + 1), trial(n + 1);
    if (y0 > 0)
        unpremultiplyRow(s, y0 - 1, channels, prev.data());

    z_stream z{};
    // Raw deflate: the zlib header and checksum are written once around all bands. Z_FILTERED
    // suits filtered rows, as in libpng.
    if (deflateInit2(&z, kZlibLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
        return;
    band.deflated.resize(deflateBound(&z, uLong((n + 1) * (y1 - y0))) + 64);
    band.adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (int y = y0; y < y1 && ok; ++y) {
        unpremultiplyRow(s, y, channels, cur.data());
        uint64_t bestSum = UINT64_MAX;
        for (const Filter f : {None, Sub, Up, Average, Paeth}) {
            const uint64_t sum = applyFilter(f, cur.data(), prev.data(), n, channels, trial.data());
            if (sum < bestSum) {
                bestSum = sum;
                best.swap(trial);
            }
        }
        band.adler = adler32(band.adler, best.data(), uInt(best.size()));
        const int flush = y + 1 < y1 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        ok = deflateInto(z, best.data(), best.size(), flush, band.deflated);
        prev.swap(cur);
    }
    band.deflated.resize(z.total_out);
    band.rawLength = uLong((n + 1) * (y1 - y0));
    deflateEnd(&z);
    band.crc = crc32(0, band.deflated.data(), uInt(band.deflated.size()));
    band.ok = ok;
}

// zlib's crc32 of a null buffer is its initial value, not the running one: skip empty pieces.
uLong crcWith(uLong crc, QByteArrayView data)
{
    return data.isEmpty() ? crc : crc32(crc, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
}

class ChunkWriter {
public:
    explicit ChunkWriter(QByteArray& out) : m_out(out) {}

    void be32(uint32_t v)
    {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        m_out.append(b, 4);
    }
    // Length and type; the caller appends the data and its CRC.
    void begin(const char* type, uint32_t length)
    {
        be32(length);
        m_out.append(type, 4);
    }
    void chunk(const char* type, QByteArrayView data)
    {
        begin(type, uint32_t(data.size()));
        m_out.append(data);
        be32(uint32_t(crcWith(crcWith(0, QByteArrayView(type, 4)), data)));
    }

private:
    QByteArray& m_out;
};

QByteArray bigEndian32(uint32_t v)
{
    QByteArray b;
    ChunkWriter(b).be32(v);
    return b;
}

} // namespace

Result<QByteArray> encodePng(const Surface& s)
{
    if (s.isNull())
        return Error{kCannotEncode};
    const int channels = s.isOpaque() ? 3 : 4;
    const size_t filteredRow = size_t(s.width()) * channels + 1;
    const int bandRows = int(std::clamp<size_t>(kBandBytes / filteredRow, 1, size_t(s.height())));
    const int bandCount = (s.height() + bandRows - 1) / bandRows;

    std::vector<Band> bands(bandCount);
    parallelFor(0, bandCount, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b)
            compressBand(s, channels, b * bandRows, std::min(s.height(), (b + 1) * bandRows), b + 1 == bandCount, bands[b]);
    }, 1);
    if (!std::all_of(bands.begin(), bands.end(), [](const Band& b) { return b.ok; }))
        return Error{kCannotEncode};

    uLong adler = bands[0].adler;
    size_t total = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        if (i > 0)
            adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].rawLength));
        total += bands[i].deflated.size() + 12;
    }
    // CMF: deflate with a 32K window; FLG: default level, and a check making CMF·FLG divisible by 31.
    const QByteArray zlibHeader("\x78\x9c", 2);
    const QByteArray zlibTrailer = bigEndian32(uint32_t(adler));

    QByteArray out;
    out.reserve(qsizetype(total) + 64);
    out.append("\x89PNG\r\n\x1a\n", 8);
    ChunkWriter writer(out);
    QByteArray ihdr = bigEndian32(uint32_t(s.width())) + bigEndian32(uint32_t(s.height()));
    ihdr.append(char(8));                          // bit depth
    ihdr.append(char(channels == 3 ? 2 : 6));      // truecolour, with or without alpha
    ihdr.append(QByteArray(3, '\0'));              // deflate, adaptive filtering, no interlace
    writer.chunk("IHDR", ihdr);

    // One IDAT per band, with the zlib header in the first and the checksum in the last; the
    // chunk CRCs are combined from the bands' own so that no byte is read twice.
    for (size_t i = 0; i < bands.size(); ++i) {
        const Band& band = bands[i];
        const QByteArrayView prefix = i == 0 ? QByteArrayView(zlibHeader) : QByteArrayView();
        const QByteArrayView suffix = i + 1 == bands.size() ? QByteArrayView(zlibTrailer) : QByteArrayView();
        writer.begin("IDAT", uint32_t(prefix.size() + band.deflated.size() + suffix.size()));
        out.append(prefix);
        out.append(reinterpret_cast<const char*>(band.deflated.data()), qsizetype(band.deflated.size()));
        out.append(suffix);
        uLong crc = crcWith(crcWith(0, "IDAT"), prefix);
        crc = crc32_combine(crc, band.crc, z_off_t(band.deflated.size()));
        writer.be32(uint32_t(crcWith(crc, suffix)));
    }
    writer.chunk("IEND", {});
    return out;
}

} // namespace tc::codec
