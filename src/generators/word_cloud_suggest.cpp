/*
 * Picks seed words for suggestion lookups, drops fetched suggestions that repeat or are already
 * present, deals new words over the four size tiers and appends them to the main list or a tier's
 * text. Seeds come from the theme when one is typed, else from words already entered, shuffled
 * with the caller's generator. Every function here only turns strings and lists into new ones; the
 * two seed pickers are the only ones that advance `rng`.
 */
#include "generators/word_cloud_suggest.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

QStringList shuffledFirst(QStringList words, int n, std::mt19937& rng)
{
    // `words` is a by-value copy, so the shuffle leaves the caller's list alone; `mid` returns
    // everything when there are fewer than `n`.
    std::shuffle(words.begin(), words.end(), rng);
    return words.mid(0, n);
}

} // namespace

QStringList wcTierWords(const QString& tier)
{
    // Splits on runs of whitespace or commas and drops empty parts, so "a, b  c" gives a, b and c.
    static const QRegularExpression separators(QStringLiteral(R"([\s,]+)"));
    return tier.split(separators, Qt::SkipEmptyParts);
}

QStringList wcListWords(const QString& mainList)
{
    QStringList out;
    for (const WcWord& w : _wcParseWords(mainList, {}, {}).words)
        out << w.text;
    return out;
}

QStringList _wcListSeeds(const QString& theme, const QString& mainList, std::mt19937& rng)
{
    if (!theme.trimmed().isEmpty())
        return {theme.trimmed()};
    QStringList words;
    for (const QString& w : wcListWords(mainList))
        words << w.toLower();
    return shuffledFirst(words, 3, rng);
}

QStringList _wcTierSeeds(const QString& theme, int target, const std::array<QString, kWcTierCount>& tiers,
                         const QString& mainList, std::mt19937& rng)
{
    if (!theme.trimmed().isEmpty())
        return {theme.trimmed()};
    QStringList words;
    if (target >= 0 && target < kWcTierCount) {
        words = wcTierWords(tiers[size_t(target)]);
    } else {
        for (const QString& t : tiers)
            words << wcTierWords(t);
    }
    if (words.isEmpty())
        words = wcListWords(mainList).mid(0, 3);
    return shuffledFirst(words, 3, rng);
}

QStringList _wcNewSuggestions(const QStringList& fetched, const QStringList& present, int limit)
{
    QStringList seen;
    for (const QString& p : present)
        seen << p.toLower();
    QStringList out;
    for (const QString& word : fetched) {
        if (out.size() >= limit)
            break;
        // `seen` holds the present words and the words already accepted, all lower-cased, so
        // "Rose" after "rose" is skipped. A `limit` of 0 gives an empty list.
        if (seen.contains(word.toLower()))
            continue;
        seen << word.toLower();
        out << word;
    }
    return out;
}

QString _wcNothingLeftMessage(const QStringList& fetched)
{
    return QString::fromUtf8(fetched.isEmpty() ? kWcNoSuggestions : kWcAllAdded);
}

std::array<QStringList, kWcTierCount> _wcDistributeAcrossTiers(const QStringList& words)
{
    const qsizetype total = words.size();
    std::array<qsizetype, kWcTierCount> counts{};
    const double shares[kWcTierCount] = {0.05, 0.15, 0.30, 0.50};
    qsizetype dealt = 0;
    for (int i = 0; i < kWcTierCount; ++i) {
        counts[size_t(i)] = qsizetype(std::floor(double(total) * shares[i]));
        dealt += counts[size_t(i)];
    }
    counts[3] += total - dealt;
    // With 10 words the floors are 0, 1, 3 and 5 (9 dealt), so Small takes the leftover 1 to make
    // 6; Huge is then 0, so one word moves from Small, giving 1, 1, 3, 5. With 3 words all of them
    // go to Small.
    if (total >= 4 && counts[0] == 0) {
        ++counts[0];
        --counts[3];
    }
    std::array<QStringList, kWcTierCount> out;
    qsizetype next = 0;
    // Words are dealt in input order: Huge takes the first ones, Small the last.
    for (int i = 0; i < kWcTierCount; ++i) {
        out[size_t(i)] = words.mid(next, counts[size_t(i)]);
        next += counts[size_t(i)];
    }
    return out;
}

QString wcAppendToList(const QString& mainList, const QStringList& words)
{
    QString out = mainList;
    for (const QString& w : words) {
        // A newline goes in only when it is needed, so an existing trailing newline is not doubled
        // and an empty list gets no blank first line.
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += '\n';
        out += w;
    }
    return out;
}

QString wcAppendToTier(const QString& tier, const QStringList& words)
{
    QString out = tier;
    for (const QString& w : words) {
        // A tier holding only whitespace gets the first word with no extra space, right after that
        // whitespace.
        if (!out.trimmed().isEmpty() && !out.endsWith(' '))
            out += ' ';
        out += w;
    }
    return out;
}

} // namespace tc
