/*
 * Tests the palette's model functions without any widgets. fuzzyMatch gives a score and highlight
 * positions for each label. paletteRows turns a query and the recent labels into ranked or grouped
 * rows. addUnique skips repeated entries, and the recent-command list is pushed, capped and
 * checked on its way to and from JSON.
 */
#include "ui/command_palette_model.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// A score of 0 in a case means no match is expected.
struct MatchCase {
    const char* query;
    const char* label;
    double score; // 0: no match
    std::vector<int> positions;
};

TEST(CommandPaletteMatch, ScoresAndHighlights)
{
    // The exact scores pin the ranking. A prefix run scores 3 and a whole-word run later in the
    // label scores 2. Matches spread across the label score a small fraction. Positions are the
    // indexes of the label characters that get highlighted.
    const MatchCase cases[] = {
        {"blur", "Blur More", 3, {0, 1, 2, 3}},
        {"BLUR", "Gaussian Blur\u2026", 2, {9, 10, 11, 12}},
        {"gsb", "Gaussian Blur\u2026", 3.0 / 24, {0, 3, 9}},
        {"tb", "Tool: Brush", 2.0 / 21, {0, 6}},
        {"lb", "Blur", 0, {}},     // order matters
        {"bb", "b", 0, {}},        // longer than the label
        {"", "Anything", 0, {}},   // nothing to find
        {"zz", "Zoom In", 0, {}},  // every character must be taken
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " in " + c.label);
        const auto m = fuzzyMatch(QString::fromUtf8(c.query), QString::fromUtf8(c.label));
        if (c.score == 0) {
            EXPECT_FALSE(m);
            continue;
        }
        ASSERT_TRUE(m);
        EXPECT_DOUBLE_EQ(m->score, c.score);
        EXPECT_EQ(m->positions, c.positions);
    }
}

// Each entry's label and command (the last field) are both set to the given text; the fields in
// between stay empty.
std::vector<PaletteEntry> entries(std::initializer_list<QString> labels)
{
    std::vector<PaletteEntry> out;
    for (const QString& l : labels)
        out.push_back({l, {}, {}, {}, l});
    return out;
}

// A row with a negative entry is a heading, written as "# heading".
QStringList labels(const std::vector<PaletteEntry>& list, const std::vector<PaletteRow>& rows)
{
    QStringList out;
    for (const PaletteRow& r : rows)
        out << (r.entry < 0 ? "# " + r.heading : list[size_t(r.entry)].label);
    return out;
}

TEST(CommandPaletteRows, RanksByScoreThenListOrder)
{
    const auto list = entries({"Bold Line Under Rule", "Gaussian Blur\u2026", "Motion Blur", "Blur More", "Sharpen"});
    // The query is trimmed. Better scores come first, and equal scores keep list order, so
    // Gaussian comes before Motion. The scattered match in "Bold Line Under Rule" comes last, and
    // "Sharpen" is left out.
    EXPECT_EQ(labels(list, paletteRows(list, "  blur ", {})),
              (QStringList{"Blur More", "Gaussian Blur\u2026", "Motion Blur", "Bold Line Under Rule"}));
    EXPECT_TRUE(paletteRows(list, "qqq", {}).empty());
}

TEST(CommandPaletteRows, ResultsStopAtTwenty)
{
    std::vector<PaletteEntry> list;
    for (int i = 0; i < 30; ++i)
        list.push_back({QString("Item %1").arg(i), {}, {}, {}, {}});
    // Thirty entries match "item", but only 20 rows are returned.
    EXPECT_EQ(paletteRows(list, "item", {}).size(), 20u);
}

TEST(CommandPaletteRows, EmptyQueryShowsRecentThenSuggestions)
{
    std::vector<PaletteEntry> list;
    for (int i = 0; i < 20; ++i)
        list.push_back({QString("C%1").arg(i), {}, {}, {}, {}});

    QStringList plain;
    for (int i = 0; i < 16; ++i)
        plain << QString("C%1").arg(i);
    // With no recent commands an empty query lists the first 16 entries and no headings.
    EXPECT_EQ(labels(list, paletteRows(list, "", {})), plain) << "no headings without recent commands";
    EXPECT_EQ(labels(list, paletteRows(list, "", {"Gone"})), plain) << "a recent label no command has is dropped";

    QStringList expected{"# Recent", "C7", "C2", "# Suggested"};
    for (int i = 0; i < 20 && expected.size() < 16 + 2; ++i)
        if (i != 7 && i != 2)
            expected << QString("C%1").arg(i);
    // A blank query counts as empty. Recent labels are listed in the given order, and "Gone" is
    // dropped because no entry has it. Then 16 suggestions follow, skipping those already shown,
    // for 18 rows including the two headings.
    EXPECT_EQ(labels(list, paletteRows(list, "   ", {"C7", "Gone", "C2"})), expected);
}

TEST(CommandPaletteList, SkipsARepeatedLabelAndShortcut)
{
    std::vector<PaletteEntry> list;
    // The second entry repeats both the label and the empty shortcut, so it is skipped. The third
    // has a different shortcut, so it is kept.
    addUnique(list, {"Toggle Rulers", "", "View", "a", "menu"});
    addUnique(list, {"Toggle Rulers", "", "View", "b", "extra"});
    addUnique(list, {"Toggle Rulers", "Ctrl+R", "View", "c", "other"});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].command, "menu");
    EXPECT_EQ(list[1].command, "other");
}

TEST(CommandPaletteRecent, KeepsTheLastFiveMostRecentFirst)
{
    QStringList recent;
    // The newest label comes first and only five are kept, so A drops out. Pushing C again moves
    // it to the front instead of adding a copy.
    for (const char* label : {"A", "B", "C", "D", "E", "F"})
        recent = pushRecentCommand(recent, label);
    EXPECT_EQ(recent, (QStringList{"F", "E", "D", "C", "B"}));
    EXPECT_EQ(pushRecentCommand(recent, "C"), (QStringList{"C", "F", "E", "D", "B"}));
    EXPECT_EQ(recentCommandsFromJson(recentCommandsToJson(recent)), recent);
}

TEST(CommandPaletteRecent, StoredListIsValidated)
{
    struct Case {
        const char* json;
        QStringList expected;
    };
    // Only a JSON array of at most five strings is accepted. Six items, a non-string element, an
    // object, invalid text or an empty string each give an empty list.
    const Case cases[] = {
        {R"(["Undo","Tool: Brush"])", {"Undo", "Tool: Brush"}},
        {R"([])", {}},
        {R"(["1","2","3","4","5","6"])", {}},
        {R"(["Undo",3])", {}},
        {R"({"a":"b"})", {}},
        {"not json", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recentCommandsFromJson(QString::fromUtf8(c.json)), c.expected) << c.json;
}

} // namespace
} // namespace tc
