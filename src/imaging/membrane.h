#pragma once

#include <cstdint>
#include <vector>

namespace tc {

// Cells of a membrane problem: Fixed cells hold their value, Unknown cells are solved for, Free
// cells take no part (neighbours do not see them).
enum class MembraneCell : uint8_t { Fixed, Unknown, Free };

// The smoothest surface through the Fixed values: solves the Laplace equation over the Unknown
// cells of a w x h grid (values row-major, Unknown entries overwritten). Coarse to fine: each
// level starts from the half-size solution, so large areas converge in a few dozen sweeps.
// An Unknown area that touches no Fixed cell takes 0. Seamless cloning adds the membrane of
// (destination - source) along the border to the source.
void solveMembrane(std::vector<float>& values, const std::vector<MembraneCell>& cells, int w, int h);

} // namespace tc
