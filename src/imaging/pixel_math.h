#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace tc {

// Rounds half up (towards positive infinity), then limits to 0..255; NaN gives 0.
inline uint8_t clamp(double v)
{
    // Above -0.5, v + 0.5 is positive and truncating it is the floor, without a call to floor().
    if (!(v > -0.5))
        return 0;
    const double r = v + 0.5;
    return r >= 255 ? 255 : uint8_t(r);
}

// What storing a number into a pixel block keeps: the nearest whole number, ties to even,
// limited to 0..255; NaN gives 0.
inline uint8_t storeByte(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    // Adding 2^52 leaves no fraction bits: the addition rounds to nearest, ties to even.
    return uint8_t((v + 0x1p52) - 0x1p52);
}

// Half up, as "round" means wherever a formula says no more.
inline double roundHalfUp(double v)
{
    return std::floor(v + 0.5);
}

struct Hsl {
    double h = 0, s = 0, l = 0; // each 0..1
};

// Bytes to hue, saturation and lightness, each 0..1.
Hsl rgbToHsl(int r, int g, int b);
// Back to three bytes, each rounded half up.
std::array<uint8_t, 3> hslToRgb(double h, double s, double l);

// 0.299 R + 0.587 G + 0.114 B times 1000, exact: thresholds and grey values compare and round
// this instead of a sum of decimals that binary floating point cannot hold.
inline int luma1000(int r, int g, int b)
{
    return 299 * r + 587 * g + 114 * b;
}

// p / q rounded to nearest with ties to even (p >= 0, q > 0), as storing a quotient keeps it.
inline uint32_t divRoundEven(uint32_t p, uint32_t q)
{
    uint32_t d = p / q;
    const uint32_t r2 = 2 * (p - d * q);
    if (r2 > q || (r2 == q && (d & 1)))
        ++d;
    return d;
}

} // namespace tc
