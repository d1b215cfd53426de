#pragma once

// One decoder or encoder per format, each in its own file; image_codec.h is the entry point
// that picks among them. Decoders refuse bad input with a user-facing Error and check the
// declared size before allocating pixels. Encoders take quality already checked to 0..1.

#include "core/result.h"
#include "core/surface.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tc::codec {

// Input read in order: copies up to `count` bytes to `out` and returns how many, fewer only at
// the end of the data (or on a read error).
using ByteReader = std::function<qsizetype(char* out, qsizetype count)>;
ByteReader byteReaderOf(QByteArrayView bytes);
// Output in order; false stops the encode.
using ByteSink = std::function<bool(QByteArrayView bytes)>;

Result<Surface> decodePng(QByteArrayView bytes);
// Reads no further than the image data needs.
Result<Surface> decodePng(const ByteReader& read);
Result<QByteArray> encodePng(const Surface& surface);
Result<void> writePng(const Surface& surface, const ByteSink& out);
// Row y of premultiplied pixels, or null to abandon the encode. Called from several threads,
// for rows in bands of pngBandRows that are taken in order.
using PngRowSource = std::function<const uint32_t*(int y)>;
int pngBandRows(QSize size, bool opaque);
// encodePng of pixels handed over row by row; opaque says every alpha is 255 and writes RGB.
Result<QByteArray> encodePngRows(QSize size, bool opaque, const PngRowSource& rowAt);
// The same written out band by band; `released` is told the rows below which no more are read.
Result<void> writePngRows(QSize size, bool opaque, const PngRowSource& rowAt, const ByteSink& out,
                          const std::function<void(int below)>& released = {});
// decodePng then writePng, overlapped, with rows passing through a ring of at least `ringRows`
// (more when the encoder's bands need it) instead of a whole image. Nothing when rows do not
// arrive final and in order (interlaced); the caller then decodes the whole image. Images with
// alpha are written with alpha even where every pixel is opaque.
std::optional<Result<void>> transcodePng(const ByteReader& read, const ByteSink& out, int ringRows = 64);

Result<Surface> decodeJpeg(QByteArrayView bytes);
Result<QByteArray> encodeJpeg(const Surface& surface, double quality);
// decodeJpeg then encodeJpeg, overlapped; nothing when the pixels need more than copying
// (an EXIF turn, CMYK).
// Rows pass through a ring of `ringRows` rows instead of a whole image.
std::optional<Result<QByteArray>> transcodeJpeg(QByteArrayView bytes, double quality, int ringRows = 256);

Result<Surface> decodeWebP(QByteArrayView bytes);
Result<QByteArray> encodeWebP(const Surface& surface, double quality);

Result<Surface> decodeTiff(QByteArrayView bytes);

// GIF and BMP, through Qt's readers.
Result<Surface> decodeGif(const QByteArray& bytes);
Result<Surface> decodeBmp(const QByteArray& bytes);

// A baseline, uncompressed, little-endian RGB TIFF in one strip from opaque premultiplied rows
// (alpha dropped). Sides over 65,535 are written as LONG; pixel data over 4 GiB is refused
// with "TIFF export failed: image too large".
Result<void> writeTiffRgb(QSize size, const PngRowSource& rowAt, const ByteSink& out);

// An SVG that only wraps the surface as an embedded PNG data URL; no vector data.
Result<void> writeSvgWithPng(const Surface& surface, const ByteSink& out);

// The merged composite only; layers are not read. Greyscale, indexed, CMYK and Lab become RGB.
Result<Surface> decodePsd(QByteArrayView bytes);

// A PSD read by positioned reads: `read` copies `count` bytes at `pos` into `out` and says
// whether all of them were there. Used from one thread at a time.
struct PsdInput {
    int64_t size = 0;
    std::function<bool(int64_t pos, int64_t count, char* out)> read;
};
PsdInput psdInputOf(QByteArrayView bytes);
// Reads at positions of an open, seekable file; it must outlive the input.
PsdInput psdInputOf(QIODevice& file);
// What the header says, once it is known to be readable: refused as decodePsd refuses it.
struct PsdInfo {
    int width = 0, height = 0, channels = 0;
};
Result<PsdInfo> readPsdHeader(const PsdInput& in);
// Seeks past the sections it does not need and reads the merged image in pieces, so the file is
// never whole in memory; `progress` (0..1) is told as the pixels are read.
Result<Surface> decodePsd(const PsdInput& in, const std::function<void(double)>& progress = {});

// One layer of a PSD being written, bottom first; 4-character blend key ("norm", "mul ").
struct PsdLayerRecord {
    QString name;
    std::array<char, 4> blendKey{'n', 'o', 'r', 'm'};
    uint8_t opacity = 255;
    bool hidden = false;
    bool clipped = false;
};
// A layer's picture: premultiplied pixels whose top-left lies at `at` in the document, cut to the
// document; null pixels for a layer with none.
struct PsdLayerPixels {
    Surface pixels;
    QPoint at;
};
struct PsdSource {
    QSize size;
    std::vector<PsdLayerRecord> layers;
    // Called once per layer, in order, on the writing thread; an Error stops the write.
    std::function<Result<PsdLayerPixels>(int index)> layerPixels;
    // The merged picture inside a band of whole rows, premultiplied, transparent where nothing is.
    std::function<Result<Surface>(QRect band)> mergedBand;
    std::function<void(double)> progress;
};
// A version-1, 8-bit RGB PSD with a transparency channel: one record per layer with its Unicode
// name, then the merged image (colour matted on white, as the format stores it). Every channel is
// PackBits-compressed; only one layer's compressed planes are held at a time. `out` must seek:
// lengths are written once known. Sides over 30,000 are refused.
Result<void> writePsd(const PsdSource& source, QIODevice& out);

// The size an imported SVG is given: its own size in pixels, 400 for a side it does not state
// (or states as 0). Nothing when it does not parse.
std::optional<QSize> svgImportSize(QByteArrayView bytes);
// An empty target renders at the document's own size.
Result<Surface> decodeSvg(QByteArrayView bytes, QSize target);

} // namespace tc::codec
