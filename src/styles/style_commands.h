#pragma once

#include "core/layer.h"
#include "styles/layer_styles.h"

#include <QString>

#include <array>
#include <string_view>

namespace tc {

struct EditorState;

// ---- layer styles (the active layer) ----

// Replaces the active layer's styles, redraws and records "Layer Styles".
void applyLayerStyles(EditorState& state, const LayerStyles& styles);
// Removes the active layer's styles and records "Reset Styles".
void resetLayerStyles(EditorState& state);
void copyLayerStyles(EditorState& state);
void pasteLayerStyles(EditorState& state);
// What the Layer Styles dialog loads: the active layer's styles, or the editor's defaults.
LayerStyles stylesForEditing(const EditorState& state);

// ---- quick effects (every selected layer) ----

struct FxSlider {
    std::string_view key;
    std::string_view section; // "Transform", "Image Adjust", "Drop Shadow", "Outline"
    std::string_view label;
    double min, max;
    std::string_view unit; // shown after the value
    double LayerFx::*field;
};
inline constexpr std::array<FxSlider, 10> kFxSliders{{
    {"scale", "Transform", "Scale", 5, 300, "%", &LayerFx::scale},
    {"rotate", "Transform", "Rotate", -180, 180, "\u00b0", &LayerFx::rotate},
    {"brightness", "Image Adjust", "Brightness", -100, 100, "", &LayerFx::brightness},
    {"contrast", "Image Adjust", "Contrast", -100, 100, "", &LayerFx::contrast},
    {"saturation", "Image Adjust", "Saturation", -100, 100, "", &LayerFx::saturation},
    {"shadowBlur", "Drop Shadow", "Blur", 0, 40, "px", &LayerFx::shadowBlur},
    {"shadowOpacity", "Drop Shadow", "Opacity", 0, 100, "%", &LayerFx::shadowOpacity},
    {"shadowX", "Drop Shadow", "Offset X", -50, 50, "", &LayerFx::shadowX},
    {"shadowY", "Drop Shadow", "Offset Y", -50, 50, "", &LayerFx::shadowY},
    {"outlineSize", "Outline", "Size", 0, 20, "px", &LayerFx::outlineSize},
}};

// Writes one quick-effect number on every selected layer and redraws; no history (the slider's
// release records "Layer Effect").
void _applyFxSlider(EditorState& state, std::string_view key, double value);
// The colour wells: `shadow` picks shadowColor, else outlineColor.
void _applyFxColor(EditorState& state, bool shadow, const QString& colour);
// Every selected layer's quick effects back to the defaults; records "Reset Effects".
void resetFx(EditorState& state);

} // namespace tc
