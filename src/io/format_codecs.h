#pragma once

// One decoder or encoder per format, each in its own file; image_codec.h is the entry point
// that picks among them. Decoders refuse bad input with a user-facing Error and check the
// declared size before allocating pixels. Encoders take quality already checked to 0..1.

#include "core/result.h"
#include "core/surface.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

#include <functional>
#include <optional>

namespace tc::codec {

Result<Surface> decodePng(QByteArrayView bytes);
Result<QByteArray> encodePng(const Surface& surface);
// Row y of premultiplied pixels, or null to abandon the encode. Called from several threads.
using PngRowSource = std::function<const uint32_t*(int y)>;
// encodePng of pixels handed over row by row; opaque says every alpha is 255.
Result<QByteArray> encodePngRows(QSize size, bool opaque, const PngRowSource& rowAt);
// decodePng then encodePng, overlapped; nothing when rows do not arrive final and in order
// (interlaced) or the image has alpha.
std::optional<Result<QByteArray>> transcodePng(QByteArrayView bytes);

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

// An empty target renders at the document's own size.
Result<Surface> decodeSvg(QByteArrayView bytes, QSize target);

} // namespace tc::codec
