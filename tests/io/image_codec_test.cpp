#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(DataUrl, CarriesEachEncodableFormat)
{
    const Surface original = test::patternSurface(20, 10, test::Alpha::Varying);
    struct Case {
        ImageFormat asked;
        const char* prefix;
        int tolerance;
    };
    // Formats that cannot be written fall back to PNG, as a canvas does.
    const Case cases[] = {
        {ImageFormat::Png, "data:image/png;base64,", 0},
        {ImageFormat::WebP, "data:image/webp;base64,", -1},
        {ImageFormat::Jpeg, "data:image/jpeg;base64,", -1},
        {ImageFormat::Gif, "data:image/png;base64,", 0},
        {ImageFormat::Svg, "data:image/png;base64,", 0},
    };
    for (const Case& c : cases) {
        const QString url = encodeDataUrl(original, c.asked, 0.9);
        EXPECT_TRUE(url.startsWith(c.prefix)) << url.left(30).toStdString();
        const auto decoded = decodeDataUrl(url);
        ASSERT_TRUE(decoded) << c.prefix;
        EXPECT_EQ(decoded->size(), original.size());
        if (c.tolerance >= 0) {
            EXPECT_TRUE(test::surfacesMatch(*decoded, original, c.tolerance, "data-url"));
        }
    }
}

TEST(DataUrl, FailuresAreReportedNotThrown)
{
    EXPECT_EQ(encodeDataUrl(Surface(), ImageFormat::Png), "data:,");
    for (const char* bad : {"data:,", "data:image/png;base64,AAAA", "not a url", "data:text/plain,hello"})
        EXPECT_FALSE(decodeDataUrl(bad)) << bad;
}

TEST(EncodeImage, RefusesWhatItCannotWrite)
{
    const Surface s = test::patternSurface(4, 4, test::Alpha::Opaque);
    for (const auto& info : kImageFormats)
        EXPECT_EQ(bool(encodeImage(s, info.format)), info.encodable) << info.name;
    for (const auto& info : kImageFormats)
        EXPECT_FALSE(encodeImage(Surface(), info.format)) << info.name;
}

TEST(DecodeImageFile, FallsBackOnTheExtensionWhenTheContentIsUnclear)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray svg = R"(<!-- drawn by hand --><svg xmlns="http://www.w3.org/2000/svg" width="7" height="5"/>)";
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    EXPECT_EQ(decodeImageFile(write("drawing.svg", svg))->size(), QSize(7, 5));
    EXPECT_FALSE(decodeImageFile(write("drawing.png", svg)));
    // Content wins over a wrong extension.
    const QByteArray png = *encodeImage(test::patternSurface(3, 2, test::Alpha::Opaque), ImageFormat::Png);
    EXPECT_EQ(decodeImageFile(write("photo.jpg", png))->size(), QSize(3, 2));
    EXPECT_FALSE(decodeImageFile(dir.filePath("missing.png")));
}

} // namespace
} // namespace tc
