/*
 * Tests for the word cloud generator: parsing word lists into weights or tiers, building shape
 * masks, laying words out with _wcRunGenerate, rendering with styles, word suggestions, and canvas
 * sizes. The fixture installs system fonts once for the suite and counts mask pixels of 128 or
 * more as inside the shape. Its settings helper takes a chosen seed and a time budget large enough
 * that the seed alone decides the layout. Layouts are generated once and rendered with different
 * styles, so colour, outline and scale changes are checked on the same placement.
 */
#include "generators/word_cloud.h"
#include "generators/word_cloud_suggest.h"
#include "net/system_fonts.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

class WordCloud : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installSystemFonts(); }

    static WcSettings settings(quint32 seed = 7)
    {
        WcSettings s;
        s.seed = seed;
        // A budget no machine reaches, so that results depend on the seed alone.
        s.budgetMs = 60000;
        return s;
    }
    // Reads each scanline as one byte per pixel and counts bytes of 128 or more.
    static int insideCount(const QImage& mask)
    {
        int n = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                n += mask.constScanLine(y)[x] >= 128;
        return n;
    }
};

TEST_F(WordCloud, WordListsParseIntoWeightsOrTiers)
{
    // Each line is a word and a weight, with spaces trimmed. Blank lines and a line with no word
    // are skipped. A weight of zero, a negative one, one that does not parse or a missing one
    // becomes 1. Only the second field is read, so more,2,9 weighs 2. The last argument holds the
    // tier sizes.
    const auto weighted = _wcParseWords("love,5\n  family , 4 \n\nzero,0\nneg,-2\nodd,abc\nmore,2,9\nplain\n,3", {}, {100, 60, 35, 18});
    EXPECT_FALSE(weighted.tierMode);
    ASSERT_EQ(weighted.words.size(), 7u);
    const std::pair<const char*, double> expected[] = {{"love", 5}, {"family", 4}, {"zero", 1}, {"neg", 1},
                                                       {"odd", 1},  {"more", 2},   {"plain", 1}};
    for (size_t i = 0; i < weighted.words.size(); ++i) {
        EXPECT_EQ(weighted.words[i].text, expected[i].first);
        EXPECT_EQ(weighted.words[i].weight, expected[i].second) << expected[i].first;
    }
    // Blank lines and surrounding spaces are not counted, and a single word takes the singular.
    EXPECT_EQ(wcWordCount("a\n\n b \n"), "2 words");
    EXPECT_EQ(wcWordCount("one"), "1 word");

    // Any tier text switches the main list off; repeats are kept.
    const auto tiers = _wcParseWords("love,5", {"", " big,  bang\tbig", "", "tiny"}, {100, 60, 35, 18});
    EXPECT_TRUE(tiers.tierMode);
    ASSERT_EQ(tiers.words.size(), 4u);
    EXPECT_EQ(tiers.words[0].text, "big");
    EXPECT_EQ(tiers.words[0].tier, 1);
    EXPECT_EQ(tiers.words[0].size, 60);
    EXPECT_EQ(tiers.words[2].text, "big");
    EXPECT_EQ(tiers.words[3].tier, 3);
    // Tiers holding only whitespace do not count as tier text.
    EXPECT_FALSE(_wcParseWords("love", {" ", "\n", "", ""}, {100, 60, 35, 18}).tierMode);
}

TEST_F(WordCloud, EveryShapeDrawsInsideTheCanvasAndCustomWithoutAPictureIsTheHeart)
{
    WcSettings s = settings();
    const QSize canvas(300, 200);
    // Each of the 24 masks must cover more than 300 × 200 / 40 = 1500 pixels and less than the
    // whole canvas.
    ASSERT_EQ(wcShapes().size(), 24u);
    QImage heart;
    for (const WcShapeInfo& shape : wcShapes()) {
        s.shape = shape.key;
        const QImage mask = _wcBuildMask(s, canvas);
        ASSERT_EQ(mask.size(), canvas);
        const int n = insideCount(mask);
        EXPECT_GT(n, 300 * 200 / 40) << shape.key;
        EXPECT_LT(n, 300 * 200) << shape.key;
        if (s.shape == "heart")
            heart = mask;
        // The comparison needs heart to come before custom in wcShapes(), because heart is only
        // filled in when the loop reaches it.
        if (s.shape == "custom") {
            EXPECT_EQ(mask, heart);
        }
    }
    // An unknown shape key also gives the heart mask.
    s.shape = "nonsense";
    EXPECT_EQ(_wcBuildMask(s, canvas), heart);
}

