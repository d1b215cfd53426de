#include "io/codec_support.h"
#include "io/format_codecs.h"

#include "core/parallel.h"

#include <QLoggingCategory>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace tc::codec {
namespace {

Q_LOGGING_CATEGORY(lcTiff, "tc.io.tiff", QtWarningMsg)

// No single allocation inside libtiff may exceed this, so a hostile strip or sample count
// cannot make it reserve gigabytes.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t(1) << 30;

// A file that starts as a TIFF but that libtiff cannot lay out; other programs often can.
constexpr const char* kComplexTiff = "Complex TIFF \u2014 try converting to PNG/JPEG first for full compatibility";

struct MemoryFile {
    QByteArrayView bytes;
    toff_t pos = 0;
    std::string error;
};

MemoryFile& fileOf(thandle_t h)
{
    return *static_cast<MemoryFile*>(h);
}

tmsize_t readProc(thandle_t h, void* buf, tmsize_t size)
{
    MemoryFile& f = fileOf(h);
    const toff_t available = f.pos < toff_t(f.bytes.size()) ? toff_t(f.bytes.size()) - f.pos : 0;
    const toff_t n = std::min<toff_t>(available, size < 0 ? 0 : toff_t(size));
    std::memcpy(buf, f.bytes.data() + f.pos, n);
    f.pos += n;
    return tmsize_t(n);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    MemoryFile& f = fileOf(h);
    const toff_t base = whence == SEEK_CUR ? f.pos : whence == SEEK_END ? toff_t(f.bytes.size()) : 0;
    f.pos = base + offset;
    return f.pos;
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t h)
{
    return toff_t(fileOf(h).bytes.size());
}

int mapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message for the debug log instead of printing it; returning 1 keeps libtiff's
// process-wide handler from printing it too.
int onError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    std::string& error = static_cast<MemoryFile*>(user)->error;
    if (error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        error = text;
    }
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

TIFF* openFromMemory(MemoryFile& file)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibtiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &file);
    // "m": never map; the bytes are already in memory.
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                   unmapProc, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

} // namespace

// FIXME: only the first page is read.
Result<Surface> decodeTiff(QByteArrayView bytes)
{
    MemoryFile file;
    file.bytes = bytes;
    std::unique_ptr<TIFF, TiffCloser> tiff(openFromMemory(file));
    if (!tiff) {
        qCDebug(lcTiff) << file.error.c_str();
        return Error{kComplexTiff};
    }
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &h))
        return Error{kComplexTiff};
    char why[1024];
    if (!TIFFRGBAImageOK(tiff.get(), why)) {
        qCDebug(lcTiff) << why;
        return Error{kComplexTiff};
    }
    auto pixels = allocatePixels(w, h);
    if (!pixels)
        return pixels.error();
    QImage& image = *pixels;
    // The RGBA interface handles every photometric, depth, planar and tiled layout. It returns
    // A, B, G, R from high byte to low, with unassociated alpha already premultiplied.
    auto* raster = reinterpret_cast<uint32_t*>(image.bits());
    if (!TIFFReadRGBAImageOriented(tiff.get(), w, h, raster, ORIENTATION_TOPLEFT, /*stop on error*/ 1)) {
        qCDebug(lcTiff) << file.error.c_str();
        return Error{kComplexTiff};
    }
    parallelFor(0, int(h), [&](int y0, int y1) {
        for (size_t i = size_t(y0) * w; i < size_t(y1) * w; ++i) {
            const uint32_t p = raster[i];
            const uint32_t a = TIFFGetA(p);
            // Files that call straight alpha associated would break the premultiplied invariant.
            raster[i] = packArgb(a, std::min(TIFFGetR(p), a), std::min(TIFFGetG(p), a), std::min(TIFFGetB(p), a));
        }
    }, 64);
    return Surface::fromImage(image);
}

} // namespace tc::codec
