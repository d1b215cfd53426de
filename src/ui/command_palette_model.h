#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc {

// What the command palette lists and how it ranks it. No widgets: the palette draws rows made here.

// One entry of the palette's list. `command` is the registry id it runs.
struct PaletteEntry {
    QString label;
    QString shortcut; // may be empty
    QString category; // may be empty
    QString icon;     // one emoji
    QString command;
};

// How a query matches a label: a score (3 prefix, 2 contained, below 1 for a subsequence) and the
// label's matched character positions.
struct FuzzyMatch {
    double score = 0;
    std::vector<int> positions;
};

// Case-insensitive. An empty query matches nothing.
std::optional<FuzzyMatch> fuzzyMatch(const QString& query, const QString& label);

// Appends `entry` unless an earlier entry has the same label and shortcut.
void addUnique(std::vector<PaletteEntry>& list, PaletteEntry entry);

// One row of the palette: a group heading or an entry (an index into the list) with its highlight.
struct PaletteRow {
    QString heading; // non-empty for a heading row
    int entry = -1;
    std::vector<int> highlight;
};

inline constexpr int kPaletteSuggestedRows = 16;
inline constexpr int kPaletteResultRows = 20;

// The rows for a query (trimmed here). Empty query: the recent labels naming a current entry,
// then the other entries in list order, 16 in all, under "Recent" and "Suggested" when there is a
// recent one. Otherwise the matches by falling score (ties in list order), at most 20.
std::vector<PaletteRow> paletteRows(const std::vector<PaletteEntry>& list, const QString& query, const QStringList& recent);

// ---- recent commands, stored under "tc_cmd_recent" as a JSON array of at most 5 labels ----
inline constexpr int kRecentCommandLimit = 5;
inline constexpr const char* kRecentCommandsKey = "tc_cmd_recent";

// Anything but a JSON array of at most 5 strings reads as empty.
QStringList recentCommandsFromJson(const QString& text);
QString recentCommandsToJson(const QStringList& recent);
// `label` first, without an older copy, at most 5.
QStringList pushRecentCommand(QStringList recent, const QString& label);

} // namespace tc
