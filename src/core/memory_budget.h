#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tc {

// Bytes the pixels one operation makes may take: a quarter of the machine's memory, at least
// 512 MiB. An operation that would pass it is refused before anything is allocated, so a runaway
// result (a huge transform, a vast canvas) never takes the machine down.
int64_t memoryBudgetBytes();

// Whether `surfaces` new surfaces of w x h fit both the surface size limit and the budget.
bool fitsPixelBudget(double w, double h, int surfaces = 1);

// The refusal for a result of w x h (nothing when it fits): what to tell the user.
std::optional<QString> pixelBudgetRefusal(double w, double h, int surfaces = 1);

} // namespace tc
