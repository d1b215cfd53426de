/*
 * Holds the built-in looks as formulas on a 0..255 scale and turns lattices into colour changes.
 * buildLookFromFn samples a formula onto a lattice with red changing fastest, and sampleLook
 * interpolates a lattice at one colour. applyLook first lets prepare compute, per channel, where
 * each byte value falls in the lattice. It then maps rows of pixels in parallel through lookUp,
 * which interpolates trilinearly and blends with the input by the intensity. Transparent pixels
 * are skipped, and partly transparent ones are unpremultiplied first.
 */
#include "imaging/look_table.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

using Rgb = std::array<double, 3>;

double lum30(double r, double g, double b)
{
    // The weights sum to 1, so a gray with r = g = b keeps its value.
    return 0.30 * r + 0.59 * g + 0.11 * b;
}

// Each look clamps only where its formula takes a min or max; applying it limits the result
// to 0..255.
constexpr BuiltinLook kLooks[] = {
    {"orig", "Original", [](double r, double g, double b) { return Rgb{r, g, b}; }},
    {"kbr", "Kodak Bright",
     [](double r, double g, double b) { return Rgb{std::min(255.0, 1.10 * r + 8), std::min(255.0, 1.05 * g + 4), std::max(0.0, 0.92 * b - 2)}; }},
    {"fjs", "Fuji Soft",
     [](double r, double g, double b) { return Rgb{std::min(255.0, 0.98 * r + 12), std::min(255.0, 1.02 * g + 8), std::min(255.0, 1.05 * b + 10)}; }},
    {"cin", "Cinema Teal",
     [](double r, double g, double b) { return Rgb{std::min(255.0, 1.05 * r + 10), g, std::min(255.0, 1.20 * b + 18)}; }},
    {"orn", "Teal & Orange",
     [](double r, double g, double b) {
         // w is the mean brightness in 0..1. For white, red is scaled by 1.25 and capped, while
         // darker pixels let blue gain up to 30%.
         const double w = (r + g + b) / 3 / 255;
         return Rgb{std::min(255.0, r * (1 + 0.25 * w)), g * (0.95 + 0.10 * w), std::min(255.0, b * (1 + 0.30 * (1 - w)))};
     }},
    {"mood", "Moody Film",
     [](double r, double g, double b) { return Rgb{std::max(0.0, 0.92 * r + 6), std::max(0.0, 0.88 * g + 8), std::min(255.0, 1.05 * b + 14)}; }},
    {"vint", "Vintage 70s",
     [](double r, double g, double b) { return Rgb{std::min(255.0, 1.05 * r + 22), std::min(255.0, 0.95 * g + 14), std::max(0.0, 0.78 * b + 6)}; }},
    {"noir", "Film Noir",
     [](double r, double g, double b) {
         // Contrast of 1.4 around mid-gray: a gray of 200 becomes (200 − 128) × 1.4 + 128 = 228.8.
         const double c = std::clamp((0.299 * r + 0.587 * g + 0.114 * b - 128) * 1.4 + 128, 0.0, 255.0);
         return Rgb{c, c, c};
     }},
    {"bw", "B&W Punch",
     [](double r, double g, double b) {
         const double c = std::clamp((lum30(r, g, b) - 128) * 1.25 + 128, 0.0, 255.0);
         return Rgb{c, c, c};
     }},
    {"sun", "Golden Hour",
     [](double r, double g, double b) { return Rgb{std::min(255.0, 1.15 * r + 20), std::min(255.0, 1.05 * g + 10), std::max(0.0, 0.85 * b)}; }},
    {"pol", "Polaroid",
     [](double r, double g, double b) { return Rgb{std::min(255.0, 0.95 * r + 20), std::min(255.0, 0.95 * g + 18), std::min(255.0, 0.85 * b + 24)}; }},
    {"cyan", "Cyanotype",
     [](double r, double g, double b) {
         const double l = lum30(r, g, b);
         return Rgb{0.20 * l, 0.45 * l, std::min(255.0, 0.95 * l + 30)};
     }},
    {"mat", "Matte Fade", [](double r, double g, double b) { return Rgb{0.85 * r + 38, 0.85 * g + 38, 0.85 * b + 38}; }},
    {"cool", "Arctic", [](double r, double g, double b) { return Rgb{std::max(0.0, 0.92 * r), g, std::min(255.0, 1.10 * b + 8)}; }},
    {"warm", "Hearth", [](double r, double g, double b) { return Rgb{std::min(255.0, 1.08 * r + 6), std::min(255.0, 1.02 * g), std::max(0.0, 0.92 * b)}; }},
    {"tech", "Bleach Bypass",
     [](double r, double g, double b) {
         const double l = lum30(r, g, b);
         return Rgb{std::min(255.0, 0.55 * r + 0.55 * l), std::min(255.0, 0.55 * g + 0.55 * l), std::min(255.0, 0.55 * b + 0.55 * l)};
     }},
};

