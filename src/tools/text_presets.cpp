/*
 * Applies one-tap text looks and background highlights, both to the text tool's options and to the
 * targeted text layer. _applyTextPreset, setTextBackground and _clearTextEffects each set the
 * tool's options or background fill first, then pass a record edit to rerenderTarget.
 * rerenderTarget commits an open editor holding text, applies the edit to a copy of the target
 * layer's record, re-renders, composites and records one history entry. setPrimaryEffects keeps a
 * record's single-effect fields and its outline and shadow lists in step with the options.
 */
#include "tools/text_presets.h"

#include "core/color.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "text/text_engine.h"
#include "tools/text_tool.h"

#include <functional>

namespace tc {
namespace {

// Fields follow TextPreset's order: name, preview, font, bold, italic, colour, stroke width and
// colour, shadow blur and colour, then background colour, padding, radius and per-line flag. Only
// Highlight and Code carry a background.
constexpr std::array<TextPreset, 10> kPresets{{
    {"Meme", "TOP TEXT", "Impact", true, false, "#ffffff", 8, "#000000", 0, "#000000", nullptr, 0, 0, false},
    {"Highlight", "Hello", "Outfit", true, false, "#000000", 0, "#000000", 0, "#000000", "#ffeb3b", 14, 0, true},
    {"Neon", "Glow", "Outfit", true, false, "#00ffff", 0, "#00ffff", 24, "#00ffff", nullptr, 0, 0, false},
    {"Sticker", "POP!", "Arial", true, false, "#ffffff", 10, "#e91e63", 8, "#000000", nullptr, 0, 0, false},
    {"Retro", "Retro", "Impact", true, false, "#ffeb3b", 6, "#d32f2f", 0, "#000000", nullptr, 0, 0, false},
    {"Code", "code()", "JetBrains Mono", false, false, "#a5d6ff", 0, "#000000", 0, "#000000", "#1e1e2e", 12, 8, false},
    {"Script", "lovely", "Brush Script MT", false, true, "#4a148c", 0, "#000000", 4, "#b39ddb", nullptr, 0, 0, false},
    {"Bold Drop", "Bold", "Outfit", true, false, "#ffffff", 0, "#000000", 16, "#000000", nullptr, 0, 0, false},
    {"Subtitle", "subtitle", "Arial", true, false, "#ffffff", 4, "#000000", 0, "#000000", nullptr, 0, 0, false},
    {"Reset", "Reset", "Outfit", false, false, "#000000", 0, "#000000", 0, "#000000", nullptr, 0, 0, false},
}};

// Commits an open editor holding text, then re-renders the target with `change` laid over its
// record and records `label`. Returns whether a layer was re-rendered.
bool rerenderTarget(EditorState& state, TextTool& tool, const std::function<void(TextData&)>& change, const QString& label)
{
    // An editor with empty text is not committed here, so it stays open and textTargetLayer still
    // finds the layer it re-edits.
    if (tool.session() && !tool.session()->text.trimmed().isEmpty())
        tool.commit(state, CommitWait::No);
    // Sent even without a target, so the options bar shows the new options whatever happens next.
    notify(state, DocumentChange::Kind::ToolOptions);
    // After a successful commit the session is closed, so the target is the active text layer the
    // commit just selected.
    const int i = textTargetLayer(state, tool);
    if (i < 0)
        return false;
    Layer& l = state.layers[size_t(i)];
    // The edit works on a copy; the layer changes only through rerenderTextLayer.
    TextData r = *l.textData;
    change(r);
    if (const auto done = rerenderTextLayer(l, r); !done) {
        toast(state, QString::fromStdString(done.error().message));
        return false;
    }
    // The layer being re-edited stays out of the picture until its editor closes.
    l.visible = true;
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    pushHistory(state, label);
    return true;
}

void setPrimaryEffects(TextData& r, const TextToolOptions& o)
{
    // Both the single-effect fields and the lists are rewritten, so a stroke of 0 leaves no
    // outline entry and any further outlines or shadows on the record are dropped. A shadow gets
    // offset 2, 2 and a last field of 100, as a commit builds it.
    r.strokeWidth = o.stroke;
    r.strokeColor = o.strokeColor;
    r.shadowBlur = o.shadow;
    r.shadowColor = o.shadowColor;
    r.outlines = o.stroke > 0 ? std::vector{TextOutline{o.stroke, o.strokeColor}} : std::vector<TextOutline>{};
    r.shadows = o.shadow > 0 ? std::vector{TextShadow{2, 2, o.shadow, o.shadowColor, 100}} : std::vector<TextShadow>{};
}

} // namespace

std::optional<TextBackground> TextPreset::bgFill() const
{
    // A preset without a background colour turns the highlight off; otherwise the highlight is
    // enabled with the preset's padding, radius and per-line flag.
    if (!bgColor)
        return std::nullopt;
    return TextBackground{true, bgColor, bgPadding, bgRadius, bgPerLine};
}

const std::array<TextPreset, 10>& textPresets()
{
    return kPresets;
}

TextBackground newBackgroundFill(const QString& color)
{
    return TextBackground{true, color, 12, 6, true};
}

void _applyTextPreset(EditorState& state, TextTool& tool, const TextPreset& preset)
{
    // The current options are the starting point, so size, alignment, warp and the rest carry over
    // and only the look fields are replaced.
    TextToolOptions o = tool.options();
    o.font = preset.font;
    o.bold = preset.bold;
    o.italic = preset.italic;
    o.color = preset.color;
    o.stroke = preset.strokeWidth;
    o.strokeColor = preset.strokeColor;
    o.shadow = preset.shadowBlur;
    o.shadowColor = preset.shadowColor;
    tool.setOptions(state, o);
    // The preset colour becomes the foreground, and the flag keeps the next new text from sampling
    // a contrast colour instead.
    setFgColor(state, o.color);
    state._userPickedTextColor = true;
    tool.setBgFill(preset.bgFill());
    // The record gets the same background the tool now keeps for its next commit.
    const auto bg = tool.bgFill();
    rerenderTarget(state, tool, [&](TextData& r) {
        r.font = o.font;
        r.bold = o.bold;
        r.italic = o.italic;
        r.color = o.color;
        // A solid fill replaces any gradient here, unlike a commit, which keeps a non-solid fill.
        r.fill = TextFill{TextFillType::Solid, o.color};
        setPrimaryEffects(r, o);
        r.bgFill = bg;
    }, "Text Preset");
    // The toast shows even when no layer was re-rendered.
    toast(state, "Applied: " + QString::fromUtf8(preset.name));
}

void setTextBackground(EditorState& state, TextTool& tool, std::optional<TextBackground> fill)
{
    // The choice is kept on the tool too, so a later commit of the open editor carries a chosen
    // fill.
    tool.setBgFill(fill);
    rerenderTarget(state, tool, [&](TextData& r) { r.bgFill = fill; }, "Text Background");
}

void _clearTextEffects(EditorState& state, TextTool& tool)
{
    TextToolOptions o = tool.options();
    // Line height, spacing, stroke, shadow and decorations return to their defaults, while font,
    // size, colour, alignment and warp stay.
    o.lineHeight = 130;
    o.spacing = 0;
    o.stroke = 0;
    o.strokeColor = "#000000";
    o.shadow = 0;
    o.shadowColor = "#000000";
    o.underline = o.strikethrough = false;
    tool.setOptions(state, o);
    tool.setBgFill(std::nullopt);
    rerenderTarget(state, tool, [&](TextData& r) {
        r.lineHeight = 130;
        r.letterSpacing = 0;
        r.underline = r.strikethrough = false;
        setPrimaryEffects(r, o);
        // Glow returns to its defaults, while bevel, extrusion and inner shadow stay on the record
        // as they were.
        r.glow = TextGlow{};
        r.bgFill.reset();
    }, "Clear Text Effects");
    toast(state, "Effects cleared");
}

} // namespace tc
