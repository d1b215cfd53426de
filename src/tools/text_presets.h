#pragma once

#include "text/text_data.h"

#include <QString>

#include <array>
#include <optional>

namespace tc {

struct EditorState;
class TextTool;

// A one-tap look for text: font, weight, colour, outline, shadow and background highlight.
struct TextPreset {
    const char* name;
    const char* preview;
    const char* font;
    bool bold, italic;
    const char* color;
    double strokeWidth;
    const char* strokeColor;
    double shadowBlur;
    const char* shadowColor;
    // Background highlight: colour (nullptr: none), padding, radius, one box per line.
    const char* bgColor;
    double bgPadding, bgRadius;
    bool bgPerLine;

    std::optional<TextBackground> bgFill() const;
};

// `_textPresets`, in the order the presets sheet shows them.
const std::array<TextPreset, 10>& textPresets();

// The colour a new background fill takes unless one was chosen.
inline constexpr const char* kDefaultBgFillColor = "#ffeb3b";
// {enabled, colour, padding 12, radius 6, per line}.
TextBackground newBackgroundFill(const QString& color);

// Each of these sets the text options and then re-renders the target text layer (the one being
// re-edited, else the active text layer) and records one entry when a layer was re-rendered
// ("Text Preset", "Text Background", "Clear Text Effects"). An open editor with text is
// committed first. Without a target only the options change.
void _applyTextPreset(EditorState& state, TextTool& tool, const TextPreset& preset);
// The background-fill setting on (with its colour) or off.
void setTextBackground(EditorState& state, TextTool& tool, std::optional<TextBackground> fill);
void _clearTextEffects(EditorState& state, TextTool& tool);

} // namespace tc