TEST_F(WordCloud, APictureMaskTakesItsDarkOrItsLightParts)
{
    QImage picture(100, 100, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // Left half black, right half white.
    QPainter(&picture).fillRect(0, 0, 50, 100, Qt::black);
    WcSettings s = settings();
    s.shape = "custom";
    s.customImage = picture;
    const QImage dark = _wcBuildMask(s, {100, 100});
    s.invertImage = true;
    const QImage light = _wcBuildMask(s, {100, 100});
    // Drawn at 95 % in the middle: the left half is dark, the right half light.
    EXPECT_GE(dark.constScanLine(50)[20], 128);
    EXPECT_LT(dark.constScanLine(50)[80], 128);
    EXPECT_LT(light.constScanLine(50)[20], 128);
    EXPECT_GE(light.constScanLine(50)[80], 128);
    EXPECT_LT(dark.constScanLine(50)[1], 128); // the margin outside the picture

    // All white: nothing is inside, and a generation says so.
    picture.fill(Qt::white);
    s.customImage = picture;
    s.invertImage = false;
    // An empty mask ends the generation with this status in place of a word count.
    EXPECT_EQ(_wcRunGenerate(s).status, "Shape is empty");
}

TEST_F(WordCloud, TheBiggestWordGoesInTheMiddleAndEveryWordInsideTheShape)
{
    WcSettings s = settings();
    s.repeatFill = false;
    const WcLayout layout = _wcRunGenerate(s);
    ASSERT_TRUE(layout.ran);
    ASSERT_FALSE(layout.placed.empty());
    const WcPlacedWord& first = layout.placed.front();
    // Among the default words the heaviest, love, is placed first at size 110, on the centre of
    // the 800 × 800 canvas.
    EXPECT_EQ(first.text, "love");
    EXPECT_DOUBLE_EQ(first.size, 110);
    EXPECT_DOUBLE_EQ(first.x, 400);
    EXPECT_DOUBLE_EQ(first.y, 400);
    const QImage mask = _wcBuildMask(s, s.canvas);
    for (const WcPlacedWord& w : layout.placed) {
        EXPECT_GE(w.size, 10);
        // Each word's centre, truncated to a pixel, must fall on a mask byte of 128 or more, and
        // no word goes below size 10.
        EXPECT_GE(mask.constScanLine(int(w.y))[int(w.x)], 128) << w.text.toStdString();
    }
    EXPECT_TRUE(layout.status.startsWith(QString::number(layout.placed.size()) + " words \u00b7 "));
    EXPECT_TRUE(layout.status.endsWith("ms"));
}

TEST_F(WordCloud, DensityCapsTheCountAndSetsTheRepeatFillSizes)
{
    // Repeat-fill sizes shrink as density grows: 30 runs from 24 down to 10, and 250 from 12 down
    // to 7.
    EXPECT_EQ(wcRepeatFillSizes(30), std::vector<double>({24, 20, 17, 14, 12, 10}));
    EXPECT_EQ(wcRepeatFillSizes(250), std::vector<double>({12, 10, 9, 7, 7, 7}));
    for (int density : {30, 100}) {
        WcSettings s = settings();
        s.density = density;
        const WcLayout layout = _wcRunGenerate(s);
        // The placed count stays at or below the density and above half of it.
        EXPECT_LE(layout.placed.size(), size_t(density));
        EXPECT_GT(layout.placed.size(), size_t(density) / 2) << density;
    }
}

TEST_F(WordCloud, TierModePlacesOnlyTierWordsAtTheirSizes)
{
    WcSettings s = settings();
    // Slots 0, 1 and 3 hold words and slot 2 is empty; the sizes 100, 60 and 18 in the map below
    // follow the slots.
    s.tiers = {"SUN", "moon star", "", "a b c"};
    s.density = 40;
    const WcLayout layout = _wcRunGenerate(s);
    EXPECT_TRUE(layout.tierMode);
    EXPECT_TRUE(layout.status.endsWith(" \u00b7 tier"));
    ASSERT_FALSE(layout.placed.empty());
    EXPECT_EQ(layout.placed.front().text, "SUN");
    EXPECT_DOUBLE_EQ(layout.placed.front().size, 100);
    const std::map<QString, double> sizes{{"SUN", 100}, {"moon", 60}, {"star", 60}, {"a", 18}, {"b", 18}, {"c", 18}};
    for (const WcPlacedWord& w : layout.placed) {
        ASSERT_TRUE(sizes.count(w.text)) << w.text.toStdString();
        const double ratio = w.size / sizes.at(w.text);
        // A word may shrink to fit, but it stays between 0.52 of its tier size and the full size.
        EXPECT_TRUE(ratio <= 1 + 1e-9 && ratio >= 0.52 - 1e-9) << w.text.toStdString() << " " << w.size;
    }
    // Clearing the tiers returns to the weighted list and drops the tier note from the status.
    s.tiers = {};
    const WcLayout weighted = _wcRunGenerate(s);
    EXPECT_FALSE(weighted.tierMode);
    EXPECT_FALSE(weighted.status.contains("tier"));
}

TEST_F(WordCloud, TheSameSeedGivesTheSameLayout)
{
    // Seed 3 must give the same text, size, position and colour index for every word on both runs,
    // and seed 4 a different layout.
    const WcLayout a = _wcRunGenerate(settings(3)), b = _wcRunGenerate(settings(3)), c = _wcRunGenerate(settings(4));
    auto positions = [](const WcLayout& l) {
        std::vector<std::tuple<QString, double, double, double, int>> out;
        for (const WcPlacedWord& w : l.placed)
            out.emplace_back(w.text, w.size, w.x, w.y, w.colorIdx);
        return out;
    };
    EXPECT_EQ(positions(a), positions(b));
    EXPECT_NE(positions(a), positions(c));
}

TEST_F(WordCloud, CurvedWordsHaveFourCharactersAtLeastAndNeverHangUpsideDown)
{
    WcSettings s = settings();
    s.curveMode = WcCurveMode::Anywhere;
    s.curveAmount = 80;
    s.shape = "circle";
    // One heavy word leaves the others small enough to curve.
    s.words = "sun,9\nmoonlight\nstarfield\nsky\ngalaxies\ncomet\nnebula";
    int curved = 0;
    for (quint32 seed = 1; seed <= 4; ++seed) {
        s.seed = seed;
        for (const WcPlacedWord& w : _wcRunGenerate(s).placed) {
            // Straight words have no curve; a curved word has one placement per character, and no
            // character turns past a quarter turn plus 0.1 radian.
            if (!w.curve)
                continue;
            ++curved;
            EXPECT_GE(w.text.size(), 4) << w.text.toStdString();
            ASSERT_EQ(w.curve->size(), size_t(w.text.size()));
            for (const WcCharPlacement& c : *w.curve)
                EXPECT_LE(std::abs(c.angle), M_PI / 2 + 0.1 + 1e-9);
        }
    }
    // Across the four seeds, at least one word must come out curved.
    EXPECT_GT(curved, 0);
}

TEST_F(WordCloud, APaletteChangeRecoloursTheSameLayout)
{
    const WcLayout layout = _wcRunGenerate(settings());
    WcStyle sunset;
    WcStyle ocean = sunset;
    ocean.palette = "ocean";
    // Both renders share one layout, so only colours may differ: over 1000 pixels change while
    // alpha, which marks where the words are, stays the same everywhere.
    const QImage a = _wcRender(layout, sunset), b = _wcRender(layout, ocean);
    ASSERT_EQ(a.size(), QSize(800, 800));
    int differ = 0, shapeDiffers = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            differ += p != q;
            shapeDiffers += qAlpha(p) != qAlpha(q);
        }
    EXPECT_GT(differ, 1000);
    EXPECT_EQ(shapeDiffers, 0);
    // An outline draws outside the letters; the background fills the rest.
    WcStyle outlined = sunset;
    outlined.outline = WcOutline::Black;
    outlined.transparent = false;
    const QImage c = _wcRender(layout, outlined);
    // With transparent off, the corner pixel takes the background colour.
    EXPECT_EQ(c.pixel(0, 0), qRgb(0x0f, 0x0f, 0x17));
    // The third argument scales the render: 2 turns 800 into 1600.
    EXPECT_EQ(_wcRender(layout, sunset, 2).size(), QSize(1600, 1600));
}

