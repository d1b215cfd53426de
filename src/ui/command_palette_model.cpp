/*
 * Pure helpers behind the palette: fuzzy matching with a score and matched positions, a
 * duplicate-free entry list, the row layout for empty and typed queries, and the recent-commands
 * list kept as JSON and capped at kRecentCommandLimit.
 */
#include "ui/command_palette_model.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace tc {

// Case-insensitive matching. A substring at the start scores 3 and elsewhere 2, with its positions
// contiguous. Otherwise a subsequence scores query length / (label length + 10), which is below 1
// because the query cannot be longer than the label. "zf" in "Zoom to Fit" matches positions {0,
// 8} and scores 2/21, about 0.095.
std::optional<FuzzyMatch> fuzzyMatch(const QString& query, const QString& label)
{
    if (query.isEmpty())
        return std::nullopt;
    const QString q = query.toLower();
    const QString t = label.toLower();
    FuzzyMatch m;
    if (const qsizetype at = t.indexOf(q); at >= 0) {
        m.score = at == 0 ? 3 : 2;
        for (qsizetype i = 0; i < q.size(); ++i)
            m.positions.push_back(int(at + i));
        return m;
    }
    // Greedy: each query character takes the earliest label character left after the previous
    // match.
    qsizetype next = 0;
    for (qsizetype i = 0; i < t.size() && next < q.size(); ++i)
        if (t[i] == q[next]) {
            m.positions.push_back(int(i));
            ++next;
        }
    if (next < q.size())
        return std::nullopt;
    // For the same query, shorter labels score higher.
    m.score = double(q.size()) / double(t.size() + 10);
    return m;
}

// Entries count as duplicates when both label and shortcut are equal; the first one added is kept.
void addUnique(std::vector<PaletteEntry>& list, PaletteEntry entry)
{
    const bool seen = std::any_of(list.begin(), list.end(), [&](const PaletteEntry& e) {
        return e.label == entry.label && e.shortcut == entry.shortcut;
    });
    if (!seen)
        list.push_back(std::move(entry));
}

std::vector<PaletteRow> paletteRows(const std::vector<PaletteEntry>& list, const QString& query, const QStringList& recent)
{
    std::vector<PaletteRow> rows;
    const QString q = query.trimmed();
    // With no query, at most kPaletteSuggestedRows command rows appear, not counting headings.
    // Recent labels come first in recent order, then the remaining entries in list order.
    if (q.isEmpty()) {
        std::vector<int> recentRows;
        for (const QString& label : recent) {
            // A recent label maps to the first entry with that label; labels no longer listed are
            // dropped.
            const auto it = std::find_if(list.begin(), list.end(), [&](const PaletteEntry& e) { return e.label == label; });
            if (it != list.end())
                recentRows.push_back(int(it - list.begin()));
        }
        if (!recentRows.empty())
            rows.push_back({"Recent"});
        int shown = 0;
        for (int i : recentRows)
            if (shown < kPaletteSuggestedRows) {
                rows.push_back({{}, i});
                ++shown;
            }
        // With no recent rows there is no "Recent" section, so "Suggested" gets no heading either.
        bool headed = recentRows.empty();
        for (int i = 0; i < int(list.size()) && shown < kPaletteSuggestedRows; ++i) {
            if (recent.contains(list[size_t(i)].label))
                continue;
            if (!headed) {
                rows.push_back({"Suggested"});
                headed = true;
            }
            rows.push_back({{}, i});
            ++shown;
        }
        return rows;
    }
    struct Hit {
        int entry;
        FuzzyMatch match;
    };
    std::vector<Hit> hits;
    for (int i = 0; i < int(list.size()); ++i)
        if (auto m = fuzzyMatch(q, list[size_t(i)].label))
            hits.push_back({i, std::move(*m)});
    // A stable sort keeps list order among equal scores, so menu order breaks ties.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.match.score > b.match.score; });
    for (Hit& h : hits) {
        // At most kPaletteResultRows results are shown; a typed query adds no heading rows.
        if (int(rows.size()) == kPaletteResultRows)
            break;
        rows.push_back({{}, h.entry, std::move(h.match.positions)});
    }
    return rows;
}

QStringList recentCommandsFromJson(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // A non-array, an array longer than the limit, or any non-string element discards the whole
    // list.
    if (!doc.isArray() || doc.array().size() > kRecentCommandLimit)
        return {};
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString())
            return {};
        out << v.toString();
    }
    return out;
}

QString recentCommandsToJson(const QStringList& recent)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(recent)).toJson(QJsonDocument::Compact));
}

// Removes earlier copies of the label, puts it first, and drops the oldest past
// kRecentCommandLimit.
QStringList pushRecentCommand(QStringList recent, const QString& label)
{
    recent.removeAll(label);
    recent.prepend(label);
    while (recent.size() > kRecentCommandLimit)
        recent.removeLast();
    return recent;
}

} // namespace tc
