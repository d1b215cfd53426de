#pragma once

#include "imaging/filter_registry.h"

#include <array>
#include <string_view>

namespace tc {

// Maps each pixel's luminosity onto a three-colour gradient, combines the mapped colour with the
// pixel through the chosen blend and mixes the result in by the opacity.
PixelFn gradientMapKernel(const FilterSettings& settings, const PointSource& source);

inline constexpr ChoiceOption kGradientMapBlends[] = {
    {"source-over", "Normal"}, {"multiply", "Multiply"}, {"screen", "Screen"}, {"overlay", "Overlay"},
    {"soft-light", "Soft Light"}, {"color", "Color"}, {"luminosity", "Luminosity"},
};

struct GradientMapPreset {
    std::string_view label;
    unsigned dark, mid, light; // 0xRRGGBB
};
inline constexpr std::array<GradientMapPreset, 5> kGradientMapPresets{{
    {"B&W", 0x000000, 0x444444, 0xffffff},
    {"Warm", 0x1a0533, 0xc0392b, 0xf39c12},
    {"Cool", 0x0c1445, 0x2980b9, 0xecf0f1},
    {"Cyberpunk", 0x1a1a2e, 0x16213e, 0xe94560},
    {"Sepia", 0x2d1b00, 0x8b4513, 0xffd700},
}};

} // namespace tc
