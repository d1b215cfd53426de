#include "io/image_codec.h"

#include "io/codec_support.h"
#include "io/data_url.h"
#include "io/format_codecs.h"

#include <QFile>
#include <QFileInfo>

namespace tc {
namespace {

// Larger files cannot hold an image of at most 16000 × 16000 that we could open.
constexpr qint64 kMaxFileBytes = qint64(3) << 30;

double checkedQuality(double quality)
{
    return quality >= 0 && quality <= 1 ? quality : kDefaultImageQuality;
}

} // namespace

Result<Surface> decodeImage(const QByteArray& bytes, ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png: return codec::decodePng(bytes);
    case ImageFormat::Jpeg: return codec::decodeJpeg(bytes);
    case ImageFormat::WebP: return codec::decodeWebP(bytes);
    case ImageFormat::Gif: return codec::decodeGif(bytes);
    case ImageFormat::Bmp: return codec::decodeBmp(bytes);
    case ImageFormat::Tiff: return codec::decodeTiff(bytes);
    case ImageFormat::Svg: return codec::decodeSvg(bytes, QSize());
    }
    return codec::corrupt();
}

Result<Surface> decodeImage(const QByteArray& bytes)
{
    const auto format = sniffImageFormat(bytes);
    if (!format)
        return codec::corrupt();
    return decodeImage(bytes, *format);
}

Result<QByteArray> readImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo(path).isFile())
            return Error{QFileInfo::exists(path) ? "Not a file" : "File not found"};
        return Error{file.errorString().toStdString()};
    }
    if (file.size() > kMaxFileBytes)
        return Error{codec::kTooLarge};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{"Cannot read the file"};
    return bytes;
}

Result<Surface> decodeImageFileData(const QByteArray& bytes, const QString& path)
{
    if (const auto format = sniffImageFormat(bytes))
        return decodeImage(bytes, *format);
    // Every other format starts with its signature; only SVG text may open with anything (a
    // comment, a doctype) and compressed SVG with gzip's.
    if (imageFormatFromExtension(QFileInfo(path).suffix()) == ImageFormat::Svg)
        return decodeImage(bytes, ImageFormat::Svg);
    return Error{codec::kNotAnImage};
}

Result<Surface> decodeImageFile(const QString& path)
{
    const auto bytes = readImageFile(path);
    if (!bytes)
        return bytes.error();
    return decodeImageFileData(*bytes, path);
}

std::optional<Result<QByteArray>> transcodeImage(const QByteArray& bytes, ImageFormat to, double quality)
{
    const auto from = sniffImageFormat(bytes);
    if (from == ImageFormat::Jpeg && to == ImageFormat::Jpeg)
        return codec::transcodeJpeg(bytes, checkedQuality(quality));
    if (from == ImageFormat::Png && to == ImageFormat::Png)
        return codec::transcodePng(bytes);
    return std::nullopt;
}

Result<Surface> decodeSvg(const QByteArray& bytes, QSize target)
{
    if (target.isEmpty())
        return codec::corrupt();
    return codec::decodeSvg(bytes, target);
}

Result<QByteArray> encodeImage(const Surface& surface, ImageFormat format, double quality)
{
    quality = checkedQuality(quality);
    switch (format) {
    case ImageFormat::Png: return codec::encodePng(surface);
    case ImageFormat::Jpeg: return codec::encodeJpeg(surface, quality);
    case ImageFormat::WebP: return codec::encodeWebP(surface, quality);
    default: return Error{"Cannot save in this format"};
    }
}

QString encodeDataUrl(const Surface& surface, ImageFormat format, double quality)
{
    if (!imageFormatInfo(format).encodable)
        format = ImageFormat::Png;
    const auto bytes = encodeImage(surface, format, quality);
    if (!bytes)
        return QStringLiteral("data:,");
    return toDataUrl(QString::fromLatin1(imageFormatInfo(format).mimeType), *bytes);
}

Result<Surface> decodeDataUrl(const QString& url)
{
    const auto parsed = parseDataUrl(url);
    if (!parsed)
        return Error{"Not a valid data URL"};
    return decodeImage(parsed->bytes);
}

} // namespace tc
