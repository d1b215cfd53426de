#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <QBuffer>
#include <QtEndian>
#include <QImage>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(GifCodec, OpensTheFirstFrame)
{
    const QByteArray gif = test::gifFile(5, 3, {Qt::red, Qt::blue}, {0, 1});
    const auto decoded = decodeImage(gif);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->size(), QSize(5, 3));
    EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, 4, 2), {255, 0, 0, 255}, 0));
}

// Qt refuses images over 128 MB unless told otherwise; a GIF's screen may be far larger than
// the frame that it holds, so this one is tiny.
TEST(GifCodec, OpensImagesOverQtsDefaultMemoryLimit)
{
    const auto decoded = decodeImage(test::gifFile(6000, 6000, {Qt::red}, {0}, QSize(2, 2)));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->size(), QSize(6000, 6000));
    EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, 1, 1), {255, 0, 0, 255}, 0));
}

// The picture as Qt's writer stores it: rows bottom first.
QByteArray bmpOf(const Surface& surface)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(surface.image().convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"));
    return bmp;
}

TEST(BmpCodec, RoundTripsThroughQtsWriter)
{
    const Surface original = test::patternSurface(13, 7, test::Alpha::Opaque);
    const QByteArray bmp = bmpOf(original);
    const auto decoded = decodeImage(bmp);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_TRUE(test::surfacesMatch(*decoded, original, 0, "bmp"));
}

// Rows stored top first are declared by a negative height; both orders give the same picture.
TEST(BmpCodec, OpensRowsStoredTopDown)
{
    const Surface original = test::patternSurface(5, 3, test::Alpha::Opaque);
    const QByteArray bmp = bmpOf(original);
    // Flip the stored rows and negate the height in the info header.
    const qsizetype offset = qFromLittleEndian<quint32>(bmp.constData() + 10);
    const int height = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const qsizetype rowBytes = (bmp.size() - offset) / height;
    QByteArray topDown = bmp.left(offset);
    for (int y = height - 1; y >= 0; --y)
        topDown += bmp.mid(offset + y * rowBytes, rowBytes);
    qToLittleEndian<qint32>(-height, topDown.data() + 22);
    const auto decoded = decodeImage(topDown);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_TRUE(test::surfacesMatch(*decoded, original, 0, "bmp-top-down"));
}

} // namespace
} // namespace tc
