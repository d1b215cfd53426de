/*
 * Decides whether a result of a given size may be allocated. Each side is checked against
 * kMaxSurfaceSide, and the total at 4 bytes a pixel is checked against a budget computed once from
 * physical memory. fitsPixelBudget is the yes-or-no form of pixelBudgetRefusal.
 */
#include "core/memory_budget.h"

#include "core/surface.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace tc {

int64_t memoryBudgetBytes()
{
    // The budget is computed on the first call only; initialising a function-local static is
    // thread-safe in C++.
    static const int64_t budget = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        // If sysconf reports nothing usable, the quarter is 0 and the 512 MiB floor applies; 16
        // GiB of memory gives a 4 GiB budget.
        const int64_t quarter = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize / 4 : 0;
        return std::max(quarter, int64_t(512) << 20);
    }();
    return budget;
}

bool fitsPixelBudget(double w, double h, int surfaces)
{
    return !pixelBudgetRefusal(w, h, surfaces);
}

std::optional<QString> pixelBudgetRefusal(double w, double h, int surfaces)
{
    const double cw = std::ceil(w), ch = std::ceil(h);
    // The negated form also rejects NaN, and the message shows infinite sides as ∞.
    if (!(cw >= 1 && ch >= 1) || cw > kMaxSurfaceSide || ch > kMaxSurfaceSide)
        return QString("The result would be %1 \u00d7 %2 px; layers are limited to %3 px a side")
            .arg(std::isfinite(cw) ? QString::number(cw, 'f', 0) : QStringLiteral("\u221e"))
            .arg(std::isfinite(ch) ? QString::number(ch, 'f', 0) : QStringLiteral("\u221e"))
            .arg(kMaxSurfaceSide);
    // 10000 x 10000 px with 2 surfaces needs 800,000,000 bytes; a surface count below 1 counts as
    // 1.
    if (cw * ch * 4 * std::max(1, surfaces) > double(memoryBudgetBytes()))
        return QString("The result would be %1 \u00d7 %2 px, more than the memory available for it")
            .arg(cw, 0, 'f', 0)
            .arg(ch, 0, 'f', 0);
    return std::nullopt;
}

} // namespace tc
