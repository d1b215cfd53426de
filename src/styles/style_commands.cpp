/*
 * Edits layer styles on the active layer and quick effects on every selected layer, each edit
 * writing the layer record and then redrawing through composite. Style records sit behind shared
 * pointers to const records: apply builds a new record, copy shares the pointer into the editor's
 * style clipboard, and paste shares it back. Style edits end in stylesChanged, which refreshes the
 * layers panel, recomposites and pushes history in that order; slider and colour edits only
 * recomposite.
 */
#include "styles/style_commands.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"

#include <algorithm>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

// The shared tail of apply, reset and paste, called only after the layer's styles pointer has been
// replaced.
void stylesChanged(EditorState& state, const QString& label)
{
    notify(state, Kind::LayersPanel); // the "fx" badge
    composite(state);
    pushHistory(state, label);
}

} // namespace

void applyLayerStyles(EditorState& state, const LayerStyles& styles)
{
    Layer* layer = getActiveLayer(state);
    if (!layer)
        return;
    // A fresh record each time, so a pointer already copied into the clipboard keeps the old
    // values.
    layer->styles = std::make_shared<const LayerStyles>(styles);
    stylesChanged(state, "Layer Styles");
    toast(state, "Layer styles applied");
}

void resetLayerStyles(EditorState& state)
{
    Layer* layer = getActiveLayer(state);
    if (!layer)
        return;
    // An empty pointer means no styles: drawStyledLayer and layerStyleReach skip such a layer.
    layer->styles.reset();
    stylesChanged(state, "Reset Styles");
}

void copyLayerStyles(EditorState& state)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer || !layer->styles) {
        toast(state, "No styles to copy");
        return;
    }
    // Records are immutable once made: sharing one is a deep copy in effect.
    state._copiedStyles = layer->styles;
    toast(state, "Layer styles copied");
}

void pasteLayerStyles(EditorState& state)
{
    // Checked before the active layer, so with an empty clipboard the toast shows even when no
    // layer is active.
    if (!state._copiedStyles) {
        toast(state, "No styles in clipboard");
        return;
    }
    Layer* layer = getActiveLayer(state);
    if (!layer)
        return;
    // The layer and the clipboard now share one record; a later apply replaces the pointer rather
    // than writing through it.
    layer->styles = state._copiedStyles;
    stylesChanged(state, "Paste Styles");
    toast(state, "Layer styles pasted");
}

LayerStyles stylesForEditing(const EditorState& state)
{
    const Layer* layer = getActiveLayer(state);
    // A copy, so the dialog can change it freely until applyLayerStyles.
    return layer && layer->styles ? *layer->styles : LayerStyles{};
}

void _applyFxSlider(EditorState& state, std::string_view key, double value)
{
    // A linear search of the table by key; an unknown key does nothing, not even a redraw.
    const auto it = std::find_if(kFxSliders.begin(), kFxSliders.end(), [&](const FxSlider& s) { return s.key == key; });
    if (it == kFxSliders.end())
        return;
    // Out-of-range input is pinned, e.g. scale 400 becomes 300 and rotate -200 becomes -180.
    value = std::clamp(value, it->min, it->max);
    for (int i : selectedLayerIndices(state))
        state.layers[size_t(i)].fx.*(it->field) = value;
    composite(state);
}

void _applyFxColor(EditorState& state, bool shadow, const QString& colour)
{
    for (int i : selectedLayerIndices(state))
        (shadow ? state.layers[size_t(i)].fx.shadowColor : state.layers[size_t(i)].fx.outlineColor) = colour;
    composite(state);
}

void resetFx(EditorState& state)
{
    const auto targets = selectedLayerIndices(state);
    // With nothing selected there is no panel refresh, no redraw and no history entry.
    if (targets.empty())
        return;
    for (int i : targets)
        state.layers[size_t(i)].fx = LayerFx{};
    notify(state, Kind::QuickFxPanel);
    composite(state);
    pushHistory(state, "Reset Effects");
}

} // namespace tc
