/*
 * Declares every tool-options control as constexpr tables, one group per options-bar row. Values
 * live in `state.toolOptions` as a pair: the slider value and the number box value. Reads fall
 * back to the spec's default and are clamped to the slider range. A few pencil ids are bound to
 * settings kept elsewhere in the state and never use `toolOptions`. `setOptionValue` writes both
 * halves of the pair. `setOptionBox` lets a SliderBox's box go up to `boxMax` while its slider
 * stays within `max`. The size helpers pick the current tool's size control and step it.
 */
#include "tools/tool_options.h"

#include "core/editor_hooks.h"
#include "core/editor_state.h"
#include "tools/brush_engine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tc {
namespace {

using K = OptionKind;

// A Choice stores an index, so its max is the last index: `kCropRatios` has six entries, which
// gives `opt-crop-ratio` the range 0..5.
constexpr std::array<std::string_view, 2> kGradientTypes{"Linear", "Radial"};
constexpr std::array<std::string_view, 6> kCropRatios{"Free", "1:1", "4:3", "16:9", "3:2", "9:16"};
constexpr std::array<std::string_view, 3> kShapes{"Rectangle", "Ellipse", "Line"};
constexpr std::array<std::string_view, 2> kAddSubtract{"Add", "Subtract"};
constexpr std::array<std::string_view, 3> kSelectModes{"New", "Add", "Subtract"};
constexpr std::array<std::string_view, 3> kLiquifyModes{"Push", "Bloat", "Pinch"};
constexpr std::array<std::string_view, 2> kPatchModes{"Normal", "Content-Aware"};

// The labels are copied from `kSymmetries` in the same order. That makes a mirror choice index
// also an index into `kSymmetries`, which the bound getter and setter rely on.
constexpr auto kMirrorChoices = [] {
    std::array<std::string_view, kSymmetries.size()> labels{};
    for (size_t i = 0; i < kSymmetries.size(); ++i)
        labels[i] = kSymmetries[i].label;
    return labels;
}();
// Fields in order: id, label, kind, min, max, default, boxMax, choices, tooltip, command,
// onlyForTool. Here the size slider stops at 500 while its box accepts up to 1000.
constexpr OptionSpec kBrush[] = {
    {"opt-brush-size", "Size", K::SliderBox, 1, 500, 12, 1000},
    {"opt-brush-opacity", "Opacity", K::SliderBox, 1, 100, 100, 100},
    {"opt-brush-hardness", "Hardness", K::SliderBox, 0, 100, 80, 100},
    {"brush-preset-2H", "2H", K::Button, 0, 0, 0, 0, {}, "Hard 2px", "brushPreset:2H"},
    {"brush-preset-5", "5", K::Button, 0, 0, 0, 0, {}, "Fine 5px", "brushPreset:5"},
    {"brush-preset-12", "12", K::Button, 0, 0, 0, 0, {}, "Medium 12px", "brushPreset:12"},
    {"brush-preset-30S", "30S", K::Button, 0, 0, 0, 0, {}, "Soft 30px", "brushPreset:30S"},
    {"brush-preset-60A", "60A", K::Button, 0, 0, 0, 0, {}, "Airbrush 60px", "brushPreset:60A"},
    {"brush-preset-100S", "100S", K::Button, 0, 0, 0, 0, {}, "Soft 100px", "brushPreset:100S"},
    // The pencil's own switches.
    {"opt-pencil-perfect", "Pixel-perfect", K::Check, 0, 1, 0, 0, {}, "Remove L-shaped corners from diagonal lines", {}, "pencil"},
    {"opt-pencil-grid", "Grid", K::Check, 0, 1, 0, 0, {}, "Show the pixel grid at 400 % zoom and above", {}, "pencil"},
    {"opt-pencil-mirror", "Mirror", K::Choice, 0, kSymmetries.size() - 1.0, 0, 0, kMirrorChoices,
     "Mirror painting across the document's centre lines", {}, "pencil"},
};

// Like the brush size, this box goes past the slider (1000 against 500).
constexpr OptionSpec kClone[] = {
    {"opt-clone-size", "Size", K::SliderBox, 1, 500, 20, 1000},
    {"opt-clone-hint", "Alt+Click to set source", K::Hint},
};
constexpr OptionSpec kGradient[] = {
    {"opt-gradient-type", "Type", K::Choice, 0, 1, 0, 0, kGradientTypes},
    {"opt-gradient-opacity", "Opacity", K::Slider, 1, 100, 100},
};
constexpr OptionSpec kCrop[] = {
    {"opt-crop-ratio", "Ratio", K::Choice, 0, 5, 0, 0, kCropRatios},
};
constexpr OptionSpec kShape[] = {
    {"opt-shape-kind", "Shape", K::Choice, 0, 2, 0, 0, kShapes},
    {"opt-shape-fill", "Fill", K::Check, 0, 1, 1},
    {"opt-shape-stroke", "Stroke", K::Box, 0, 50, 0},
};
constexpr OptionSpec kPen[] = {
    {"opt-pen-hint", "Click to add points \u00b7 Drag for curves \u00b7 Click first point to close \u00b7 Shift+click for corner", K::Hint},
    {"opt-pen-stroke", "Stroke", K::Box, 0, 50, 2},
    {"opt-pen-fill", "Fill", K::Check, 0, 1, 0, 0, {}, "Fill the path before stroking it"},
    {"opt-pen-to-selection", "\u2192 Selection", K::Button, 0, 0, 0, 0, {}, "Convert path to selection", "penToSelection"},
    {"opt-pen-stroke-path", "Stroke Path", K::Button, 0, 0, 0, 0, {}, "Stroke the path with the foreground color", "strokePenPath"},
    {"opt-pen-fill-path", "Fill Path", K::Button, 0, 0, 0, 0, {}, "Fill the path with the foreground color", "fillPenPath"},
    {"opt-pen-clear", "Clear", K::Button, 0, 0, 0, 0, {}, "Clear the path", "clearPenPath"},
};
// `opt-qs-edge` is a plain Slider, so its box is bounded by max (50); it has no boxMax of its own.
constexpr OptionSpec kQuickSelect[] = {
    {"opt-qs-size", "Size", K::SliderBox, 5, 100, 20, 200},
    {"opt-qs-edge", "Edge", K::Slider, 1, 50, 10, 0, {}, "Edge detection sensitivity"},
    {"opt-qs-mode", "Mode", K::Choice, 0, 1, 0, 0, kAddSubtract},
    {"opt-qs-refine", "Refine Edge", K::Button, 0, 0, 0, 0, {}, "Refine the selection's edge", "refineSelectionEdge"},
};
constexpr OptionSpec kPatch[] = {
    {"opt-patch-hint", "Select an area, then drag it over the region you want to clone from", K::Hint},
    {"opt-patch-blend", "Blend", K::Slider, 0, 100, 80},
    {"opt-patch-mode", "Mode", K::Choice, 0, 1, 0, 0, kPatchModes,
     "Content-Aware keeps the dragged area's texture and matches its colour to the patch's surroundings"},
};
// The select tools share this group; the Tolerance control appears only while `magic-wand` is
// current.
constexpr OptionSpec kSelect[] = {
    {"opt-select-mode", "Mode", K::Choice, 0, 2, 0, 0, kSelectModes},
    {"opt-select-feather", "Feather", K::Box, 0, 100, 0},
    {"opt-wand-tolerance", "Tolerance", K::SliderBox, 0, 255, 32, 255, {}, {}, {}, "magic-wand"},
};
// Here boxMax equals max, so the box cannot go beyond the slider.
constexpr OptionSpec kDodge[] = {
    {"opt-dodge-size", "Size", K::SliderBox, 1, 500, 30, 500},
    {"opt-dodge-strength", "Strength", K::Slider, 1, 100, 20},
};
constexpr OptionSpec kTransform[] = {
    {"opt-transform-hint", "Free Transform \u2014 drag handles to scale, outside to rotate. Enter=apply, Esc=cancel", K::Hint},
};
constexpr OptionSpec kStraighten[] = {
    {"opt-straighten-hint", "Draw a line along something that should be horizontal or vertical. The image will auto-rotate.", K::Hint},
};
constexpr OptionSpec kLiquify[] = {
    {"opt-liq-mode", "Mode", K::Choice, 0, 2, 0, 0, kLiquifyModes},
    {"opt-liq-size", "Size", K::SliderBox, 10, 500, 50, 500},
    {"opt-liq-strength", "Strength", K::Slider, 1, 100, 50},
    {"opt-liq-apply", "\u2713 Apply", K::Button, 0, 0, 0, 0, {}, "Keep the warp", "applyLiquify"},
    {"opt-liq-cancel", "\u2715 Cancel", K::Button, 0, 0, 0, 0, {}, "Undo the warp since the tool was chosen", "cancelLiquify"},
};

// `findOptionGroup` looks groups up by these ids; an id not listed here gives null.
constexpr OptionGroupSpec kGroups[] = {
    {"opt-brush", kBrush},       {"opt-clone", kClone},         {"opt-gradient", kGradient},
    {"opt-crop", kCrop},         {"opt-shape", kShape},         {"opt-pen", kPen},
    {"opt-quick-select", kQuickSelect}, {"opt-patch", kPatch},  {"opt-select", kSelect},
    {"opt-dodge", kDodge},       {"opt-transform", kTransform}, {"opt-straighten", kStraighten},
    {"opt-liquify", kLiquify},
};

// Controls that show an editor setting kept in the state itself, so the setting has one home.
struct BoundOption {
    std::string_view id;
    // The getter reports the setting as an option value: 0 or 1 for checks, the `kSymmetries`
    // index for mirror. The setter receives an already rounded value.
    double (*get)(const EditorState&);
    void (*set)(EditorState&, double);
};
// All three ids also have specs in `kBrush`, so `setOptionValue` clamps to the spec range before
// calling the setter.
constexpr BoundOption kBoundOptions[] = {
    {"opt-pencil-perfect", [](const EditorState& s) { return s._pixelPerfect ? 1.0 : 0.0; },
     [](EditorState& s, double v) { setPixelPerfect(s, v != 0); }},
    {"opt-pencil-grid", [](const EditorState& s) { return s._pencilGridEnabled ? 1.0 : 0.0; },
     [](EditorState& s, double v) { setPencilGrid(s, v != 0); }},
    {"opt-pencil-mirror",
     [](const EditorState& s) {
         // A symmetry that matches no entry reads as index 0, the first choice.
         for (size_t i = 0; i < kSymmetries.size(); ++i)
             if (kSymmetries[i].value == symmetryOf(s))
                 return double(i);
         return 0.0;
     },
     [](EditorState& s, double v) { setSymmetry(s, kSymmetries[size_t(v)].value); }},
};

// A linear search; null means the id is stored in `toolOptions` like any other.
const BoundOption* boundOption(std::string_view id)
{
    for (const BoundOption& b : kBoundOptions)
        if (b.id == id)
            return &b;
    return nullptr;
}

// Only a SliderBox has a box bound separate from the slider; for every other kind the box stops at
// max.
double boxUpper(const OptionSpec& s)
{
    return s.kind == K::SliderBox ? s.boxMax : s.max;
}

} // namespace

