/*
 * Describes every editable layer-style setting as one static table an interface can walk. Each
 * entry gives a section number, key, label, kind and range, plus accessors that read or write the
 * matching member of LayerStyles. Choice fields map between an enum and an index into a label
 * list. styleFieldUnit picks a display unit from the key, and styleReach computes how far the
 * enabled effects extend beyond a layer's pixels.
 */
#include "styles/layer_styles.h"

#include "core/blur.h"

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

using K = StyleFieldKind;

// Choice lists are indexed by enum value: the getters cast the enum to int and the setters cast
// the index back, so an entry's position is the enum value it labels.
constexpr StyleChoice kBevelStyles[] = {{"outer", "Outer Bevel"}, {"inner", "Inner Bevel"}, {"emboss", "Emboss"}};
constexpr StyleChoice kStrokePositions[] = {{"outside", "Outside"}, {"center", "Center"}, {"inside", "Inside"}};
constexpr StyleChoice kGradientBlends[] = {
    {"source-over", "Normal"}, {"multiply", "Multiply"}, {"screen", "Screen"}, {"overlay", "Overlay"}};
// Parallel to kGradientBlends: the same index picks a label there and an operation here.
constexpr CompositeOp kGradientOps[] = {CompositeOp::SourceOver, CompositeOp::Multiply, CompositeOp::Screen, CompositeOp::Overlay};
constexpr StyleChoice kPatternTypes[] = {{"checkerboard", "Checkerboard"}, {"diagonal", "Diagonal Lines"},
                                        {"dots", "Dots"},                 {"grid", "Grid"},
                                        {"noise", "Noise"},               {"crosshatch", "Crosshatch"}};

// Colour fields carry a 0..0 range and a QString accessor. Number fields leave the colour accessor
// null and return a double reference. Both point straight into the LayerStyles passed in.
#define TC_COLOUR(sec, field, label, path)                                                                         \
    StyleField { sec, field, label, K::Colour, 0, 0, [](LayerStyles& s) -> QString& { return s.path; } }
#define TC_NUMBER(sec, field, label, lo, hi, path)                                                                 \
    StyleField { sec, field, label, K::Number, lo, hi, nullptr, [](LayerStyles& s) -> double& { return s.path; } }

