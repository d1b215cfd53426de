/*
 * Tests the SVG decoder through decodeImage and decodeSvg. Sample files render at their viewBox
 * size. The output size comes from width and height lengths, then the viewBox, then a 300×150
 * default. A requested size stretches the drawing, and images the file refers to are neither read
 * from disk nor fetched over the network. Each test loads or builds SVG bytes, decodes them and
 * checks the size and a few pixels.
 */
#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(SvgCodec, RendersTheSampleFilesAtTheirViewBoxSize)
{
    struct Case {
        const char* file;
        int side;
    };
    for (const Case c : {Case{"resvg-image-url-to-png.svg", 80}, Case{"resvg-linearGradient-spreadMethod-reflect.svg", 200},
                         Case{"resvg-text-simple-case.svg", 200}}) {
        const auto decoded = decodeImage(test::readTestFile(std::string("svg/") + c.file));
        ASSERT_TRUE(decoded) << c.file << ": " << decoded.error().message;
        EXPECT_EQ(decoded->size(), QSize(c.side, c.side)) << c.file;
        // Each draws a one-unit black frame centred on the line y = 1: half of pixel row 1.
        EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, c.side / 2, 1), {0, 0, 0, 128}, 2)) << c.file;
        // Row 3 lies past the frame's stroke, so it stays fully transparent.
        EXPECT_EQ(decoded->pixel(c.side / 2, 3), 0u) << c.file;
    }
}

TEST(SvgCodec, TakesItsSizeFromLengthsThenViewBoxThenDefault)
{
    struct Case {
        const char* attributes;
        QSize size;
    };
    // A missing length follows the viewBox's aspect: width 200 over a 100×50 box gives height 100,
    // and height 1in (96 px) gives width 192. Percentages fall back to the viewBox size.
    const Case cases[] = {
        {R"(width="40" height="30")", {40, 30}},
        {R"(width="40px" height="30px" viewBox="0 0 4 3")", {40, 30}},
        {R"(width="1in" height="0.5in")", {96, 48}},
        {R"(viewBox="0 0 120 60")", {120, 60}},
        {R"(width="50%" height="50%" viewBox="0 0 12 6")", {12, 6}},
        {R"(width="200" viewBox="0 0 100 50")", {200, 100}},
        {R"(height="1in" viewBox="0 0 100 50")", {192, 96}},
        {"", {300, 150}},
    };
    for (const Case& c : cases) {
        const QByteArray svg = QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + c.attributes + "/>";
        const auto decoded = decodeImage(svg);
        ASSERT_TRUE(decoded) << c.attributes;
        EXPECT_EQ(decoded->size(), c.size) << c.attributes;
    }
}

TEST(SvgCodec, RendersStretchedToARequestedSize)
{
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
        <rect width="5" height="10" fill="#ff0000"/><rect x="5" width="5" height="10" fill="#0000ff"/></svg>)";
    // The 10×10 drawing scales by 20 across and by 5 down, so the red half covers x 0–99 and the
    // blue half x 100–199.
    const auto decoded = decodeSvg(svg, QSize(200, 50));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(200, 50));
    EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, 10, 45), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*decoded, 190, 5), {0, 0, 255, 255}, 0));
    // A zero dimension in the requested size is refused.
    EXPECT_FALSE(decodeSvg(svg, QSize(0, 50)));
}

// The image area of the sample holds a red square if and only if something outside the file
// was read.
TEST(SvgCodec, NeverReadsOrFetchesWhatTheFileReferences)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("red.png")));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    const QByteArray sample = test::readTestFile("svg/resvg-image-url-to-png.svg");
    ASSERT_GE(sample.indexOf("https://"), 0);
    // The https address in the sample is swapped for each reference in turn: the local server, a
    // file URL and a bare path, all naming the red PNG.
    const QByteArray references[] = {
        "",  // the sample as it is, pointing at an https address
        "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/red.png",
        QUrl::fromLocalFile(dir.filePath("red.png")).toEncoded(),
        dir.filePath("red.png").toUtf8(),
    };
    for (const QByteArray& reference : references) {
        QByteArray svg = sample;
        if (!reference.isEmpty()) {
            const qsizetype start = svg.indexOf("https://"), end = svg.indexOf('"', start);
            svg.replace(start, end - start, reference);
        }
        const auto decoded = decodeImage(svg);
        ASSERT_TRUE(decoded) << reference.toStdString();
        EXPECT_EQ(decoded->size(), QSize(80, 80));
        // A transparent centre shows that no referenced image was drawn.
        EXPECT_EQ(decoded->pixel(40, 40), 0u) << reference.toStdString();
    }
    // No connection within 200 ms shows that the decoder never contacted the local server.
    EXPECT_FALSE(server.waitForNewConnection(200));
}

} // namespace
} // namespace tc
