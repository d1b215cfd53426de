/*
 * Solves for the Unknown cells of a grid by repeated neighbour averaging, coarse to fine.
 * solveMembrane halves the grid until its longer side is at most 8, solves that smallest level
 * from zeros with many sweeps, and each finer level then copies its coarse parent's value into its
 * own Unknown cells and refines them with sweep. No level ever writes Fixed or Free cells.
 */
#include "imaging/membrane.h"

#include <algorithm>

namespace tc {
namespace {

// Sweeps per finer level. The smallest level gets four times as many because it starts from zeros,
// not from a coarser solution.
constexpr int kSweeps = 40;
// Each update overshoots the neighbour mean: the step is 1.7 times the distance to it. A factor of
// 1 would be plain averaging.
constexpr float kOverRelax = 1.7f;

// Updates in place in row order, so a cell already sees what its left and upper neighbours got in
// the same pass.
void sweep(std::vector<float>& v, const std::vector<MembraneCell>& cells, int w, int h, int count)
{
    for (int s = 0; s < count; ++s) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                if (cells[i] != MembraneCell::Unknown)
                    continue;
                float sum = 0;
                int n = 0;
                auto take = [&](size_t j) {
                    // Free cells count as absent. Fixed and Unknown neighbours both count, so
                    // Fixed values spread through an Unknown area from its edges inwards.
                    if (cells[j] != MembraneCell::Free) {
                        sum += v[j];
                        ++n;
                    }
                };
                if (x > 0)
                    take(i - 1);
                if (x + 1 < w)
                    take(i + 1);
                if (y > 0)
                    take(i - size_t(w));
                if (y + 1 < h)
                    take(i + size_t(w));
                // A cell whose neighbours are all Free or off the grid keeps its value.
                if (n > 0)
                    v[i] += kOverRelax * (sum / float(n) - v[i]);
            }
        }
    }
}

} // namespace

void solveMembrane(std::vector<float>& values, const std::vector<MembraneCell>& cells, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const size_t n = size_t(w) * size_t(h);
    // Example: a 20×12 grid becomes 10×6, then 5×3, and the 5×3 grid is solved here.
    if (std::max(w, h) <= 8) {
        for (size_t i = 0; i < n; ++i)
            if (cells[i] == MembraneCell::Unknown)
                values[i] = 0;
        sweep(values, cells, w, h, 4 * kSweeps);
        return;
    }
    // Half size: a coarse cell is Fixed (the mean of its Fixed children) when any child is,
    // else Unknown when any child is, else Free.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    // w = 9 gives cw = 5. The last coarse column then has a single column of children, which the
    // min() loop bounds allow for. Cells that no branch below touches stay Free with value 0.
    std::vector<float> coarse(size_t(cw) * size_t(ch), 0.f);
    std::vector<MembraneCell> coarseCells(coarse.size(), MembraneCell::Free);
    for (int cy = 0; cy < ch; ++cy) {
        for (int cx = 0; cx < cw; ++cx) {
            float sum = 0;
            int fixed = 0;
            bool unknown = false;
            for (int y = 2 * cy; y < std::min(h, 2 * cy + 2); ++y) {
                for (int x = 2 * cx; x < std::min(w, 2 * cx + 2); ++x) {
                    const size_t i = size_t(y) * size_t(w) + size_t(x);
                    if (cells[i] == MembraneCell::Fixed) {
                        sum += values[i];
                        ++fixed;
                    } else if (cells[i] == MembraneCell::Unknown) {
                        unknown = true;
                    }
                }
            }
            const size_t c = size_t(cy) * size_t(cw) + size_t(cx);
            if (fixed > 0) {
                coarseCells[c] = MembraneCell::Fixed;
                coarse[c] = sum / float(fixed);
            } else if (unknown) {
                coarseCells[c] = MembraneCell::Unknown;
            }
        }
    }
    // The coarse Unknown cells enter the recursion at 0 from the initialisation above.
    solveMembrane(coarse, coarseCells, cw, ch);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // Each fine Unknown cell starts from the coarse cell that covers it. For example, fine
            // (5, 3) takes coarse (2, 1).
            if (cells[i] == MembraneCell::Unknown)
                values[i] = coarse[size_t(y / 2) * size_t(cw) + size_t(x / 2)];
        }
    // Only a few dozen sweeps are needed here because the start is already close.
    sweep(values, cells, w, h, kSweeps);
}

} // namespace tc
