/*
 * Checks the layout and geometry helpers behind text rendering: line widths under letter spacing,
 * counting by grapheme cluster and by code point, cuts at code points, the CSS font string,
 * wrapping inside a text box, alignment, empty lines, effect padding and the circle warp's radius
 * and side. options builds a record in DejaVu Sans at a chosen size with nothing else set.
 */
#include "text/text_layout.h"
#include "text/text_warp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

TextData options(const QString& text, double size = 40)
{
    TextData o;
    o.text = text;
    o.font = "DejaVu Sans";
    o.size = size;
    return o;
}

// Digits carry no kerning, so the line measured whole equals its characters measured one by one.
struct SpacingCase {
    double spacing;
    double widthChange;
};
class LetterSpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(LetterSpacing, ChangesALineByOneSpacingPerGapBetweenCharacters)
{
    // Four characters give three gaps, so spacing s changes the width by 3s: -5 gives -15 and 10
    // gives 30.
    TextData plain = options("1111");
    TextData spaced = plain;
    spaced.letterSpacing = GetParam().spacing;
    const TextLayout a = layoutText(plain), b = layoutText(spaced);
    EXPECT_NEAR(b.lines[0].width - a.lines[0].width, GetParam().widthChange, 0.01);
    // With one line, maxW equals that line's width.
    EXPECT_NEAR(b.maxW, b.lines[0].width, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, LetterSpacing,
                         ::testing::Values(SpacingCase{-5, -15}, SpacingCase{3, 9}, SpacingCase{10, 30}));

TEST(TextLayout, CharactersAreGraphemeClustersAndCountsAreCodePoints)
{
    // A thumb with a skin tone, a flag, an e with a combining accent: three characters, six
    // code points.
    const QString text = QString::fromUtf8("\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7e\u0301");
    EXPECT_EQ(graphemes(text).size(), 3u);
    EXPECT_EQ(codePointCount(text), 6);

    TextData vertical = options(text);
    vertical.vertical = true;
    // Vertical text lays out one character per line, so three clusters give three lines.
    EXPECT_EQ(layoutText(vertical).lines.size(), 3u);

    TextData spaced = options(text);
    spaced.letterSpacing = 4;
    // Letter spacing splits the line by grapheme cluster, not by code point.
    EXPECT_EQ(layoutText(spaced).lines[0].chars.size(), 3u);

    // Cuts never split a surrogate pair.
    const QString name = textLayerName(QString(15, 'a') + QString::fromUtf8("\U0001F600b"));
    // 15 a's plus the emoji are 16 code points, so the 'b' is cut and the surrogate pair stays
    // whole.
    EXPECT_EQ(name, "Text: " + QString(15, 'a') + QString::fromUtf8("\U0001F600"));
    EXPECT_EQ(leftCodePoints(QString::fromUtf8("\U0001F600\U0001F600"), 1), QString::fromUtf8("\U0001F600"));
}

TEST(TextLayout, FontStringIsTheCssShorthand)
{
    // Italic comes before bold, the size is in px and keeps fractions, and the family is quoted.
    EXPECT_EQ(textFontString("Outfit", 24, true, false), "bold 24px \"Outfit\"");
    EXPECT_EQ(textFontString("Open Sans", 12.5, true, true), "italic bold 12.5px \"Open Sans\"");
    EXPECT_EQ(textFontString("Outfit", 24, false, false), "24px \"Outfit\"");
}

TEST(TextLayout, WrapsInsideTheBoxBreakingOnlyWordsWiderThanIt)
{
    TextData o = options("hi Supercalifragilistic yo", 24);
    o.textBox = TextBox{100, 0};
    // Box width 100 at size 24: "hi" fits alone on the first line, and the long word must be
    // broken into pieces no wider than the box.
    const TextLayout layout = layoutText(o);
    const TextMeasure measure(layout.face);
    ASSERT_GE(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines.front().text, "hi");
    QString joined;
    for (const LaidOutLine& line : layout.lines) {
        EXPECT_LE(measure.width(line.text), 100.0) << line.text.toStdString();
        joined += line.text;
    }
    // Lines only break the text; with the spaces removed, nothing is lost or repeated.
    EXPECT_EQ(joined.remove(' '), "hiSupercalifragilisticyo");
    EXPECT_TRUE(layout.lines.back().text.endsWith("yo"));
    // The box, not the text, sets the width.
    EXPECT_EQ(layout.width, (long long)std::ceil(100 + 2 * layout.effectPad + 4));
}

TEST(TextLayout, WrappingKeepsEmptyLinesAndSpaceRuns)
{
    // Each character is 10 wide and the limit is 50, so a line holds at most 5 characters.
    auto width = [](const QString& s) { return 10.0 * s.size(); };
    EXPECT_EQ(wrapLine("", 50, width), std::vector<QString>{QString()});
    EXPECT_EQ(wrapLine("aa bb cc", 50, width), (std::vector<QString>{"aa bb", "cc"}));
    // A word wider than the limit is split every 5 characters; otherwise whole words are packed.
    EXPECT_EQ(wrapLine("abcdefghijkl", 50, width), (std::vector<QString>{"abcde", "fghij", "kl"}));
}

TEST(TextLayout, AlignsLinesOnTheWidestLineAtTheBoxLeft)
{
    TextData o = options("a\nwider line", 30);
    o.align = TextAlignment::Center;
    o.textBox = TextBox{900, 0};
    // Centred lines align within the widest line, not within the 900-wide box.
    const TextLayout layout = layoutText(o);
    const LaidOutLine& narrow = layout.lines[0];
    const LaidOutLine& wide = layout.lines[1];
    // The widest line starts at the padding, and the narrow line is shifted by half the difference
    // in width.
    EXPECT_DOUBLE_EQ(wide.x, layout.effectPad);
    EXPECT_DOUBLE_EQ(narrow.x, layout.effectPad + (wide.width - narrow.width) / 2);
}

TEST(TextLayout, AnEmptyLineKeepsItsLineHeight)
{
    const TextLayout two = layoutText(options("A\nB")), three = layoutText(options("A\n\nB"));
    ASSERT_EQ(three.lines.size(), 3u);
    // The empty middle line still adds one lineStep to the height and to the spacing between the
    // lines around it.
    EXPECT_NEAR(double(three.height - two.height), three.lineStep, 1.0);
    EXPECT_DOUBLE_EQ(three.lines[2].y - three.lines[0].y, 2 * three.lineStep);
    // Its width counts as 0.3 x size.
    EXPECT_DOUBLE_EQ(three.lines[1].width, 0.3 * 40);
}

TEST(TextLayout, PaddingCoversEveryEffect)
{
    const TextGlow off;
    // The padding is never below 10; one outline of 6 gives 16 and outlines of 8 and 3 give 20.
    EXPECT_EQ(effectPadding({}, {}, off, std::nullopt), 10);
    EXPECT_EQ(effectPadding({{8, "#000000"}, {3, "#000000"}}, {}, off, std::nullopt), 20);
    EXPECT_EQ(effectPadding({}, {{-30, 4, 10, "#000000", 100}}, off, std::nullopt), 45);
    // A shadow at -30,4 with blur 10 gives 45, and a glow with blur 40 and spread 6 gives 51.
    EXPECT_EQ(effectPadding({}, {}, TextGlow{true, 40, "#00ffff", 6}, std::nullopt), 51);
    // Extrusion strokes every outline at its offset: depth + the widest outline + 5.
    EXPECT_EQ(effectPadding({{6, "#000000"}}, {}, off, TextExtrusion{true, 30, "#333333", ExtrusionAngle::BottomRight}), 41);
    // A disabled extrusion adds nothing beyond the outline's own padding.
    EXPECT_EQ(effectPadding({{6, "#000000"}}, {}, off, TextExtrusion{false, 30, "#333333", ExtrusionAngle::BottomRight}), 16);
}

struct CircleCase {
    double maxW, a;
    double radius;
};
class CircleWarp : public ::testing::TestWithParam<CircleCase> {};

TEST_P(CircleWarp, RadiusFollowsTheLineWithinTheCap)
{
    const CircleCase c = GetParam();
    // The two trailing arguments are 40 and 10; the side is ceil(2r + 80 + 20), never above
    // kMaxCircleSide.
    const CircleGeometry g = circleGeometry(c.maxW, c.a, 40, 10);
    EXPECT_NEAR(g.radius, c.radius, 0.5);
    EXPECT_GE(g.radius, 80);
    EXPECT_LE(g.side, kMaxCircleSide);
    EXPECT_EQ(g.side, (long long)std::ceil(2 * g.radius + 2 * 40 + 2 * 10));
}

INSTANTIATE_TEST_SUITE_P(Cases, CircleWarp,
                         ::testing::Values(CircleCase{100, 0.5, 80},                            // small: at least 80
                                           CircleCase{1000, 1, 1000 / (M_PI * 0.8)},           // from the line
                                           CircleCase{1000, -0.5, 1000 / (0.5 * M_PI * 0.8)},  // either direction
                                           CircleCase{4000, 0.01, (kMaxCircleSide - 100) / 2.0}, // capped
                                           CircleCase{4000, -0.01, (kMaxCircleSide - 100) / 2.0}));

} // namespace
} // namespace tc
