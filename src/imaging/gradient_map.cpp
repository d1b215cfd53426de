/*
 * Builds the gradient map's per-pixel function. Each pixel's luma picks a colour on a
 * dark–mid–light gradient, that colour is combined with the pixel through the chosen blend, and
 * the outcome is mixed over the pixel by the opacity. The settings are read once per run, and the
 * returned function captures them by value.
 */
#include "imaging/gradient_map.h"

#include "imaging/pixel_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tc {
namespace {

using Rgb = std::array<double, 3>; // 0..1

// Listed in the same order as kGradientMapBlends, so the "blend" choice index converts straight to
// this enum.
enum class Blend { Normal, Multiply, Screen, Overlay, SoftLight, Color, Luminosity };

// At cs 0.5 both branches leave cb unchanged; lower values darken it and higher values lighten it
// toward d.
double softLight(double cb, double cs)
{
    if (cs <= 0.5)
        return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

double lum(const Rgb& c)
{
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Shifts every channel by the same amount to reach luminance l. If a channel then falls outside
// 0..1, it pulls all channels toward their luminance lc just enough to bring the extreme one back,
// and this keeps lc.
Rgb setLum(Rgb c, double l)
{
    const double d = l - lum(c);
    for (double& v : c)
        v += d;
    const double lc = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (n < 0)
            v = lc + (v - lc) * lc / (lc - n);
        if (x > 1)
            v = lc + (v - lc) * (1 - lc) / (x - lc);
    }
    return c;
}

// The W3C blend of backdrop cb and source cs.
Rgb blend(Blend mode, const Rgb& cb, const Rgb& cs)
{
    switch (mode) {
    case Blend::Color:
        return setLum(cs, lum(cb));
    case Blend::Luminosity:
        return setLum(cb, lum(cs));
    default:
        break;
    }
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        const double b = cb[i], s = cs[i];
        switch (mode) {
        case Blend::Multiply:
            out[i] = b * s;
            break;
        case Blend::Screen:
            out[i] = b + s - b * s;
            break;
        case Blend::Overlay: // hard light with the layers swapped
            out[i] = b <= 0.5 ? s * 2 * b : s + (2 * b - 1) - s * (2 * b - 1);
            break;
        case Blend::SoftLight:
            out[i] = softLight(b, s);
            break;
        default:
            out[i] = s;
            break;
        }
    }
    return out;
}

// Unpacks 0xRRGGBB into channels of 0..255; for example, 0x102030 gives 16, 32, 48.
Rgb channelsOf(double packed)
{
    const unsigned v = unsigned(packed);
    return {double((v >> 16) & 0xff), double((v >> 8) & 0xff), double(v & 0xff)};
}

} // namespace

PixelFn gradientMapKernel(const FilterSettings& s, const PointSource&)
{
    const Rgb dark = channelsOf(param(s.values, "dark", 0x000022)), mid = channelsOf(param(s.values, "mid", 0x884400)),
              light = channelsOf(param(s.values, "light", 0xffdd88));
    const double o = param(s.values, "opacity", 100) / 100;
    // An index outside the enum is clamped to Normal or Luminosity.
    const Blend mode = Blend(std::clamp(int(param(s.values, "blend")), 0, int(Blend::Luminosity)));
    return [=](uint8_t* p, int n, int, int) {
        for (int i = 0; i < n; ++i, p += 4) {
            const double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
            Rgb mapped;
            for (int c = 0; c < 3; ++c)
                mapped[c] = l < 0.5 ? dark[c] + (mid[c] - dark[c]) * (2 * l) : mid[c] + (light[c] - mid[c]) * ((l - 0.5) * 2);
            if (mode != Blend::Normal) {
                // blend works in 0..1, so both colours are scaled down before the call and the
                // result is scaled back up after it.
                const Rgb blended = blend(mode, {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0},
                                          {mapped[0] / 255, mapped[1] / 255, mapped[2] / 255});
                for (int c = 0; c < 3; ++c)
                    mapped[c] = blended[c] * 255;
            }
            for (int c = 0; c < 3; ++c)
                p[c] = storeByte(p[c] * (1 - o) + mapped[c] * o);
        }
    };
}

} // namespace tc
