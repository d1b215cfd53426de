/*
 * Converts between bytes and hue, saturation and lightness, with hue as a fraction of a full turn.
 */
#include "imaging/pixel_math.h"

#include "core/color.h"

#include <algorithm>

namespace tc {

Hsl rgbToHsl(int r8, int g8, int b8)
{
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out;
    out.l = (mx + mn) / 2;
    // A grey pixel keeps hue and saturation at 0.
    if (mx == mn)
        return out;
    const double d = mx - mn;
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Adding 6 keeps the hue non-negative: (255, 0, 128) gives (−0.502 + 6) / 6 ≈ 0.92. When two
    // channels share the maximum, red is tested first, then green.
    if (mx == r)
        out.h = ((g - b) / d + (g < b ? 6 : 0)) / 6;
    else if (mx == g)
        out.h = ((b - r) / d + 2) / 6;
    else
        out.h = ((r - g) / d + 4) / 6;
    return out;
}


std::array<uint8_t, 3> hslToRgb(double h, double s, double l)
{
    if (s == 0) {
        const uint8_t v = clamp(l * 255);
        return {v, v, v};
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return {clamp(hueToRgb(p, q, h + 1.0 / 3) * 255), clamp(hueToRgb(p, q, h) * 255),
            clamp(hueToRgb(p, q, h - 1.0 / 3) * 255)};
}

} // namespace tc