std::span<const OptionGroupSpec> optionGroups()
{
    return kGroups;
}

const OptionGroupSpec* findOptionGroup(std::string_view id)
{
    for (const auto& g : kGroups)
        if (g.id == id)
            return &g;
    return nullptr;
}

// Every group is searched, and the first control with the id wins.
const OptionSpec* findOption(std::string_view id)
{
    for (const auto& g : kGroups)
        for (const auto& c : g.controls)
            if (c.id == id)
                return &c;
    return nullptr;
}

double optionValue(const EditorState& state, std::string_view id)
{
    // Bound settings answer from their own home in the state, not from `toolOptions`.
    if (const BoundOption* b = boundOption(id))
        return b->get(state);
    const OptionSpec* option = findOption(id);
    const auto it = state.toolOptions.find(id);
    // An id without a spec returns its stored slider value unclamped, or 0 if it was never set.
    if (!option)
        return it == state.toolOptions.end() ? 0.0 : it->second.slider;
    // For example, an `opt-brush-size` that was never set reads 12. A stored 40 reads 40.
    const double v = it == state.toolOptions.end() ? option->def : it->second.slider;
    return std::clamp(v, option->min, option->max);
}

// This returns the stored box value unclamped, or the default when nothing is stored. For bound
// ids the box shows the same value as the slider.
double optionBoxValue(const EditorState& state, std::string_view id)
{
    if (const BoundOption* b = boundOption(id))
        return b->get(state);
    const auto it = state.toolOptions.find(id);
    if (it != state.toolOptions.end())
        return it->second.box;
    const OptionSpec* option = findOption(id);
    return option ? option->def : 0.0;
}

