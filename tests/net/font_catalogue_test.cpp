/*
 * Checks the font lists and the rules built on them. It covers the counts of system and web
 * families, and checks that web names are unique, byte-sorted and never provided locally. It
 * checks that the picker merges both lists, and which names may be requested from the network.
 * After installSystemFonts, each system family must resolve to itself or a listed substitute, and
 * the bundled default must serve every tested weight.
 */
#include "net/font_catalogue.h"
#include "net/system_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <set>

namespace tc {
namespace {

QString qs(std::string_view s)
{
    // Passes the explicit length, so the view does not need a terminating null.
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

TEST(FontCatalogue, WebFamiliesAreSortedByCodeAndApartFromTheSystemOnes)
{
    EXPECT_EQ(systemFontFamilies().size(), 13u);
    EXPECT_EQ(qs(systemFontFamilies().front()), kDefaultFontFamily);
    ASSERT_EQ(webFontFamilies().size(), 161u);
    std::set<std::string_view> seen;
    for (size_t i = 0; i < webFontFamilies().size(); ++i) {
        const std::string_view name = webFontFamilies()[i];
        // insert returns false in `.second` for a name already seen, which flags duplicates.
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_FALSE(isProvidedFamily(qs(name))) << name;
        if (i > 0) {
            // string_view compares bytes, so uppercase 'M' (in "DM") sorts before lowercase 'a'.
            EXPECT_LT(webFontFamilies()[i - 1], name); // "DM Mono" before "Dancing Script"
        }
    }
    const QStringList picker = fontPickerFamilies();
    // 174 is the 13 system families plus the 161 web families.
    EXPECT_EQ(picker.size(), 174);
    // The picker keeps the same byte order instead of a case-insensitive one.
    EXPECT_LT(picker.indexOf("DM Mono"), picker.indexOf("Dancing Script"));
}

TEST(FontCatalogue, OnlyCatalogueAndFixedListNamesAreRequestable)
{
    struct Case {
        const char* family;
        bool requestable;
    };
    const Case cases[] = {
        {"Lobster", true},       {"lobster", true},        {"Black Ops One", true}, // the styler's list
        {"Monoton", true},       {"Impact", false},        {"Arial Black", false},  // provided
        {"Helvetica", false},    {"Outfit", false},        {"Comic Papyrus", false}, // unknown: looked up only
        {"", false},             {"../../etc", false},
    };
    // Matching ignores case ("lobster"). Provided, unknown, empty and path-like names are all
    // refused.
    for (const Case& c : cases)
        EXPECT_EQ(isRequestableFamily(c.family), c.requestable) << c.family;
    // Every family the word cloud and the styler use must be reachable one way or the other.
    for (std::string_view name : wordCloudFontFamilies())
        EXPECT_TRUE(isRequestableFamily(qs(name)) || isProvidedFamily(qs(name))) << name;
    for (std::string_view name : stylerFontFamilies())
        EXPECT_TRUE(isRequestableFamily(qs(name)) || isProvidedFamily(qs(name))) << name;
}

TEST(SystemFonts, EverySystemFamilyDrawsInItsOwnFaceOrANamedSubstitute)
{
    installSystemFonts();
    for (std::string_view name : systemFontFamilies()) {
        QFont font;
        // The sans-serif fallback makes a missing family show up as a different resolved name.
        font.setFamilies({qs(name), "sans-serif"});
        font.setPixelSize(20);
        const QString used = QFontInfo(font).family();
        QStringList acceptable{qs(name)};
        for (const FontSubstitute& s : fontSubstitutes())
            if (qs(s.family) == qs(name))
                for (const char* sub : s.substitutes)
                    acceptable << sub;
        // Text from " [" on is cut, so a foundry suffix such as "Outfit [Foundry]" still matches
        // "Outfit".
        EXPECT_TRUE(acceptable.contains(used.section(" [", 0, 0))) << name << " drew as " << used.toStdString();
    }
    // The default family is the bundled one, in every weight.
    for (const int weight : {100, 400, 700, 900}) {
        QFont outfit("Outfit");
        outfit.setPixelSize(20);
        outfit.setWeight(QFont::Weight(weight));
        const QFontInfo info(outfit);
        // "Outfit Thin" at each weight, with the weight reported back unchanged, shows one bundled
        // face serves the whole range.
        EXPECT_EQ(info.family(), "Outfit Thin");
        EXPECT_EQ(info.weight(), weight);
    }
}

} // namespace
} // namespace tc
