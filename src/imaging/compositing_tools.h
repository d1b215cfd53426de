#pragma once

#include "core/color.h"
#include "core/surface.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tc {

struct EditorState;
struct Layer;

// ---- kernels (pixels only) ----

// Feathers a cut-out's edges: pixels at Euclidean distance m <= r from the nearest edge pixel
// (alpha above 0 beside a transparent pixel or the surface's border, eight-neighbourhood) keep
// alpha * (m / r)^0.7. An exact linear-time distance transform, the same as scanning every
// pixel's (2r + 1)^2 neighbourhood.
void featherEdges(Surface& surface, int radius);
// Semi-transparent pixels beside a nearly transparent one take the colour of the first nearly
// opaque pixel in squares of growing half-size 1..d around them, keeping their alpha.
void defringe(Surface& surface, int distance);
// Each pixel's alpha becomes the smaller of its own and the alpha blurred by radius f.
void softenEdges(Surface& surface, double radius);
// Pixels with alpha of at least 10 move towards `target` by `fraction`; with `edgeBoost`
// semi-transparent pixels move up to half as much again.
void moveColoursToward(Surface& surface, Rgb8 target, double fraction, bool edgeBoost);
// The surface over its silhouette in `colour` blurred by `radius`.
Surface withEdgeGlow(const Surface& surface, const QString& colour, double radius);
// The picture flipped vertically into a surface of its width by `height`, faded from 0.6 alpha
// at its top to nothing at its bottom.
Surface reflectionOf(const Surface& surface, int height);

// The gradient directions; "radial-br" only in the hero-shot wizard.
struct GradientDirection {
    std::string_view value, label;
};
inline constexpr std::array<GradientDirection, 6> kGradientDirections{{
    {"to-b", "Top \u2192 Bottom"}, {"to-r", "Left \u2192 Right"}, {"to-br", "Diagonal \u2198"},
    {"to-bl", "Diagonal \u2199"}, {"radial", "Radial (Center)"}, {"radial-br", "Radial (Corner)"},
}};
struct GradientPreset {
    std::string_view name, c1, c2, c3;
};
inline constexpr std::array<GradientPreset, 16> kGradientPresets{{
    {"Deep Space", "#0f0c29", "#302b63", "#24243e"}, {"Ocean", "#1a2980", "#26d0ce", "#1a2980"},
    {"Sunset", "#f12711", "#f5af19", "#f12711"},     {"Midnight", "#0f2027", "#203a43", "#2c5364"},
    {"Plum", "#360033", "#6b0f1a", "#360033"},       {"Charcoal", "#1a1a2e", "#16213e", "#0f3460"},
    {"Forest", "#0b3d0b", "#1b5e20", "#004d40"},     {"Warm Gray", "#3e3e3e", "#5a5a5a", "#2d2d2d"},
    {"Peach Glow", "#ffecd2", "#fcb69f", "#ffecd2"}, {"Arctic", "#e6e9f0", "#eef1f5", "#c3cfe2"},
    {"Neon Purple", "#7b2ff7", "#c471f5", "#5f0f8a"}, {"Slate Blue", "#2c3e50", "#3498db", "#2c3e50"},
    {"Emerald", "#000428", "#004e92", "#000428"},    {"Blush", "#fad0c4", "#ffd1ff", "#fad0c4"},
    {"Dark Steel", "#111111", "#222222", "#1a1a1a"}, {"Lavender Haze", "#667eea", "#764ba2", "#f093fb"},
}};
struct GradientFill {
    QString c1, c2, c3;
    std::string direction = "to-b";
    bool threeStops = true;
};
// Fills the whole surface with the gradient.
void _drawGradient(Surface& surface, const GradientFill& fill);

// ---- operations on the document ----

// The visible layers below layer `index` drawn bottom-up into a document-size picture at their
// positions with their opacity (and blend mode when `withBlend`); the mean colour of every
// fourth pixel where layer `index` lies (transparent counts as black). Nothing when the layer
// lies outside the document.
std::optional<Rgb8> backgroundMean(const EditorState& state, int index, bool withBlend);

void _doFeatherEdges(Layer& layer, int radius);
void _doColorMatch(EditorState& state, int index, double strength);
void _createReflection(EditorState& state, int index, double opacity, double heightFraction);

void autoColorMatch(EditorState& state);
void autoContactShadow(EditorState& state);
void autoReflection(EditorState& state);
void addReflectionWithAmount(EditorState& state, int percent);
// The Feather Layer Edges dialog's Apply.
void _applyFeatherEdges(EditorState& state, int radius);
// "Apply to Background Layer": the bottom layer (or a new "Background") becomes the document's
// size at 0, 0 filled with the gradient.
void _applyGradBg(EditorState& state, const GradientFill& fill);

} // namespace tc
