#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tc {

// The drawing operators: six Porter-Duff operators and the fifteen W3C blend modes, which
// composite source-over after blending.
enum class CompositeOp : uint8_t {
    SourceOver,
    SourceIn,
    SourceAtop,
    DestinationIn,
    DestinationOut,
    DestinationOver,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
};

struct CompositeOpInfo {
    CompositeOp op;
    std::string_view name;
};

inline constexpr std::array<CompositeOpInfo, 21> kCompositeOps{{
    {CompositeOp::SourceOver, "source-over"},
    {CompositeOp::SourceIn, "source-in"},
    {CompositeOp::SourceAtop, "source-atop"},
    {CompositeOp::DestinationIn, "destination-in"},
    {CompositeOp::DestinationOut, "destination-out"},
    {CompositeOp::DestinationOver, "destination-over"},
    {CompositeOp::Multiply, "multiply"},
    {CompositeOp::Screen, "screen"},
    {CompositeOp::Overlay, "overlay"},
    {CompositeOp::Darken, "darken"},
    {CompositeOp::Lighten, "lighten"},
    {CompositeOp::ColorDodge, "color-dodge"},
    {CompositeOp::ColorBurn, "color-burn"},
    {CompositeOp::HardLight, "hard-light"},
    {CompositeOp::SoftLight, "soft-light"},
    {CompositeOp::Difference, "difference"},
    {CompositeOp::Exclusion, "exclusion"},
    {CompositeOp::Hue, "hue"},
    {CompositeOp::Saturation, "saturation"},
    {CompositeOp::Color, "color"},
    {CompositeOp::Luminosity, "luminosity"},
}};

// The sixteen layer blend modes in the order the interface lists them, with their labels.
struct BlendModeInfo {
    CompositeOp op;
    std::string_view name;
    std::string_view label;
};

inline constexpr std::array<BlendModeInfo, 16> kBlendModes{{
    {CompositeOp::SourceOver, "source-over", "Normal"},
    {CompositeOp::Multiply, "multiply", "Multiply"},
    {CompositeOp::Screen, "screen", "Screen"},
    {CompositeOp::Overlay, "overlay", "Overlay"},
    {CompositeOp::Darken, "darken", "Darken"},
    {CompositeOp::Lighten, "lighten", "Lighten"},
    {CompositeOp::ColorDodge, "color-dodge", "Color Dodge"},
    {CompositeOp::ColorBurn, "color-burn", "Color Burn"},
    {CompositeOp::HardLight, "hard-light", "Hard Light"},
    {CompositeOp::SoftLight, "soft-light", "Soft Light"},
    {CompositeOp::Difference, "difference", "Difference"},
    {CompositeOp::Exclusion, "exclusion", "Exclusion"},
    {CompositeOp::Hue, "hue", "Hue"},
    {CompositeOp::Saturation, "saturation", "Saturation"},
    {CompositeOp::Color, "color", "Color"},
    {CompositeOp::Luminosity, "luminosity", "Luminosity"},
}};

std::optional<CompositeOp> compositeOpFromName(std::string_view name);
std::string_view compositeOpName(CompositeOp op);
std::optional<CompositeOp> blendModeFromName(std::string_view name);

// Operators whose result is transparent where the source is: drawing with them clears the
// destination everywhere outside the drawn shape (within the clip).
constexpr bool clearsOutsideSource(CompositeOp op)
{
    return op == CompositeOp::SourceIn || op == CompositeOp::DestinationIn;
}

// Composites n premultiplied ARGB32 source pixels onto dst with the operator. `alpha`
// (0..255) scales the source, as the canvas's global alpha does. `src` may be null for a
// fully transparent source. `coverage` (may be null) blends the result with the original
// destination per pixel, as a soft clip does. `sourceAlpha` (may be null) scales the source
// per pixel as well, as a layer mask or a clipping base does.
void compositeRow(uint32_t* dst, const uint32_t* src, int n, CompositeOp op, uint32_t alpha,
                  const uint8_t* coverage = nullptr, const uint8_t* sourceAlpha = nullptr);

// One pixel of the above, for tests and single-pixel callers.
uint32_t compositePixel(uint32_t dst, uint32_t src, CompositeOp op, uint32_t alpha = 255);

} // namespace tc
