#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tc {

struct EditorState;

// The controls of the tool options bar, declared as data: the interface builds each group's
// row from this table and tools read the values through optionValue().
enum class OptionKind {
    SliderBox, // a slider with a number box beside it, moving in step
    Slider,
    Box,    // a number box alone
    Choice, // one of `choices`, stored as its index
    Check,  // a check box, stored as 0 or 1
    Button, // runs the command `command`
    Hint,   // a line of text
};

struct OptionSpec {
    std::string_view id; // the control's object name
    std::string_view label;
    OptionKind kind;
    double min = 0, max = 0, def = 0;
    double boxMax = 0; // SliderBox: the box's upper bound (the slider stops at max)
    std::span<const std::string_view> choices = {};
    std::string_view tooltip = {};
    std::string_view command = {};
    std::string_view onlyForTool = {}; // shown only while this tool is current (empty: always)
};

struct OptionGroupSpec {
    std::string_view id; // "opt-brush" ...
    std::span<const OptionSpec> controls;
};

std::span<const OptionGroupSpec> optionGroups();
const OptionGroupSpec* findOptionGroup(std::string_view id);
const OptionSpec* findOption(std::string_view id);

// The value a tool uses: the slider's, clamped to its range (the default when never set).
double optionValue(const EditorState& state, std::string_view id);
// What the control's number box shows.
double optionBoxValue(const EditorState& state, std::string_view id);
// Moving the slider (or choosing, checking): writes the value and the box.
void setOptionValue(EditorState& state, std::string_view id, double value);
// Typing into the number box: the box keeps what was typed within its own range, the slider
// takes it clamped to the slider's range.
void setOptionBox(EditorState& state, std::string_view id, double value);

int getBrushSize(const EditorState& state);
double getBrushOpacity(const EditorState& state);
double getBrushHardness(const EditorState& state);
void setBrushPreset(EditorState& state, int size, int opacity, int hardness);

// The Size control of the current painting tool ("" when the tool has none).
std::string_view toolSizeControl(const std::string& tool);
// `[` / `]` (step 0.15) and Alt+wheel (step 0.1): the size moves by max(1, round(v x step)),
// clamped to 1..1000, written to the box and (clamped further) to the slider.
void changeToolSize(EditorState& state, int direction, double step);

} // namespace tc