// Clamping happens before rounding, so a mirror value stays a valid `kSymmetries` index and a
// check becomes 0 or 1: 0.6 becomes 1.
void setOptionValue(EditorState& state, std::string_view id, double value)
{
    const OptionSpec* option = findOption(id);
    if (option)
        value = std::clamp(value, option->min, option->max);
    if (const BoundOption* b = boundOption(id)) {
        b->set(state, std::round(value));
        return;
    }
    // Both halves are set to the same value, so moving the slider replaces a larger typed box
    // value. A box of 800 followed by a slider of 40 stores {40, 40}.
    state.toolOptions[std::string(id)] = {value, value};
    notify(state, DocumentChange::Kind::ToolOptions);
}

// Example for `opt-brush-size`: typing 800 stores box 800 and slider 500. Typing 2000 stores box
// 1000 and slider 500. Typing 0 stores 1 in both.
void setOptionBox(EditorState& state, std::string_view id, double value)
{
    const OptionSpec* option = findOption(id);
    double slider = value;
    if (option) {
        value = std::clamp(value, option->min, boxUpper(*option));
        slider = std::clamp(value, option->min, option->max);
    }
    // Bound options have no box of their own, so only the slider-range value is passed on.
    if (boundOption(id)) {
        setOptionValue(state, id, slider);
        return;
    }
    state.toolOptions[std::string(id)] = {slider, value};
    notify(state, DocumentChange::Kind::ToolOptions);
}

