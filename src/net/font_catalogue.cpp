/*
 * Holds the fixed family lists behind the text tool and answers, without regard to case, whether a
 * name is provided locally or may be fetched. isRequestableFamily runs the provided check first,
 * so a name that is both a system or substitute family and on a fetchable list is never fetched.
 * Names on no list that no substitute covers are neither provided nor requestable.
 */
#include "net/font_catalogue.h"

#include "net/system_fonts.h"

#include <algorithm>
#include <array>

namespace tc {
namespace {

// These are the families the program supplies itself; the picker lists them first.
constexpr std::array<std::string_view, 13> kSystem{
    "Outfit", "Arial", "Georgia", "Courier New", "JetBrains Mono", "Times New Roman", "Verdana",
    "Impact", "Comic Sans MS", "Trebuchet MS", "Palatino", "Garamond", "Brush Script MT",
};

// These families are fetchable and make up the rest of the picker's list.
constexpr std::array<std::string_view, 161> kWeb{
    "Abel", "Abril Fatface", "Albert Sans", "Alef", "Alfa Slab One", "Amatic SC", "Anton",
    "Architects Daughter", "Archivo", "Archivo Narrow", "Arimo", "Asap", "Assistant", "Atkinson Hyperlegible",
    "Audiowide", "Barlow", "Barlow Condensed", "Bebas Neue", "Big Shoulders Display", "Bitter", "Bodoni Moda",
    "Bricolage Grotesque", "Bruno Ace SC", "Bungee", "Bungee Shade", "Cabin", "Cardo", "Catamaran", "Caveat",
    "Chakra Petch", "Climate Crisis", "Comfortaa", "Cookie", "Cormorant", "Cormorant Garamond", "Courgette",
    "Crimson Text", "DM Mono", "DM Sans", "DM Serif Display", "Dancing Script", "Dosis", "EB Garamond",
    "Edu Australia Hand", "Exo 2", "Figtree", "Fira Sans", "Fjalla One", "Forum", "Fraunces", "Fredoka",
    "Geist", "Gloock", "Great Vibes", "Handlee", "Heebo", "Hind", "IBM Plex Mono", "IBM Plex Sans",
    "IBM Plex Serif", "Inconsolata", "Indie Flower", "Instrument Serif", "Inter", "Josefin Sans", "Jost",
    "Kalam", "Kanit", "Karla", "Lato", "Lexend", "Lexend Deca", "Libre Baskerville", "Libre Franklin",
    "Lobster", "Lora", "Manrope", "Merriweather", "Merriweather Sans", "Montserrat", "Mulish", "Nanum Gothic",
    "Nanum Myeongjo", "Nanum Pen Script", "Noto Sans", "Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans JP",
    "Noto Sans KR", "Noto Sans SC", "Noto Sans TC", "Noto Sans Thai", "Noto Serif", "Nunito", "Nunito Sans",
    "Old Standard TT", "Onest", "Open Sans", "Orbitron", "Oswald", "Overpass", "Oxanium", "PT Mono",
    "PT Sans", "PT Serif", "Pacifico", "Pathway Extreme", "Patrick Hand", "Permanent Marker", "Philosopher",
    "Pixelify Sans", "Playfair Display", "Playwrite DE Grund", "Plus Jakarta Sans", "Poppins",
    "Press Start 2P", "Prompt", "Questrial", "Quicksand", "Rajdhani", "Raleway", "Red Hat Display",
    "Red Hat Text", "Righteous", "Roboto", "Roboto Condensed", "Roboto Mono", "Roboto Slab", "Rubik",
    "Rubik Mono One", "Russo One", "Sacramento", "Sarabun", "Satisfy", "Secular One", "Shadows Into Light",
    "Share Tech Mono", "Signika", "Silkscreen", "Sora", "Sorts Mill Goudy", "Source Code Pro",
    "Source Sans 3", "Source Serif 4", "Space Grotesk", "Space Mono", "Spectral", "Teko", "Tenor Sans",
    "Tiny5", "Titillium Web", "Ubuntu", "Urbanist", "VT323", "Varela Round", "Vollkorn", "Work Sans",
    "Yanone Kaffeesatz", "Yeseva One", "Young Serif", "Zilla Slab",
};

// Several entries here, such as Impact, Georgia and Courier New, are also system families and so
// are never fetched.
constexpr std::array<std::string_view, 24> kStyler{
    "Anton", "Bungee", "Impact", "Black Ops One", "Arial Black", "Russo One", "Bebas Neue", "Oswald",
    "Righteous", "Monoton", "Alfa Slab One", "Abril Fatface", "Fjalla One", "Teko", "Audiowide", "Orbitron",
    "Permanent Marker", "Lobster", "Pacifico", "Caveat", "Dancing Script", "Satisfy", "Georgia", "Courier New",
};

// A name here is only fetched when neither a system family nor a substitute covers it.
constexpr std::array<std::string_view, 14> kWordCloud{
    "Impact", "Anton", "Bebas Neue", "Oswald", "Russo One", "Black Ops One", "Bungee", "Righteous",
    "Helvetica", "Georgia", "Courier", "Permanent Marker", "Lobster", "Pacifico",
};

// Matches the whole name exactly, ignoring case. Callers trim first, since a name with blanks
// around it would not match.
bool listed(std::span<const std::string_view> list, const QString& family)
{
    return std::any_of(list.begin(), list.end(), [&](std::string_view name) {
        return family.compare(QLatin1String(name.data(), qsizetype(name.size())), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// Each function returns a view over a static array, so the view stays valid for the program's
// life.
std::span<const std::string_view> systemFontFamilies() { return kSystem; }
std::span<const std::string_view> webFontFamilies() { return kWeb; }
std::span<const std::string_view> stylerFontFamilies() { return kStyler; }
std::span<const std::string_view> wordCloudFontFamilies() { return kWordCloud; }

bool isProvidedFamily(const QString& family)
{
    // Trimmed so that " Arial " matches Arial.
    const QString name = family.trimmed();
    if (listed(kSystem, name))
        return true;
    // Substitute families count as provided, so they never reach the network even when absent from
    // the system list.
    for (const FontSubstitute& s : fontSubstitutes())
        if (name.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isRequestableFamily(const QString& family)
{
    const QString name = family.trimmed();
    // Empty names and provided names are refused before the fetchable lists are searched.
    if (name.isEmpty() || isProvidedFamily(name))
        return false;
    // Styler and word cloud names qualify even though the picker does not show them.
    return listed(kWeb, name) || listed(kStyler, name) || listed(kWordCloud, name);
}

// Only system and web families are included; the styler's and word cloud's lists stay out of the
// picker.
QStringList fontPickerFamilies()
{
    QStringList out;
    for (std::string_view name : kSystem)
        out << QString::fromLatin1(name.data(), qsizetype(name.size()));
    for (std::string_view name : kWeb)
        out << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return out;
}

} // namespace tc
