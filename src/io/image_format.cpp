/*
 * Identifies an image format from a file's first bytes, from an extension or from a MIME type, all
 * against the kImageFormats table. sniffImageFormat tries the binary signatures in a fixed order
 * and only then the textual SVG test. The extension and MIME lookups walk the table in order and
 * return the first entry whose text matches regardless of case.
 */
#include "io/image_format.h"

#include <QString>

#include <algorithm>

namespace tc {
namespace {

bool startsWith(QByteArrayView bytes, std::string_view prefix)
{
    // The length check comes first so that std::equal never reads past a short buffer.
    return bytes.size() >= qsizetype(prefix.size()) && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool looksLikeSvg(QByteArrayView bytes)
{
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Only these four ASCII blanks are skipped, so "\n  <svg" becomes "<svg".
    while (!bytes.isEmpty() && std::string_view(" \t\r\n").find(bytes.front()) != std::string_view::npos)
        bytes = bytes.sliced(1);
    return startsWith(bytes, "<?xml") || startsWith(bytes, "<svg");
}

bool sameText(QStringView a, std::string_view b)
{
    return QString::compare(a, QLatin1StringView(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

} // namespace

const ImageFormatInfo& imageFormatInfo(ImageFormat format)
{
    // Indexes by the enum's value, so kImageFormats must list its entries in the same order as
    // ImageFormat.
    return kImageFormats[size_t(format)];
}

std::optional<ImageFormat> sniffImageFormat(QByteArrayView bytes)
{
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"))
        return ImageFormat::Png;
    if (startsWith(bytes, "\xFF\xD8\xFF"))
        return ImageFormat::Jpeg;
    // The extra size check keeps sliced(8, 4) in range: a 10-byte buffer starting "RIFF" is not
    // WebP.
    if (startsWith(bytes, "RIFF") && bytes.size() >= 12 && bytes.sliced(8, 4) == QByteArrayView("WEBP"))
        return ImageFormat::WebP;
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))
        return ImageFormat::Gif;
    if (startsWith(bytes, "BM"))
        return ImageFormat::Bmp;
    // Classic and BigTIFF, both byte orders.
    for (const std::string_view magic : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv}) {
        if (startsWith(bytes, magic))
            return ImageFormat::Tiff;
    }
    if (startsWith(bytes, "8BPS"))
        return ImageFormat::Psd;
    if (looksLikeSvg(bytes))
        return ImageFormat::Svg;
    return std::nullopt;
}

std::optional<ImageFormat> imageFormatFromExtension(QStringView extension)
{
    if (extension.startsWith(u'.'))
        extension = extension.sliced(1);
    for (const ImageFormatInfo& info : kImageFormats) {
        for (const std::string_view ext : info.extensions) {
            // Unused slots of the four-entry extensions array are empty and must not match an
            // empty extension.
            if (!ext.empty() && sameText(extension, ext))
                return info.format;
        }
    }
    return std::nullopt;
}

std::optional<ImageFormat> imageFormatFromMimeType(QStringView mimeType)
{
    // Parameters after ';' are dropped, so "image/png; x=y" matches "image/png". With no ';',
    // indexOf gives -1 and left() keeps the whole view.
    const QStringView bare = mimeType.left(mimeType.indexOf(u';')).trimmed();
    for (const ImageFormatInfo& info : kImageFormats) {
        if (sameText(bare, info.mimeType))
            return info.format;
    }
    return std::nullopt;
}

} // namespace tc