const StyleField kFields[] = {
    TC_COLOUR(0, "color", "Color", dropShadow.color),
    TC_NUMBER(0, "opacity", "Opacity", 0, 100, dropShadow.opacity),
    TC_NUMBER(0, "angle", "Angle", 0, 360, dropShadow.angle),
    TC_NUMBER(0, "distance", "Distance", 0, 100, dropShadow.distance),
    TC_NUMBER(0, "spread", "Spread", 0, 100, dropShadow.spread),
    TC_NUMBER(0, "blur", "Blur", 0, 100, dropShadow.blur),
    TC_COLOUR(1, "color", "Color", innerShadow.color),
    TC_NUMBER(1, "opacity", "Opacity", 0, 100, innerShadow.opacity),
    TC_NUMBER(1, "distance", "Distance", 0, 50, innerShadow.distance),
    TC_NUMBER(1, "blur", "Blur", 0, 50, innerShadow.blur),
    TC_COLOUR(2, "color", "Color", outerGlow.color),
    TC_NUMBER(2, "opacity", "Opacity", 0, 100, outerGlow.opacity),
    TC_NUMBER(2, "size", "Size", 1, 100, outerGlow.size),
    TC_COLOUR(3, "color", "Color", innerGlow.color),
    TC_NUMBER(3, "opacity", "Opacity", 0, 100, innerGlow.opacity),
    TC_NUMBER(3, "size", "Size", 1, 50, innerGlow.size),
    StyleField{4, "style", "Style", K::Choice, 0, 0, nullptr, nullptr, kBevelStyles,
               [](const LayerStyles& s) { return int(s.bevel.style); },
               [](LayerStyles& s, int i) { s.bevel.style = BevelStyle(i); }},
    TC_NUMBER(4, "depth", "Depth", 1, 100, bevel.depth),
    TC_NUMBER(4, "size", "Size", 1, 50, bevel.size),
    TC_NUMBER(4, "angle", "Angle", 0, 360, bevel.angle),
    TC_COLOUR(5, "color", "Color", stroke.color),
    TC_NUMBER(5, "size", "Size", 1, 20, stroke.size),
    StyleField{5, "position", "Position", K::Choice, 0, 0, nullptr, nullptr, kStrokePositions,
               [](const LayerStyles& s) { return int(s.stroke.position); },
               [](LayerStyles& s, int i) { s.stroke.position = StrokePosition(i); }},
    TC_COLOUR(6, "color1", "Color 1", gradientOverlay.color1),
    TC_COLOUR(6, "color2", "Color 2", gradientOverlay.color2),
    TC_NUMBER(6, "opacity", "Opacity", 0, 100, gradientOverlay.opacity),
    TC_NUMBER(6, "angle", "Angle", 0, 360, gradientOverlay.angle),
    StyleField{6, "blend", "Blend", K::Choice, 0, 0, nullptr, nullptr, kGradientBlends,
               [](const LayerStyles& s) {
                   const auto* it = std::find(std::begin(kGradientOps), std::end(kGradientOps), s.gradientOverlay.blend);
                   // A blend that is not in the list reads as index 0, Normal.
                   return it == std::end(kGradientOps) ? 0 : int(it - std::begin(kGradientOps));
               },
               [](LayerStyles& s, int i) { s.gradientOverlay.blend = kGradientOps[i]; }},
    StyleField{7, "type", "Pattern", K::Choice, 0, 0, nullptr, nullptr, kPatternTypes,
               [](const LayerStyles& s) { return int(s.patternOverlay.type); },
               [](LayerStyles& s, int i) { s.patternOverlay.type = PatternType(i); }},
    TC_NUMBER(7, "scale", "Scale", 2, 40, patternOverlay.scale),
    TC_NUMBER(7, "opacity", "Opacity", 0, 100, patternOverlay.opacity),
    TC_COLOUR(7, "color", "Color", patternOverlay.color),
};

#undef TC_COLOUR
#undef TC_NUMBER

} // namespace

std::span<const StyleField> styleFields()
{
    return kFields;
}

QString styleFieldUnit(std::string_view key)
{
    const auto has = [&](std::string_view part) { return key.find(part) != std::string_view::npos; };
    // Keys are matched by substring in this order. Any key containing "angle" gets the degree
    // sign, "distance" matches "dist", and every other key, such as "opacity" or "depth", falls
    // back to "%".
    if (has("angle"))
        return QString::fromUtf8("\u00b0");
    if (has("size") || has("dist") || has("blur") || has("scale"))
        return "px";
    return "%";
}

double styleReach(const LayerStyles& s)
{
    double reach = 0;
    // Only effects that paint outside the layer count, so inner shadow, inner glow, the overlays,
    // an inside stroke and an inner bevel add nothing.
    if (s.outerGlow.enabled)
        reach = std::max(reach, double(blurExtent(s.outerGlow.size)));
    // The shadow reaches its offset plus its blur extent plus one pixel, so distance 10 with blur
    // 5 gives 11 + blurExtent(5).
    if (s.dropShadow.enabled)
        reach = std::max(reach, s.dropShadow.distance + blurExtent(s.dropShadow.blur) + 1);
    // A stroke of size 2.5 reaches ceil(2.5) + 1 = 4.
    if (s.stroke.enabled && s.stroke.position != StrokePosition::Inside)
        reach = std::max(reach, std::ceil(s.stroke.size) + 1);
    // A bevel reaches the blur extent of half its size, plus one.
    if (s.bevel.enabled && s.bevel.style != BevelStyle::Inner)
        reach = std::max(reach, double(blurExtent(s.bevel.size / 2)) + 1);
    return reach;
}

} // namespace tc
