#pragma once

#include "core/result.h"
#include "core/surface.h"
#include "io/image_format.h"

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QString>

#include <optional>

namespace tc {

// Decoding and encoding of whole images. Every function is reentrant and may run on a worker
// thread. Bad input gives an Error worded for the user; sizes are checked against
// 1..kMaxSurfaceSide before pixels are allocated. Multi-image files give their first image.

inline constexpr double kDefaultImageQuality = 0.92;

// The format is read from the bytes themselves.
Result<Surface> decodeImage(const QByteArray& bytes);
Result<Surface> decodeImage(const QByteArray& bytes, ImageFormat format);
// By content; by file extension when the content does not say (an SVG opening with a comment).
// Content that no format claims is "Not an image file"; "Unsupported or corrupt image" is kept
// for files that start as an image and do not decode.
Result<Surface> decodeImageFile(const QString& path);
// The two halves of decodeImageFile: the file's bytes, refused when too large or missing ("File
// not found"), and their decoding with the file name as the fallback for the format.
Result<QByteArray> readImageFile(const QString& path);
Result<Surface> decodeImageFileData(const QByteArray& bytes, const QString& path);

// decodeImage then encodeImage without the whole image in between, when the conversion is a
// plain copy of pixels that can stream (JPEG to JPEG, non-interlaced PNG to PNG); nothing
// otherwise. A PNG with an alpha channel keeps it even where every pixel is opaque.
std::optional<Result<QByteArray>> transcodeImage(const QByteArray& bytes, ImageFormat to, double quality);
// transcodeImage from one file to another, written atomically; a PNG is read as it is decoded
// and written as it is encoded, so neither file is ever whole in memory. Each failure names the
// file it concerns. Nothing when the conversion cannot stream (and nothing was written).
std::optional<Result<void>> transcodeImageFile(const QString& input, const QString& output, ImageFormat to, double quality);

// An SVG rendered stretched to `target` pixels instead of its natural size.
Result<Surface> decodeSvg(const QByteArray& bytes, QSize target);

// PNG, JPEG and WebP (see ImageFormatInfo::encodable). Quality 0..1 applies to JPEG and WebP;
// any other value means kDefaultImageQuality. JPEG shows transparent pixels over black.
Result<QByteArray> encodeImage(const Surface& surface, ImageFormat format, double quality = kDefaultImageQuality);

// encodeImage written to `out` as it is encoded: PNG band by band, so the whole file is never
// held; other formats are encoded whole first.
Result<void> writeImage(const Surface& surface, ImageFormat format, double quality, QIODevice& out);

// As a canvas does: a format that cannot be encoded gives PNG, a failure gives "data:,".
QString encodeDataUrl(const Surface& surface, ImageFormat format, double quality = kDefaultImageQuality);
Result<Surface> decodeDataUrl(const QString& url);

} // namespace tc