// Where each input byte falls on one axis of the lattice: the offset of its lower point, the
// step to the upper one (0 at the last point) and the weight of the upper one.
struct Axis {
    int lo[256];
    int step[256];
    float frac[256];
};

// data points into the LookTable's values, so that table must outlive the Prepared built from it.
struct Prepared {
    Axis r, g, b;
    const float* data;
};

// stride is the distance in floats between neighbouring lattice points on this axis: 3 for red,
// size × 3 for green and size² × 3 for blue. With size 33, byte 128 gives f ≈ 16.06, so lo is
// point 16, step is one stride and frac ≈ 0.06. Byte 255 gives point 32 with step 0.
void prepareAxis(Axis& a, int size, int stride)
{
    const int m = size - 1;
    for (int v = 0; v < 256; ++v) {
        const double f = v / 255.0 * m;
        const int i0 = std::min(m, int(f));
        const int i1 = std::min(m, i0 + 1);
        a.lo[v] = i0 * stride;
        a.step[v] = (i1 - i0) * stride;
        a.frac[v] = float(f - i0);
    }
}

std::unique_ptr<Prepared> prepare(const LookTable& look)
{
    // The three axis tables come to about 9 KB and live on the heap.
    auto p = std::make_unique<Prepared>();
    prepareAxis(p->r, look.size, 3);
    prepareAxis(p->g, look.size, look.size * 3);
    prepareAxis(p->b, look.size, look.size * look.size * 3);
    p->data = look.data.data();
    return p;
}

// Nearest, ties to even, limited to 0..255.
inline uint32_t storeF(float v)
{
    // Negative values and NaN give 0. Otherwise 2.5 rounds to 2 and 3.5 rounds to 4.
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    // Adding 2^23 leaves no fraction bits in a float: the addition rounds to nearest, ties to even.
    return uint32_t((v + 0x1p23f) - 0x1p23f);
}

// Interpolates the eight lattice points around the colour along red, then green, then blue, and
// blends the result with the input by k. With input 100, lattice value 200 and k 0.5 the result is
// 150; k 0 leaves the input.
inline void lookUp(const Prepared& p, uint32_t r, uint32_t g, uint32_t b, float k, uint32_t out[3])
{
    const float dr = p.r.frac[r], dg = p.g.frac[g], db = p.b.frac[b];
    const int sr = p.r.step[r], sg = p.g.step[g], sb = p.b.step[b];
    // c000 is the lower corner. Green and blue neighbours add their steps here, red ones through
    // sr inside the loop, and a step of 0 at the last point reuses the same point.
    const float* c000 = p.data + p.r.lo[r] + p.g.lo[g] + p.b.lo[b];
    const float* c010 = c000 + sg;
    const float* c001 = c000 + sb;
    const float* c011 = c001 + sg;
    const float in[3] = {float(r), float(g), float(b)};
    for (int c = 0; c < 3; ++c) {
        const float x00 = c000[c] + (c000[c + sr] - c000[c]) * dr;
        const float x10 = c010[c] + (c010[c + sr] - c010[c]) * dr;
        const float x01 = c001[c] + (c001[c + sr] - c001[c]) * dr;
        const float x11 = c011[c] + (c011[c + sr] - c011[c]) * dr;
        const float y0 = x00 + (x10 - x00) * dg;
        const float y1 = x01 + (x11 - x01) * dg;
        const float v = y0 + (y1 - y0) * db;
        out[c] = storeF(in[c] + (v - in[c]) * k);
    }
}

void applyRow(const Prepared& p, const uint32_t* in, uint32_t* px, int n, float k)
{
    // Remembers the last input and output pixel, so a run of equal pixels is looked up once.
    uint32_t lastIn = 0, lastOut = 0;
    bool have = false;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = in[i];
        const uint32_t a = alphaOf(v);
        // Fully transparent pixels are copied as they are.
        if (a == 0) {
            px[i] = v;
            continue;
        }
        // Neighbouring pixels are often the same colour.
        if (have && v == lastIn) {
            px[i] = lastOut;
            continue;
        }
        uint32_t out[3];
        if (a == 255) {
            lookUp(p, redOf(v), greenOf(v), blueOf(v), k, out);
            px[i] = packArgb(255, out[0], out[1], out[2]);
        } else {
            // Partly transparent pixels are mapped as unpremultiplied colour and premultiplied
            // again with their own alpha.
            uint8_t u[4];
            unpremultiply(v, u);
            lookUp(p, u[0], u[1], u[2], k, out);
            px[i] = premultiply(uint8_t(out[0]), uint8_t(out[1]), uint8_t(out[2]), uint8_t(a));
        }
        lastIn = v, lastOut = px[i], have = true;
    }
}

} // namespace

