#include "io/codec_support.h"
#include "io/format_codecs.h"

#include "core/parallel.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tc::codec {
namespace {

// Rows are deflated in bands of about this many filtered bytes, each band on its own thread.
// Fixed in bytes, not derived from the thread count, so the output is the same on every machine.
constexpr size_t kBandBytes = size_t(1) << 20;
constexpr int kZlibLevel = 6;

enum Filter : uint8_t { None, Sub, Up, Average, Paeth };

void unpremultiplyRow(const uint32_t* row, int width, int channels, uint8_t* out)
{
    if (channels == 3) {
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = uint8_t(redOf(row[x]));
            out[1] = uint8_t(greenOf(row[x]));
            out[2] = uint8_t(blueOf(row[x]));
        }
    } else {
        for (int x = 0; x < width; ++x, out += 4)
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
    bool done = false;
};

// Deflates data as one raw stream into out. Streams that are not the last end with a sync flush,
// on a byte boundary without the final-block bit, so that bands concatenate into one valid stream.
bool deflateBand(const std::vector<uint8_t>& data, bool last, int strategy, std::vector<uint8_t>& out)
{
    z_stream z{};
    // Raw deflate: the zlib header and checksum are written once around all bands.
    if (deflateInit2(&z, kZlibLevel, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return false;
    out.resize(deflateBound(&z, uLong(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int ret = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? ret == Z_STREAM_END : ret == Z_OK && z.avail_in == 0 && z.avail_out != 0;
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

// Filters and deflates rows [y0, y1) as an independent piece of the image's deflate stream.
void compressBand(const PngRowSource& rowAt, int width, int channels, int y0, int y1, bool last, Band& band)
{
    const size_t n = size_t(width) * channels;
    std::vector<uint8_t> prev(n, 0), cur(n), trial(n + 1), best(n + 1);
    std::vector<uint8_t> filtered((n + 1) * size_t(y1 - y0));
    // Rows are asked for in order, so that a source still being decoded is waited on least.
    for (int y = std::max(0, y0 - 1); y < y1; ++y) {
        const uint32_t* row = rowAt(y);
        if (!row)
            return;
        unpremultiplyRow(row, width, channels, cur.data());
        if (y < y0) {
            prev.swap(cur);
            continue;
        }
        if (std::equal(cur.begin(), cur.end(), prev.begin())) {
            // A repeated row (empty canvas, flat colour): Up leaves nothing, as the trial below
            // would find, and None does too where the row is all zeros and wins by coming first.
            uint8_t* o = filtered.data() + (n + 1) * size_t(y - y0);
            o[0] = std::all_of(cur.begin(), cur.end(), [](uint8_t v) { return v == 0; }) ? None : Up;
            std::fill(o + 1, o + 1 + n, uint8_t(0));
            prev.swap(cur);
            continue;
        }
        uint64_t bestSum = UINT64_MAX;
        for (const Filter f : {None, Sub, Up, Average, Paeth}) {
            const uint64_t sum = applyFilter(f, cur.data(), prev.data(), n, channels, trial.data());
            if (sum < bestSum) {
                bestSum = sum;
                best.swap(trial);
            }
        }
        std::copy(best.begin(), best.end(), filtered.begin() + ptrdiff_t((n + 1) * size_t(y - y0)));
        prev.swap(cur);
    }
    band.rawLength = uLong(filtered.size());
    band.adler = adler32(adler32(0, nullptr, 0), filtered.data(), uInt(filtered.size()));

    // Photographic rows hold almost no repeated strings once filtered: run-length matching
    // compresses them as well as a full match search, three times faster. Bands that shrink
    // well (graphics, text, flat colour) get the full search too and keep the smaller result,
    // unless they are nearly empty already (a blank canvas), where a search finds nothing more.
    if (!deflateBand(filtered, last, Z_RLE, band.deflated))
        return;
    if (band.deflated.size() * 4 < filtered.size() && band.deflated.size() * 1000 > filtered.size()) {
        std::vector<uint8_t> searched;
        if (!deflateBand(filtered, last, Z_FILTERED, searched))
            return;
        if (searched.size() < band.deflated.size())
            band.deflated.swap(searched);
    }
    band.crc = crc32(0, band.deflated.data(), uInt(band.deflated.size()));
    band.ok = true;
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

int pngBandRows(QSize size, bool opaque)
{
    const size_t filteredRow = size_t(std::max(1, size.width())) * (opaque ? 3 : 4) + 1;
    return int(std::clamp<size_t>(kBandBytes / filteredRow, 1, size_t(std::max(1, size.height()))));
}

Result<QByteArray> encodePng(const Surface& s)
{
    if (s.isNull())
        return Error{kCannotEncode};
    return encodePngRows(s.size(), s.isOpaque(), [&](int y) { return s.row(y); });
}

Result<void> writePng(const Surface& s, const ByteSink& out)
{
    if (s.isNull())
        return Error{kCannotEncode};
    return writePngRows(s.size(), s.isOpaque(), [&](int y) { return s.row(y); }, out);
}

Result<QByteArray> encodePngRows(QSize size, bool opaque, const PngRowSource& rowAt)
{
    QByteArray out;
    auto written = writePngRows(size, opaque, rowAt, [&](QByteArrayView bytes) {
        out.append(bytes);
        return true;
    });
    if (!written)
        return written.error();
    return out;
}

Result<void> writePngRows(QSize size, bool opaque, const PngRowSource& rowAt, const ByteSink& out,
                          const std::function<void(int below)>& released)
{
    const int channels = opaque ? 3 : 4;
    const int bandRows = pngBandRows(size, opaque);
    const int bandCount = (size.height() + bandRows - 1) / bandRows;

    QByteArray head("\x89PNG\r\n\x1a\n", 8);
    ChunkWriter writer(head);
    QByteArray ihdr = bigEndian32(uint32_t(size.width())) + bigEndian32(uint32_t(size.height()));
    ihdr.append(char(8));                          // bit depth
    ihdr.append(char(channels == 3 ? 2 : 6));      // truecolour, with or without alpha
    ihdr.append(QByteArray(3, '\0'));              // deflate, adaptive filtering, no interlace
    writer.chunk("IHDR", ihdr);
    if (!out(head))
        return Error{kCannotEncode};

    // Bands are taken in order and written out in order as soon as every band before them is
    // done, so only the bands in progress are ever held, and the rows below them can go.
    std::vector<Band> bands(static_cast<size_t>(bandCount));
    std::atomic<int> next{0};
    std::mutex mutex;
    int flushed = 0;
    bool failed = false;
    uLong adler = 0;
    // CMF: deflate with a 32K window; FLG: default level, and a check making CMF·FLG divisible by 31.
    const QByteArray zlibHeader("\x78\x9c", 2);
    auto writeReadyBands = [&] {
        while (!failed && flushed < bandCount && bands[size_t(flushed)].done) {
            Band& band = bands[size_t(flushed)];
            const bool first = flushed == 0, last = flushed + 1 == bandCount;
            adler = first ? band.adler : adler32_combine(adler, band.adler, z_off_t(band.rawLength));
            // One IDAT per band, with the zlib header in the first and the checksum in the last;
            // the chunk CRCs are combined from the bands' own so that no byte is read twice.
            const QByteArrayView prefix = first ? QByteArrayView(zlibHeader) : QByteArrayView();
            const QByteArray suffix = last ? bigEndian32(uint32_t(adler)) : QByteArray();
            QByteArray chunkHead;
            ChunkWriter(chunkHead).begin("IDAT", uint32_t(prefix.size() + qsizetype(band.deflated.size()) + suffix.size()));
            uLong crc = crcWith(crcWith(0, "IDAT"), prefix);
            crc = crc32_combine(crc, band.crc, z_off_t(band.deflated.size()));
            const QByteArray crcBytes = bigEndian32(uint32_t(crcWith(crc, suffix)));
            chunkHead.append(prefix);
            failed = !out(chunkHead) ||
                     !out(QByteArrayView(reinterpret_cast<const char*>(band.deflated.data()), qsizetype(band.deflated.size()))) ||
                     !out(suffix + crcBytes);
            std::vector<uint8_t>().swap(band.deflated);
            ++flushed;
            // The next band still reads the last row of this one.
            if (released && !failed)
                released(flushed * bandRows - 1);
        }
    };
    parallelFor(0, parallelism(), [&](int, int) {
        for (;;) {
            const int b = next.fetch_add(1);
            {
                std::lock_guard lock(mutex);
                if (b >= bandCount || failed)
                    return;
            }
            Band& band = bands[size_t(b)];
            compressBand(rowAt, size.width(), channels, b * bandRows, std::min(size.height(), (b + 1) * bandRows),
                         b + 1 == bandCount, band);
            std::lock_guard lock(mutex);
            band.done = true;
            failed = failed || !band.ok;
            writeReadyBands();
        }
    }, 1);
    if (failed || flushed != bandCount)
        return Error{kCannotEncode};
    QByteArray tail;
    ChunkWriter(tail).chunk("IEND", {});
    if (!out(tail))
        return Error{kCannotEncode};
    return {};
}

} // namespace tc::codec