int getBrushSize(const EditorState& state)
{
    // The value is truncated, so 12.9 gives 12.
    return int(optionValue(state, "opt-brush-size"));
}

double getBrushOpacity(const EditorState& state)
{
    // The 1..100 range becomes a fraction from 0.01 to 1. Hardness, just below, goes from 0 to 1.
    return optionValue(state, "opt-brush-opacity") / 100.0;
}

double getBrushHardness(const EditorState& state)
{
    return optionValue(state, "opt-brush-hardness") / 100.0;
}

void setBrushPreset(EditorState& state, int size, int opacity, int hardness)
{
    // Each value is clamped on its own and sends its own change notification.
    setOptionValue(state, "opt-brush-size", size);
    setOptionValue(state, "opt-brush-opacity", opacity);
    setOptionValue(state, "opt-brush-hardness", hardness);
}

std::string_view toolSizeControl(const std::string& tool)
{
    // Brush, eraser and pencil share one size control, so changing the size in one changes it for
    // all three.
    if (tool == "brush" || tool == "eraser" || tool == "pencil")
        return "opt-brush-size";
    if (tool == "clone-stamp" || tool == "heal")
        return "opt-clone-size";
    if (tool == "dodge" || tool == "burn" || tool == "smudge" || tool == "blur-brush")
        return "opt-dodge-size";
    return {};
}

void changeToolSize(EditorState& state, int direction, double step)
{
    const std::string_view id = toolSizeControl(state.tool);
    if (id.empty())
        return;
    // The step starts from the slider value, not the box. A typed box value of 800 (slider 500)
    // stepped up by 0.15 becomes 575.
    const double v = optionValue(state, id);
    // For example, v=12 with step 0.15 gives round(1.8)=2, so 14. With v=3 and step 0.1,
    // round(0.3)=0 is raised to 1.
    const double delta = std::max(1.0, std::round(v * step));
    const double next = std::clamp(v + (direction > 0 ? delta : -delta), 1.0, 1000.0);
    // `setOptionBox` clamps further to the control's own bounds: for `opt-dodge-size` the box
    // stops at 500 rather than 1000.
    setOptionBox(state, id, next);
}

} // namespace tc
