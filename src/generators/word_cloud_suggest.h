#pragma once

#include "generators/word_cloud.h"

#include <QStringList>

#include <array>
#include <random>

namespace tc {

inline constexpr int kWcListSuggestions = 30;
inline constexpr const char* kWcNoSuggestions = "No suggestions found.";
inline constexpr const char* kWcAllAdded = "All suggestions already added.";
inline constexpr const char* kWcNoSeed = "Add a word somewhere first, or type a theme.";
inline constexpr const char* kWcSpreadHint =
    "Spread = bias toward smaller tiers (5% Huge, 15% Big, 30% Medium, 50% Small).";
// Where tier suggestions go: one tier (0 Huge .. 3 Small) or spread across all four.
inline constexpr int kWcSpread = -1;

// Seeds for suggestions into the main list: the theme word, else up to three words of the list in
// random order, lower-cased, without their weights.
QStringList _wcListSeeds(const QString& theme, const QString& mainList, std::mt19937& rng);
// Seeds for suggestions into tiers: the theme word; else three of the target tier's words (of all
// tiers when spreading), else the first three words of the main list, shuffled. Empty: none.
QStringList _wcTierSeeds(const QString& theme, int target, const std::array<QString, kWcTierCount>& tiers,
                         const QString& mainList, std::mt19937& rng);

// The fetched words without repeats and without words already present (both ignoring case),
// at most `limit` of them.
QStringList _wcNewSuggestions(const QStringList& fetched, const QStringList& present, int limit);
// What the panel says when nothing is left to offer.
QString _wcNothingLeftMessage(const QStringList& fetched);

// The words of a tier list, and the words of the main list (weights removed).
QStringList wcTierWords(const QString& tier);
QStringList wcListWords(const QString& mainList);

// Deals `words` out over the tiers, Huge first: floor(5 %, 15 %, 30 %, 50 %) of them, the
// remainder to Small, and with four or more words at least one Huge.
std::array<QStringList, kWcTierCount> _wcDistributeAcrossTiers(const QStringList& words);

// Appends words: a new line each to the main list, blank-separated to a tier.
QString wcAppendToList(const QString& mainList, const QStringList& words);
QString wcAppendToTier(const QString& tier, const QStringList& words);

} // namespace tc
