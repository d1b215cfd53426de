/*
 * Holds the single list of tools in toolbar order. Each row pairs a tool id with its tooltip,
 * shortcut letter, options group, cursor, toolbar section, toolbar visibility and factory. Lookups
 * by id and by key scan the list linearly. The factories are declared here and defined outside
 * this file; zoom and hand, for example, are in view_tools.cpp. `ToolController::tool` finds a row
 * through `findTool` and calls its `make` to build the tool.
 */
#include "tools/tool.h"

#include <array>
#include <cctype>

namespace tc {

// Each factory returns a new tool owned by the caller. The controller calls each one at most once
// per name and keeps the result.
std::unique_ptr<Tool> makeMoveTool();
// Transform's row comes last, with no key and no toolbar place.
std::unique_ptr<Tool> makeTransformTool();
std::unique_ptr<Tool> makeRectSelectTool();
// Elliptical select has key 0, so only the toolbar and id lookups reach it.
std::unique_ptr<Tool> makeEllipseSelectTool();
std::unique_ptr<Tool> makeLassoTool();
std::unique_ptr<Tool> makePolygonLassoTool();
std::unique_ptr<Tool> makeZoomTool();
std::unique_ptr<Tool> makeHandTool();
std::unique_ptr<Tool> makeBrushTool();
std::unique_ptr<Tool> makeEraserTool();
// Pencil shares `opt-brush` with brush and eraser but has a crosshair cursor. Its extra controls
// in that group carry `onlyForTool` "pencil".
std::unique_ptr<Tool> makePencilTool();
std::unique_ptr<Tool> makeMagicWandTool();
std::unique_ptr<Tool> makeQuickSelectTool();
std::unique_ptr<Tool> makeCloneStampTool();
std::unique_ptr<Tool> makeHealTool();
std::unique_ptr<Tool> makePatchTool();
std::unique_ptr<Tool> makeDodgeTool();
std::unique_ptr<Tool> makeBurnTool();
std::unique_ptr<Tool> makeSmudgeTool();
std::unique_ptr<Tool> makeBlurBrushTool();
std::unique_ptr<Tool> makeLiquifyTool();
std::unique_ptr<Tool> makeGradientTool();
std::unique_ptr<Tool> makeShapeTool();
std::unique_ptr<Tool> makePenTool();
// Fill bucket and eyedropper have an empty options group, as do zoom and hand.
std::unique_ptr<Tool> makeFillBucketTool();
std::unique_ptr<Tool> makeEyedropperTool();
// Crop, pen crop and straighten have section 1 and `inToolbar` false. Crop is still reachable
// through its key, C.
std::unique_ptr<Tool> makeCropTool();
std::unique_ptr<Tool> makePenCropTool();
std::unique_ptr<Tool> makeStraightenTool();
// Text's row comes after eyedropper even though its section is 5, so row order and section numbers
// do not run together.
std::unique_ptr<Tool> makeTextTool();

namespace {

using C = ToolCursor;

// Toolbar order; sections are separated by a gap.
constexpr std::array kTools{
    ToolInfo{"move", "Move (V)", 'V', "opt-move", C::Move, 0, true, makeMoveTool},
    ToolInfo{"select-rect", "Rectangular Select (M)", 'M', "opt-select", C::Crosshair, 0, true, makeRectSelectTool},
    ToolInfo{"select-ellipse", "Elliptical Select", 0, "opt-select", C::Crosshair, 0, true, makeEllipseSelectTool},
    ToolInfo{"lasso", "Lasso (L)", 'L', "opt-select", C::Crosshair, 0, true, makeLassoTool},
    ToolInfo{"lasso-poly", "Polygonal Lasso", 0, "opt-select", C::Crosshair, 0, true, makePolygonLassoTool},
    ToolInfo{"magic-wand", "Magic Wand (W)", 'W', "opt-select", C::Crosshair, 0, true, makeMagicWandTool},
    ToolInfo{"quick-select", "Quick Selection (Q)", 'Q', "opt-quick-select", C::Crosshair, 0, true, makeQuickSelectTool},
    // FIXME: not in the toolbar until they have icons and their options (crop-dims, the pen
    // crop's count, hint and buttons) are shown.
    ToolInfo{"crop", "Crop (C)", 'C', "opt-crop", C::Crosshair, 1, false, makeCropTool},
    ToolInfo{"pen-crop", "Pen Crop \u2014 click points around the area to keep", 0, "", C::Crosshair, 1, false, makePenCropTool},
    ToolInfo{"straighten", "Straighten", 0, "opt-straighten", C::Crosshair, 1, false, makeStraightenTool},
    ToolInfo{"brush", "Brush (B)", 'B', "opt-brush", C::Brush, 3, true, makeBrushTool},
    ToolInfo{"eraser", "Eraser (E)", 'E', "opt-brush", C::Brush, 3, true, makeEraserTool},
    ToolInfo{"pencil", "Pencil (P)", 'P', "opt-brush", C::Crosshair, 3, true, makePencilTool},
    ToolInfo{"clone-stamp", "Clone Stamp (S)", 'S', "opt-clone", C::Brush, 3, true, makeCloneStampTool},
    ToolInfo{"heal", "Healing Brush (J)", 'J', "opt-clone", C::Brush, 3, true, makeHealTool},
    ToolInfo{"patch", "Patch Tool \u2014 drag selection to clone area", 0, "opt-patch", C::Crosshair, 3, true, makePatchTool},
    ToolInfo{"dodge", "Dodge (O)", 'O', "opt-dodge", C::Brush, 4, true, makeDodgeTool},
    ToolInfo{"burn", "Burn", 0, "opt-dodge", C::Brush, 4, true, makeBurnTool},
    ToolInfo{"smudge", "Smudge", 0, "opt-dodge", C::Brush, 4, true, makeSmudgeTool},
    ToolInfo{"blur-brush", "Blur Brush (R)", 'R', "opt-dodge", C::Brush, 4, true, makeBlurBrushTool},
    ToolInfo{"liquify", "Liquify", 0, "opt-liquify", C::Crosshair, 4, true, makeLiquifyTool},
    ToolInfo{"gradient", "Gradient (G)", 'G', "opt-gradient", C::Crosshair, 6, true, makeGradientTool},
    ToolInfo{"shape", "Shape (U)", 'U', "opt-shape", C::Crosshair, 6, true, makeShapeTool},
    ToolInfo{"pen", "Pen Tool \u2014 Bezier paths (N)", 'N', "opt-pen", C::Crosshair, 6, true, makePenTool},
    ToolInfo{"fill-bucket", "Fill Bucket", 0, "", C::Crosshair, 7, true, makeFillBucketTool},
    ToolInfo{"eyedropper", "Eyedropper (I)", 'I', "", C::Crosshair, 7, true, makeEyedropperTool},
    ToolInfo{"text", "Text (T)", 'T', "opt-text", C::TextBeam, 5, true, makeTextTool},
    ToolInfo{"zoom", "Zoom (Z)", 'Z', "", C::ZoomIn, 9, true, makeZoomTool},
    ToolInfo{"hand", "Hand (H)", 'H', "", C::OpenHand, 9, true, makeHandTool},
    // Entered through Free Transform, never from the toolbar.
    ToolInfo{"transform", "Free Transform", 0, "", C::Move, 0, false, makeTransformTool},
};

} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const ToolInfo> toolTable()
{
    return kTools;
}

// Returns the first row with the id, or null for unknown ids; `setTool` and `tool()` take null to
// mean there is no such tool.
const ToolInfo* findTool(std::string_view id)
{
    for (const ToolInfo& t : kTools)
        if (t.id == id)
            return &t;
    return nullptr;
}

// The comparison is case-sensitive, so 'v' finds nothing. Rows with key 0 are skipped, which makes
// a search for 0 return null. No letter appears on two rows.
const ToolInfo* toolForKey(char upperCaseKey)
{
    for (const ToolInfo& t : kTools)
        if (t.key != 0 && t.key == upperCaseKey)
            return &t;
    return nullptr;
}

} // namespace tc
