#include "imaging/color_adjustments.h"

#include "core/color.h"
#include "imaging/channel_tables.h"
#include "imaging/pixel_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace tc {
namespace {

// Each byte times a factor, as exact doubles: sums of three lookups equal the products summed
// in the same order.
using Products = std::array<double, 256>;
Products productsOf(double factor)
{
    Products p{};
    for (int v = 0; v < 256; ++v)
        p[v] = v * factor;
    return p;
}

// R, G and B each become clamp(R * m[i][0] + G * m[i][1] + B * m[i][2]); a row of null factors
// leaves its channel.
struct MixTables {
    std::array<std::array<Products, 3>, 3> t;
    std::array<bool, 3> used{};
};

PixelFn mixKernel(const std::array<std::array<double, 3>, 3>& m, std::array<bool, 3> used)
{
    auto tables = std::make_shared<MixTables>();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            tables->t[i][j] = productsOf(m[i][j]);
    tables->used = used;
    return [tables](uint8_t* p, int n, int, int) {
        const auto& t = tables->t;
        for (int k = 0; k < n; ++k, p += 4) {
            const int r = p[0], g = p[1], b = p[2];
            for (int i = 0; i < 3; ++i)
                if (tables->used[i])
                    p[i] = clamp(t[i][0][r] + t[i][1][g] + t[i][2][b]);
        }
    };
}

} // namespace

namespace {

// rgbToHsl, shift, hslToRgb for one pixel, worked on the bytes: one division for the hue, one
// for the saturation, and no calls into the maths library.
void shiftHsl(uint8_t* px, double hueTurn, double sat, double light)
{
    const int r = px[0], g = px[1], b = px[2];
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b}), sum = hi + lo;
    double h = 0, s = 0, l = sum / 510.0;
    if (hi != lo) {
        const double d = hi - lo;
        s = l > 0.5 ? d / (510 - sum) : d / sum;
        if (hi == r)
            h = ((g - b) / d + (g < b ? 6 : 0)) / 6;
        else if (hi == g)
            h = ((b - r) / d + 2) / 6;
        else
            h = ((r - g) / d + 4) / 6;
    }
    // (h + shift + 1) modulo 1, for h in [0, 1) and a shift of at most half a turn.
    h += hueTurn + 1;
    while (h >= 1)
        h -= 1;
    s = std::clamp(s + sat, 0.0, 1.0);
    l = std::clamp(l + light, 0.0, 1.0);
    if (s == 0) {
        px[0] = px[1] = px[2] = clamp(l * 255);
        return;
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    px[0] = clamp(hueToRgb(p, q, h + 1.0 / 3) * 255);
    px[1] = clamp(hueToRgb(p, q, h) * 255);
    px[2] = clamp(hueToRgb(p, q, h - 1.0 / 3) * 255);
}

} // namespace

PixelFn hueSaturationKernel(const FilterSettings& s, const PointSource&)
{
    const double hue = param(s.values, "hue") / 360, sat = param(s.values, "saturation") / 100,
                 light = param(s.values, "lightness") / 100;
    return [hue, sat, light](uint8_t* p, int n, int, int) {
        // Neighbouring pixels often share a colour: the last one is kept.
        uint32_t lastIn = 0xffffffff;
        uint8_t lastOut[3] = {};
        for (int i = 0; i < n; ++i, p += 4) {
            const uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            if (key != lastIn) {
                lastIn = key;
                shiftHsl(p, hue, sat, light);
                lastOut[0] = p[0], lastOut[1] = p[1], lastOut[2] = p[2];
                continue;
            }
            p[0] = lastOut[0], p[1] = lastOut[1], p[2] = lastOut[2];
        }
    };
}

PixelFn colorBalanceKernel(const FilterSettings& s, const PointSource&)
{
    auto shift = [](double slider) { return makeTable([slider](int v) { return clamp(v + slider * 2.55); }); };
    return channelTables(shift(param(s.values, "cyanred")), shift(param(s.values, "maggreen")),
                         shift(param(s.values, "yelblue")));
}

PixelFn channelMixerKernel(const FilterSettings& s, const PointSource&)
{
    auto v = [&](const char* key, double def) { return param(s.values, key, def) / 100; };
    return mixKernel({{{v("redred", 100), v("greenred", 0), v("bluered", 0)},
                       {v("redgreen", 0), v("greengreen", 100), v("bluegreen", 0)},
                       {0, 0, 0}}},
                     {true, true, false});
}

PixelFn sepiaKernel(const FilterSettings&, const PointSource&)
{
    return mixKernel({{{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}}}, {true, true, true});
}

PixelFn grayscaleKernel(const FilterSettings&, const PointSource&)
{
    return [](uint8_t* p, int n, int, int) {
        for (int i = 0; i < n; ++i, p += 4)
            p[0] = p[1] = p[2] = uint8_t(divRoundEven(luma1000(p[0], p[1], p[2]), 1000));
    };
}

PixelFn selectiveColorKernel(const FilterSettings& s, const PointSource&)
{
    const int target = std::clamp(int(param(s.values, "target")), 0, 5);
    const double cyan = param(s.values, "cyan") / 100, magenta = param(s.values, "magenta") / 100,
                 yellow = param(s.values, "yellow") / 100;
    return [=](uint8_t* p, int n, int, int) {
        for (int i = 0; i < n; ++i, p += 4) {
            const Hsl c = rgbToHsl(p[0], p[1], p[2]);
            if (c.s <= 0.1)
                continue;
            const double h = c.h * 360;
            // Reds wrap round 0: below 30 or from 330; the others are 60-degree bands from 30.
            const int band = (h < 30 || h >= 330) ? 0 : int((h - 30) / 60) + 1;
            if (band != target)
                continue;
            p[0] = clamp(p[0] - cyan * c.s * 255);
            p[1] = clamp(p[1] - magenta * c.s * 255);
            p[2] = clamp(p[2] - yellow * c.s * 255);
        }
    };
}

} // namespace tc
