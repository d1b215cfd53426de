#pragma once

#include "core/surface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tc {

// A colour look as a lattice of `size` points a side: size³ output colours of three numbers on the
// 0..255 scale, red changing fastest, then green, then blue; lattice point k stands for the input
// k / (size - 1) × 255. Outputs may lie outside 0..255 (imported looks); applying limits them.
struct LookTable {
    int size = 0;
    std::vector<float> data;

    const float* at(int r, int g, int b) const { return data.data() + ((size_t(b) * size + g) * size + r) * 3; }
};

inline constexpr int kMinLookSize = 2;
inline constexpr int kMaxLookSize = 129;
// The lattice size of the built-in looks.
inline constexpr int kBuiltinLookSize = 17;

using LookFn = std::array<double, 3> (*)(double r, double g, double b);

struct BuiltinLook {
    std::string_view id;
    std::string_view name;
    LookFn fn;
};
// The built-in looks in the browser's order, "orig" first.
std::span<const BuiltinLook> builtinLooks();
const BuiltinLook* findBuiltinLook(std::string_view id);

// _lutBuildFromFn: the look evaluated at every point of a lattice of `size`.
LookTable buildLookFromFn(LookFn fn, int size = kBuiltinLookSize);

// The lattice's colour at an input colour on the 0..255 scale (trilinear), unlimited.
std::array<float, 3> sampleLook(const LookTable& look, float r, float g, float b);

// _lutApply: n unpremultiplied RGBA pixels in place, each channel moved towards the trilinear
// look-up by `intensity` (0..1) and stored rounded; alpha is kept.
void applyLook(uint8_t* rgba, int n, const LookTable& look, float intensity);
// The same on a whole surface, rows spread over parallelFor. Transparent pixels stay as they are.
void applyLook(Surface& surface, const LookTable& look, float intensity);
// `from` through the look into `into`, a surface of the same size (written in place when nobody
// else holds its pixels).
void applyLook(const Surface& from, Surface& into, const LookTable& look, float intensity);

} // namespace tc