TEST_F(WordCloud, SuggestionsDropRepeatsAndSpreadLeansToSmallTiers)
{
    // Matching ignores case: Sun is kept and the later sun dropped, love and star are already
    // present, and the result stops at the limit of 2.
    EXPECT_EQ(_wcNewSuggestions({"Sun", "moon", "sun", "Star", "love", "sky"}, {"LOVE", "star"}, 2),
              QStringList({"Sun", "moon"}));
    // An empty suggestion list means nothing was found; a non-empty one means all of them were
    // already present.
    EXPECT_EQ(_wcNothingLeftMessage({}), "No suggestions found.");
    EXPECT_EQ(_wcNothingLeftMessage({"x"}), "All suggestions already added.");

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << "w" + QString::number(i);
    // Ten words go 1, 1, 3 and 5 into tiers 0 to 3, and three words all land in the last tier.
    const auto dealt = _wcDistributeAcrossTiers(ten);
    EXPECT_EQ(dealt[0], QStringList({"w0"}));
    EXPECT_EQ(dealt[1], QStringList({"w1"}));
    EXPECT_EQ(dealt[2], QStringList({"w2", "w3", "w4"}));
    EXPECT_EQ(dealt[3], QStringList({"w5", "w6", "w7", "w8", "w9"}));
    EXPECT_EQ(_wcDistributeAcrossTiers({"a", "b", "c"})[3].size(), 3);

    std::mt19937 rng(1);
    // A theme, trimmed, is the only seed when one is given; otherwise three seeds come from the
    // word list, lowercased and without weights.
    EXPECT_EQ(_wcListSeeds(" theme ", "a\nb", rng), QStringList({"theme"}));
    const QStringList seeds = _wcListSeeds("", "Love,5\nJoy\nHope\nPeace", rng);
    EXPECT_EQ(seeds.size(), 3);
    for (const QString& seed : seeds)
        EXPECT_TRUE(QStringList({"love", "joy", "hope", "peace"}).contains(seed)) << seed.toStdString();
    // With no theme, tiers or words there are no seeds; asking for tier 1 gives that tier's word.
    EXPECT_TRUE(_wcTierSeeds("", kWcSpread, {}, "", rng).isEmpty());
    EXPECT_EQ(_wcTierSeeds("", 1, {"huge", "big", "", ""}, "main", rng), QStringList({"big"}));
}

TEST_F(WordCloud, MatchCanvasesStayWithin1500Pixels)
{
    // Match scales a large document down so its longer side is 1500, keeping the 3:2 shape, and
    // keeps a small one as it is; no document or an unknown key gives 800 × 800, and named presets
    // have fixed sizes.
    EXPECT_EQ(wcCanvasSize("match", QSize(6000, 4000)), QSize(1500, 1000));
    EXPECT_EQ(wcCanvasSize("match", QSize(640, 480)), QSize(640, 480));
    EXPECT_EQ(wcCanvasSize("match", std::nullopt), QSize(800, 800));
    EXPECT_EQ(wcCanvasSize("ig-story", std::nullopt), QSize(1080, 1920));
    EXPECT_EQ(wcCanvasSize("unknown", QSize(10, 10)), QSize(800, 800));
}

} // namespace
} // namespace tc
