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

Result<Surface> decodeImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{"Cannot open the file"};
    if (file.size() > kMaxFileBytes)
        return Error{codec::kTooLarge};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{"Cannot read the file"};
    const auto format = sniffImageFormat(bytes);
    if (format)
        return decodeImage(bytes, *format);
    if (const auto byName = imageFormatFromExtension(QFileInfo(path).suffix()))
        return decodeImage(bytes, *byName);
    return codec::corrupt();
}

Result<Surface> decodeSvg(const QByteArray& bytes, QSize target)
{
    if (target.isEmpty())
        return codec::corrupt();
    return codec::decodeSvg(bytes, target);
}

Result<QByteArray> encodeImage(const Surface& surface, ImageFormat format, double quality)
{
    if (!(quality >= 0 && quality <= 1))
        quality = kDefaultImageQuality;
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
