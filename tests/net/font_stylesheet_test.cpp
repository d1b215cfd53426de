/*
 * Tests parseFontFaces and hasFontMagic. The parser reads each @font-face rule, takes its first
 * readable url() source, and resolves relative addresses against the stylesheet's address. It
 * names the format from format() or the file extension, reads weight ranges and keywords, and
 * parses unicode-range into the coverage that covers and rangeSize answer. hasFontMagic recognises
 * font file signatures.
 */
#include "net/font_stylesheet.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// Shaped like the web font service's answers: a comment naming each subset, variable weights,
// quoted and unquoted addresses, several sources in one rule.
const char* kStylesheet = R"css(
/* latin-ext */
@font-face {
  font-family: 'Roboto Flex';
  font-style: normal;
  font-weight: 100 900;
  font-display: swap;
  src: url(https://fonts.gstatic.com/s/rf/v1/ext.woff2) format('woff2');
  unicode-range: U+0100-02BA, U+02BD-02C5, U+1E00-1E9F;
}
/* latin */
@font-face {
  font-family: "Roboto Flex";
  font-style: italic;
  font-weight: bold;
  src: local('Roboto Flex'), url("/s/rf/v1/latin.ttf"), url(https://fonts.gstatic.com/s/rf/v1/latin.eot) format('embedded-opentype');
  unicode-range: U+0000-00FF, U+0131, U+4??;
}
@font-face{font-family:Solo;src:url(solo.svg) format("svg")}
@font-face { font-family: Plain; src: url(https://fonts.gstatic.com/p.otf); }
)css";

TEST(FontStylesheet, ReadsEveryFaceWithAReadableSource)
{
    const auto faces = parseFontFaces(QString::fromUtf8(kStylesheet), QUrl("https://fonts.example/css2?family=x"));
    // Three faces remain: the two Roboto Flex rules and Plain.
    ASSERT_EQ(faces.size(), 3u); // Solo has only an SVG source
    EXPECT_EQ(faces[0].family, "Roboto Flex");
    EXPECT_FALSE(faces[0].italic);
    EXPECT_EQ(faces[0].weightMin, 100);
    EXPECT_EQ(faces[0].weightMax, 900);
    EXPECT_EQ(faces[0].format, "woff2");
    EXPECT_EQ(faces[0].url.toString(), "https://fonts.gstatic.com/s/rf/v1/ext.woff2");

    EXPECT_TRUE(faces[1].italic);
    // The keyword "bold" is read as weight 700.
    EXPECT_EQ(faces[1].weightMin, 700);
    EXPECT_EQ(faces[1].format, "truetype"); // from the extension; local() and the EOT are skipped
    // The relative "/s/..." path is resolved against the stylesheet's host.
    EXPECT_EQ(faces[1].url.toString(), "https://fonts.example/s/rf/v1/latin.ttf");

    EXPECT_EQ(faces[2].family, "Plain");
    EXPECT_EQ(faces[2].format, "opentype");
    // A rule without unicode-range keeps an empty range.
    EXPECT_TRUE(faces[2].unicodeRange.isEmpty());
}

TEST(FontStylesheet, UnicodeRangesAnswerCoverage)
{
    const auto faces = parseFontFaces(QString::fromUtf8(kStylesheet), QUrl("https://fonts.example/"));
    ASSERT_EQ(faces.size(), 3u);
    // 'A' (0x41) lies outside all three latin-ext ranges.
    EXPECT_FALSE(faces[0].covers('A'));
    EXPECT_TRUE(faces[0].covers(0x1E80));
    EXPECT_TRUE(faces[1].covers('A'));
    EXPECT_TRUE(faces[1].covers(0x0131));
    EXPECT_TRUE(faces[1].covers(0x04AF)); // U+4?? spans 400..4FF
    EXPECT_FALSE(faces[1].covers(0x0500));
    EXPECT_TRUE(faces[2].covers(0x4E2D)); // no range: the whole font
    EXPECT_EQ(faces[1].rangeSize(), 256 + 1 + 256);
}

TEST(FontStylesheet, FontMagicNamesTheReadableFormats)
{
    // Each test input is a 4-byte head followed by 60 zero bytes, 64 bytes in all.
    auto bytes = [](const char* head) { return QByteArray(head, 4) + QByteArray(60, '\0'); };
    EXPECT_TRUE(hasFontMagic(bytes("\x00\x01\x00\x00")));
    EXPECT_TRUE(hasFontMagic(bytes("OTTO")));
    EXPECT_TRUE(hasFontMagic(bytes("wOFF")));
    EXPECT_TRUE(hasFontMagic(bytes("wOF2")));
    EXPECT_FALSE(hasFontMagic(bytes("<htm")));
    EXPECT_FALSE(hasFontMagic(bytes("\x89PNG")));
    // A valid signature alone, only 4 bytes long, is refused, so length also matters.
    EXPECT_FALSE(hasFontMagic("wOF2"));
}

} // namespace
} // namespace tc
