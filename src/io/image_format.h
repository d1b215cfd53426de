#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

namespace tc {

enum class ImageFormat { Png, Jpeg, WebP, Gif, Bmp, Tiff, Svg, Psd };

struct ImageFormatInfo {
    ImageFormat format;
    std::string_view name;
    std::string_view mimeType;
    // Lower case, without the dot; the first is the one proposed when saving.
    std::array<std::string_view, 4> extensions;
    bool encodable;
};

inline constexpr std::array<ImageFormatInfo, 8> kImageFormats{{
    {ImageFormat::Png, "PNG", "image/png", {"png"}, true},
    {ImageFormat::Jpeg, "JPEG", "image/jpeg", {"jpg", "jpeg", "jpe", "jfif"}, true},
    {ImageFormat::WebP, "WebP", "image/webp", {"webp"}, true},
    {ImageFormat::Gif, "GIF", "image/gif", {"gif"}, false},
    {ImageFormat::Bmp, "BMP", "image/bmp", {"bmp", "dib"}, false},
    {ImageFormat::Tiff, "TIFF", "image/tiff", {"tif", "tiff"}, false},
    {ImageFormat::Svg, "SVG", "image/svg+xml", {"svg", "svgz"}, false},
    {ImageFormat::Psd, "PSD", "image/vnd.adobe.photoshop", {"psd"}, false},
}};

const ImageFormatInfo& imageFormatInfo(ImageFormat format);

// From the first bytes of a file: magic numbers, and for SVG a leading `<?xml` or `<svg`
// after an optional byte-order mark and white space.
std::optional<ImageFormat> sniffImageFormat(QByteArrayView bytes);
// Case-insensitive, with or without the leading dot ("JPG", ".jpeg").
std::optional<ImageFormat> imageFormatFromExtension(QStringView extension);
std::optional<ImageFormat> imageFormatFromMimeType(QStringView mimeType);

} // namespace tc
