#pragma once

#include "core/composite_op.h"

#include <QString>

#include <array>
#include <span>
#include <string_view>

namespace tc {

enum class BevelStyle { Outer, Inner, Emboss };
enum class StrokePosition { Outside, Center, Inside };
enum class PatternType { Checkerboard, Diagonal, Dots, Grid, Noise, Crosshatch };

// The layer-style record: eight effects, each always present with its own enabled flag.
// Defaults are the editor's (a layer without styles opens the dialog with these). Colours are
// "#rrggbb"; numbers are kept within the ranges of kStyleFields once validated.
struct DropShadowStyle {
    bool enabled = true;
    QString color = "#000000";
    double opacity = 75, angle = 135, distance = 5, spread = 0, blur = 10;
    bool operator==(const DropShadowStyle&) const = default;
};
struct InnerShadowStyle {
    bool enabled = false;
    QString color = "#000000";
    double opacity = 50, distance = 3, blur = 6;
    bool operator==(const InnerShadowStyle&) const = default;
};
struct GlowStyle {
    bool enabled = false;
    QString color;
    double opacity = 0, size = 0;
    bool operator==(const GlowStyle&) const = default;
};
struct BevelEffect {
    bool enabled = false;
    BevelStyle style = BevelStyle::Outer;
    double depth = 30, size = 5, angle = 135;
    bool operator==(const BevelEffect&) const = default;
};
struct StrokeStyle {
    bool enabled = false;
    QString color = "#FF0000";
    double size = 2;
    StrokePosition position = StrokePosition::Outside;
    bool operator==(const StrokeStyle&) const = default;
};
struct GradientOverlayStyle {
    bool enabled = false;
    QString color1 = "#FF0000", color2 = "#0000FF";
    double opacity = 100, angle = 90;
    CompositeOp blend = CompositeOp::SourceOver;
    bool operator==(const GradientOverlayStyle&) const = default;
};
struct PatternOverlayStyle {
    bool enabled = false;
    PatternType type = PatternType::Checkerboard;
    double scale = 10, opacity = 50;
    QString color = "#000000";
    bool operator==(const PatternOverlayStyle&) const = default;
};

struct LayerStyles {
    DropShadowStyle dropShadow;
    InnerShadowStyle innerShadow;
    GlowStyle outerGlow{false, "#FFD700", 75, 10};
    GlowStyle innerGlow{false, "#FFFFFF", 50, 5};
    BevelEffect bevel;
    StrokeStyle stroke;
    GradientOverlayStyle gradientOverlay;
    PatternOverlayStyle patternOverlay;
    bool operator==(const LayerStyles&) const = default;
};

// ---- the fields as data: the dialog, the file reader and the tests iterate this ----

struct StyleChoice {
    std::string_view name;  // as saved
    std::string_view label; // as shown
};

struct StyleSection {
    std::string_view key;   // "dropShadow"
    std::string_view tab;   // "Drop Shadow"
    std::string_view check; // "Enable Drop Shadow"
    bool& (*enabled)(LayerStyles&);
};
inline constexpr std::array<StyleSection, 8> kStyleSections{{
    {"dropShadow", "Drop Shadow", "Enable Drop Shadow", [](LayerStyles& s) -> bool& { return s.dropShadow.enabled; }},
    {"innerShadow", "Inner Shadow", "Enable Inner Shadow", [](LayerStyles& s) -> bool& { return s.innerShadow.enabled; }},
    {"outerGlow", "Outer Glow", "Enable Outer Glow", [](LayerStyles& s) -> bool& { return s.outerGlow.enabled; }},
    {"innerGlow", "Inner Glow", "Enable Inner Glow", [](LayerStyles& s) -> bool& { return s.innerGlow.enabled; }},
    {"bevel", "Bevel", "Enable Bevel & Emboss", [](LayerStyles& s) -> bool& { return s.bevel.enabled; }},
    {"stroke", "Stroke", "Enable Stroke", [](LayerStyles& s) -> bool& { return s.stroke.enabled; }},
    {"gradientOverlay", "Gradient", "Enable Gradient Overlay", [](LayerStyles& s) -> bool& { return s.gradientOverlay.enabled; }},
    {"patternOverlay", "Pattern", "Enable Pattern Overlay", [](LayerStyles& s) -> bool& { return s.patternOverlay.enabled; }},
}};

enum class StyleFieldKind { Colour, Number, Choice };

// One control of a section, in the dialog's order. Exactly the accessor of its kind is set.
struct StyleField {
    int section; // index into kStyleSections
    std::string_view key;
    std::string_view label;
    StyleFieldKind kind;
    double min = 0, max = 0;
    QString& (*colour)(LayerStyles&) = nullptr;
    double& (*number)(LayerStyles&) = nullptr;
    std::span<const StyleChoice> choices = {};
    int (*getChoice)(const LayerStyles&) = nullptr;
    void (*setChoice)(LayerStyles&, int) = nullptr;
};

std::span<const StyleField> styleFields();
// The value label's unit: "°" for angles; "px" for sizes, distances, blurs and scales; "%"
// for the rest.
QString styleFieldUnit(std::string_view key);

// How far outside the layer's pixels the enabled styles draw, in document pixels: the outer
// glow's blur, the drop shadow's distance plus blur, the outside or centred stroke, the outer or
// emboss bevel. For widening partial redraws.
double styleReach(const LayerStyles& styles);

} // namespace tc