std::span<const BuiltinLook> builtinLooks()
{
    return kLooks;
}

// Linear search over the table; returns nullptr for an unknown id.
const BuiltinLook* findBuiltinLook(std::string_view id)
{
    for (const BuiltinLook& l : kLooks)
        if (l.id == id)
            return &l;
    return nullptr;
}

// Lattice point i on an axis sits at i × 255 / (size − 1), so with size 33 point 16 is 127.5.
// Values outside 0..255 stay in the lattice and are limited only when applied. size must be at
// least 2.
LookTable buildLookFromFn(LookFn fn, int size)
{
    LookTable t;
    t.size = size;
    t.data.reserve(size_t(size) * size * size * 3);
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r) {
                const auto c = fn(r * 255.0 / (size - 1), g * 255.0 / (size - 1), b * 255.0 / (size - 1));
                t.data.insert(t.data.end(), {float(c[0]), float(c[1]), float(c[2])});
            }
    return t;
}

// Works like lookUp, but on floats for a single colour and without the intensity blend. Inputs are
// clamped to 0..255 first, so bake can pass any value.
std::array<float, 3> sampleLook(const LookTable& look, float r, float g, float b)
{
    const int m = look.size - 1;
    auto axis = [m](float v, int& i0, int& i1, float& d) {
        const float f = std::clamp(v, 0.0f, 255.0f) / 255.0f * m;
        i0 = std::min(m, int(f));
        i1 = std::min(m, i0 + 1);
        d = f - i0;
    };
    int r0, r1, g0, g1, b0, b1;
    float dr, dg, db;
    axis(r, r0, r1, dr);
    axis(g, g0, g1, dg);
    axis(b, b0, b1, db);
    std::array<float, 3> out{};
    for (int c = 0; c < 3; ++c) {
        auto lerp = [](float a, float z, float t) { return a + (z - a) * t; };
        const float y0 = lerp(lerp(look.at(r0, g0, b0)[c], look.at(r1, g0, b0)[c], dr),
                              lerp(look.at(r0, g1, b0)[c], look.at(r1, g1, b0)[c], dr), dg);
        const float y1 = lerp(lerp(look.at(r0, g0, b1)[c], look.at(r1, g0, b1)[c], dr),
                              lerp(look.at(r0, g1, b1)[c], look.at(r1, g1, b1)[c], dr), dg);
        out[size_t(c)] = lerp(y0, y1, db);
    }
    return out;
}

// Maps n 4-byte pixels in place on one thread, writing only the first three bytes of each; no
// unpremultiplying is done.
void applyLook(uint8_t* rgba, int n, const LookTable& look, float intensity)
{
    const auto p = prepare(look);
    for (int i = 0; i < n; ++i, rgba += 4) {
        uint32_t out[3];
        lookUp(*p, rgba[0], rgba[1], rgba[2], intensity, out);
        rgba[0] = uint8_t(out[0]), rgba[1] = uint8_t(out[1]), rgba[2] = uint8_t(out[2]);
    }
}

void applyLook(Surface& surface, const LookTable& look, float intensity)
{
    applyLook(surface, surface, look, intensity);
}

void applyLook(const Surface& from, Surface& into, const LookTable& look, float intensity)
{
    // A null source, a size mismatch or a lattice smaller than kMinLookSize leaves into unchanged.
    if (from.isNull() || into.size() != from.size() || look.size < kMinLookSize)
        return;
    const auto p = prepare(look);
    // Taken before writing: when `from` is `into`, its pixels are the ones written.
    uint32_t* out = into.bits();
    const uint32_t* in = &from == &into ? out : from.constBits();
    const size_t inStride = size_t(from.stride()), outStride = size_t(into.stride());
    const int w = from.width();
    // Rows do not depend on each other, so ranges of rows are handed to parallelFor.
    parallelFor(0, from.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            applyRow(*p, in + size_t(y) * inStride, out + size_t(y) * outStride, w, intensity);
    }, 8);
}

} // namespace tc
