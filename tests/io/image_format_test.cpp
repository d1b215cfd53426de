/*
 * Checks the format table and the three ways a format is recognised: by extension, by MIME type
 * and by sniffing leading bytes. The table test ties each entry's position to its enum value and
 * requires its MIME type and each non-empty extension to map back to that entry.
 */
#include "io/image_format.h"

#include <QString>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(ImageFormat, TableIsIndexedByFormat)
{
    for (size_t i = 0; i < kImageFormats.size(); ++i) {
        // Position must equal the enum value, so lookups can index the table by format.
        EXPECT_EQ(size_t(kImageFormats[i].format), i);
        EXPECT_EQ(imageFormatFromMimeType(QString::fromLatin1(kImageFormats[i].mimeType)), kImageFormats[i].format);
        for (const auto ext : kImageFormats[i].extensions) {
            // Empty extensions pad a fixed-size list and are skipped.
            if (!ext.empty()) {
                EXPECT_EQ(imageFormatFromExtension(QString::fromLatin1(ext)), kImageFormats[i].format) << ext;
            }
        }
    }
}

TEST(ImageFormat, IsSniffedFromTheFirstBytes)
{
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;
        std::optional<ImageFormat> format;
    };
    // A prefix of a valid signature is not enough, a RIFF container must say WebP, and SVG is
    // found after an XML declaration or a byte-order mark and whitespace but not after a comment
    // or another root element; empty input gives no format.
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0"sv, ImageFormat::Png},
        {"\x89PNG\r\n"sv, std::nullopt},
        {"\xFF\xD8\xFF\xE0"sv, ImageFormat::Jpeg},
        {"\xFF\xD8"sv, std::nullopt},
        {"RIFF\x10\0\0\0WEBPVP8 "sv, ImageFormat::WebP},
        {"RIFF\x10\0\0\0WAVEfmt "sv, std::nullopt},
        {"GIF87a"sv, ImageFormat::Gif},
        {"GIF89a\x01\0"sv, ImageFormat::Gif},
        {"GIF90a"sv, std::nullopt},
        {"BM6\0\0\0"sv, ImageFormat::Bmp},
        {"II*\0\x08\0\0\0"sv, ImageFormat::Tiff},
        {"MM\0*\0\0\0\x08"sv, ImageFormat::Tiff},
        {"II+\0"sv, ImageFormat::Tiff},
        {"II\0*"sv, std::nullopt},
        {"8BPS\0\x01"sv, ImageFormat::Psd},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>"sv, ImageFormat::Svg},
        {"<?xml version=\"1.0\"?><svg/>"sv, ImageFormat::Svg},
        {"\xEF\xBB\xBF \r\n\t<svg>"sv, ImageFormat::Svg},
        {"<!-- comment --><svg>"sv, std::nullopt},
        {"<html><svg>"sv, std::nullopt},
        {""sv, std::nullopt},
    };
    for (const Case& c : cases) {
        // Failing bytes are printed as hex since many are not printable.
        EXPECT_EQ(sniffImageFormat(QByteArrayView(c.bytes.data(), qsizetype(c.bytes.size()))), c.format)
            << QByteArray(c.bytes.data(), qsizetype(c.bytes.size())).toHex().toStdString();
    }
}

TEST(ImageFormat, IsFoundFromExtensionsAndMimeTypes)
{
    // Extensions match without regard to case, and a leading dot is allowed.
    EXPECT_EQ(imageFormatFromExtension(u"JPG"), ImageFormat::Jpeg);
    EXPECT_EQ(imageFormatFromExtension(u".Tif"), ImageFormat::Tiff);
    EXPECT_EQ(imageFormatFromExtension(u"svgz"), ImageFormat::Svg);
    EXPECT_EQ(imageFormatFromExtension(u"PSD"), ImageFormat::Psd);
    EXPECT_EQ(imageFormatFromExtension(u"xcf"), std::nullopt);
    EXPECT_EQ(imageFormatFromExtension(u""), std::nullopt);
    EXPECT_EQ(imageFormatFromMimeType(u"IMAGE/WEBP"), ImageFormat::WebP);
    // MIME types compare without case and parameters after ";" are ignored; "image/jpg" is not
    // accepted.
    EXPECT_EQ(imageFormatFromMimeType(u"image/svg+xml; charset=utf-8"), ImageFormat::Svg);
    EXPECT_EQ(imageFormatFromMimeType(u"image/jpg"), std::nullopt);
}

} // namespace
} // namespace tc
