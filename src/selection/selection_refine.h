#pragma once

#include "core/selection_record.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>

namespace tc {

struct EditorState;

// Coverage morphology over a square window of 2r + 1 pixels (so a rectangle grows or shrinks by
// exactly r on each side). The window stops at the image's edge: growing takes nothing from
// beyond it and shrinking does not treat it as unselected.
void dilateCoverage(QImage& mask, int radius);
void erodeCoverage(QImage& mask, int radius);
// Rounds corners and removes specks and notches smaller than about `radius`: a blur of the
// coverage cut at half, which leaves a hard edge.
void smoothCoverage(QImage& mask, int radius);

// Select menu: "Selection grown" (5 pixels out on each side) and "Selection shrunk" (5 in,
// never below 1 x 1); "No selection" without one. The rectangle x, y, w, h follows the plain
// formulas; the coverage is dilated or eroded to match.
void growSelection(EditorState& state);
void shrinkSelection(EditorState& state);
// Smooths the coverage ("Selection smoothed"); a selection that smoothing leaves as it was gets
// "Selection already smooth" instead. "No selection" without one.
void smoothSelection(EditorState& state);

// The Refine Edge command: false after "Make a selection first"; true when the interface should
// open the "Refine Selection Edge" dialog.
bool refineSelectionEdge(EditorState& state);

enum class RefineOutput { Selection, LayerMask, NewLayer };
struct RefineEdgeSettings {
    int smooth = 2;  // 0..20
    int feather = 1; // 0..50 px
    int shift = 0;   // Contract/Expand, -20..20 px
    RefineOutput output = RefineOutput::Selection;
    int edge = 0; // Edge Detection, 0..20 px: colour-aware refinement of the edge band
};
// The dialog's Apply: refines the edge band by colour, smooths, contracts or expands, feathers, then sends the result to the
// output: the selection itself, a mask on the active layer ("Refine Edge" in history), or a new
// layer holding the selected pixels of the active layer ("New Layer"). "Selection refined".
void applyRefineEdge(EditorState& state, const RefineEdgeSettings& settings);

} // namespace tc
