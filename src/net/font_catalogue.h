#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <string_view>

namespace tc {

// The families the text tool offers: the system families, which the program provides itself
// (installed faces and their substitutes), and the web families fetched from the web font
// service the first time they are needed.
std::span<const std::string_view> systemFontFamilies();
// Without duplicates or system names, sorted by character code.
std::span<const std::string_view> webFontFamilies();
// The text styler's and the word cloud's fixed choices that the catalogue does not list.
std::span<const std::string_view> stylerFontFamilies();
std::span<const std::string_view> wordCloudFontFamilies();

inline constexpr const char* kDefaultFontFamily = "Outfit";
// The picker's separator row and the choice list's group heading.
inline constexpr const char* kWebFontsSeparator = "Google Fonts";
inline constexpr const char* kWebFontsGroup = "\u2500\u2500 Google Fonts \u2500\u2500";

// Families that never go to the network: the system families and every other family a
// substitute stands in for (Helvetica, Arial Black, Courier ...). Compared without case.
bool isProvidedFamily(const QString& family);
// Families that may be fetched: the catalogue's web families and the fixed lists of the text
// styler and the word cloud. Anything else (names read from files, history or pre-fills) is only
// looked up among the installed faces.
bool isRequestableFamily(const QString& family);

// The picker's list: the system families, then the web families.
QStringList fontPickerFamilies();

} // namespace tc
