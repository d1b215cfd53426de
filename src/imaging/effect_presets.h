#pragma once

#include "core/surface.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tc {

// One transform of an effect preset. Numeric kinds use their named parameters only.
struct PresetStep {
    enum class Kind { BrightnessContrast, HueSaturation, ColorBalance, Gray, Sepia };
    Kind kind;
    double p1 = 0, p2 = 0, p3 = 0; // "bc": b, c; "hs": h, s, l; "cb": r, g, b
};

struct EffectPreset {
    std::string_view id;
    std::string_view name;
    std::array<PresetStep, 2> steps;
};

// _fxPresets, in the sheet's order.
std::span<const EffectPreset> effectPresets();
const EffectPreset* findEffectPreset(std::string_view id);

// _clampByte: limited to 0..255, not rounded.
inline double clampByte(double v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// _fxApplyStep: one step on n unpremultiplied RGBA pixels in place at `intensity` 0..100; each
// channel is limited and stored rounded; alpha never changes.
void fxApplyStep(uint8_t* rgba, int n, const PresetStep& step, double intensity);
// Every step of the preset in one pass over the pixels, with the same result as step after step.
void applyEffectPreset(uint8_t* rgba, int n, const EffectPreset& preset, double intensity);
// The same on `region` of a surface: read from `from`, written to `into` (same size; in place when
// nobody else holds its pixels); rows spread over parallelFor. Transparent pixels stay.
void applyEffectPreset(const Surface& from, Surface& into, QRect region, const EffectPreset& preset, double intensity);

} // namespace tc
