/*
 * Colour presets built from brightness/contrast, hue/saturation, colour balance, grey and sepia
 * steps, applied at an intensity percentage to straight RGBA rows or to a region of a
 * premultiplied surface. Compiled turns the steps into Ops once per call: table steps become
 * 256-entry lookups per channel, consecutive ones folding into one set, while the rest keep their
 * scaled parameters. runRow runs the Ops on each pixel, reusing the previous result when RGB
 * repeats. The surface overload unpremultiplies each row into a buffer, runs it and packs it back,
 * splitting rows across parallelFor.
 */
#include "imaging/effect_presets.h"

#include "core/color.h"
#include "core/parallel.h"
#include "imaging/pixel_math.h"

#include <cmath>
#include <vector>

namespace tc {
namespace {

using K = PresetStep::Kind;
constexpr PresetStep bc(double b, double c) { return {K::BrightnessContrast, b, c}; }
constexpr PresetStep hs(double h, double s, double l) { return {K::HueSaturation, h, s, l}; }
constexpr PresetStep cb(double r, double g, double b) { return {K::ColorBalance, r, g, b}; }
constexpr PresetStep gray{K::Gray};
constexpr PresetStep sepia{K::Sepia};

// Each preset's steps run in the listed order.
constexpr EffectPreset kPresets[] = {
    {"vivid", "Vivid", {bc(8, 18), hs(0, 25, 0)}},
    {"moody", "Moody", {bc(-5, 25), hs(0, -15, -5)}},
    {"warm", "Warm", {bc(3, 8), cb(20, 5, -25)}},
    {"cool", "Cool", {bc(2, 10), cb(-20, 0, 25)}},
    {"fade", "Fade", {bc(12, -20), hs(0, -20, 0)}},
    {"bw", "B&W", {gray, bc(0, 15)}},
    {"vintage", "Vintage", {sepia, bc(5, -10)}},
    {"pop", "Pop", {bc(5, 20), hs(0, 40, 0)}},
    {"dramatic", "Dramatic", {bc(-10, 35), hs(0, -10, 0)}},
    {"noir", "Noir", {gray, bc(-8, 40)}},
};

using Table = std::array<uint8_t, 256>;

// A per-channel step as three tables.
std::array<Table, 3> channelTables(const PresetStep& s, double k)
{
    std::array<Table, 3> t{};
    if (s.kind == K::BrightnessContrast) {
        const double b = s.p1 * k, c = s.p2 * k;
        // Contrast factor, 1 when c is 0; bc(8, 18) at full intensity gives about 1.15, so value
        // 200 becomes about 1.15 * 72 + 128 + 20.4, roughly 231, before storeByte.
        const double f = 259 * (c + 255) / (255 * (259 - c));
        for (int v = 0; v < 256; ++v)
            t[0][v] = t[1][v] = t[2][v] = storeByte(clampByte(f * (v - 128) + 128 + 2.55 * b));
    } else {
        // Colour balance shifts each channel by its parameter times 1.28 times intensity: cb(20,
        // 5, -25) at 100 adds 25.6, 6.4 and -32.
        const double shift[3] = {s.p1 * k * 1.28, s.p2 * k * 1.28, s.p3 * k * 1.28};
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                t[c][v] = storeByte(clampByte(v + shift[c]));
    }
    return t;
}

void hueSaturation(uint8_t* p, double dh, double ds, double dl)
{
    Hsl c = rgbToHsl(p[0], p[1], p[2]);
    // Hue is in turns; adding 1 before fmod keeps a shift above -1 inside 0..1.
    c.h = std::fmod(c.h + dh + 1, 1.0);
    c.s = std::clamp(c.s + ds, 0.0, 1.0);
    c.l = std::clamp(c.l + dl, 0.0, 1.0);
    // Zero saturation gives grey at lightness times 255.
    if (c.s == 0) {
        p[0] = p[1] = p[2] = storeByte(clampByte(c.l * 255));
        return;
    }
    // q and pp bound the HSL-to-RGB conversion; the channels sample hueToRgb a third of a turn
    // apart.
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double pp = 2 * c.l - q;
    p[0] = storeByte(clampByte(hueToRgb(pp, q, c.h + 1.0 / 3) * 255));
    p[1] = storeByte(clampByte(hueToRgb(pp, q, c.h) * 255));
    p[2] = storeByte(clampByte(hueToRgb(pp, q, c.h - 1.0 / 3) * 255));
}

void mix(uint8_t* p, const double to[3], double k)
{
    // Linear blend towards `to` by k.
    for (int c = 0; c < 3; ++c)
        p[c] = storeByte(clampByte(p[c] * (1 - k) + to[c] * k));
}

// A preset compiled for one intensity: consecutive per-channel steps fold into one set of tables.
struct Op {
    K kind;
    // tables serve ColorBalance ops; a, b and c hold hue, saturation and lightness deltas, or a
    // alone holds the blend strength for Gray and Sepia.
    std::array<Table, 3> tables{};
    double a = 0, b = 0, c = 0;
};

class Compiled {
public:
    Compiled(std::span<const PresetStep> steps, double intensity)
    {
        const double k = intensity / 100;
        for (const PresetStep& s : steps) {
            if (s.kind == K::BrightnessContrast || s.kind == K::ColorBalance) {
                const auto t = channelTables(s, k);
                // When the previous op is also tables, the new table is applied after it,
                // composed[v] = t[old[v]], so one lookup does both steps.
                if (!m_ops.empty() && m_ops.back().kind == K::ColorBalance) {
                    for (int c = 0; c < 3; ++c)
                        for (int v = 0; v < 256; ++v)
                            m_ops.back().tables[c][v] = t[c][m_ops.back().tables[c][v]];
                } else {
                    m_ops.push_back({K::ColorBalance, t}); // every table op shares this kind
                }
            } else if (s.kind == K::HueSaturation) {
                // Hue degrees become turns and saturation and lightness percentages become
                // fractions, each scaled by intensity.
                m_ops.push_back({K::HueSaturation, {}, s.p1 * k / 360, s.p2 * k / 100, s.p3 * k / 100});
            } else {
                // Gray and Sepia keep only k as blend strength, so intensity 50 blends halfway.
                m_ops.push_back({s.kind, {}, k});
            }
        }
    }

    void run(uint8_t* p) const
    {
        for (const Op& op : m_ops) {
            switch (op.kind) {
            case K::ColorBalance:
                p[0] = op.tables[0][p[0]], p[1] = op.tables[1][p[1]], p[2] = op.tables[2][p[2]];
                break;
            case K::HueSaturation:
                hueSaturation(p, op.a, op.b, op.c);
                break;
            case K::Gray: {
                const double g = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                const double to[3] = {g, g, g};
                mix(p, to, op.a);
                break;
            }
            case K::Sepia: {
                const double r = p[0], g = p[1], b = p[2];
                const double to[3] = {0.393 * r + 0.769 * g + 0.189 * b, 0.349 * r + 0.686 * g + 0.168 * b,
                                      0.272 * r + 0.534 * g + 0.131 * b};
                mix(p, to, op.a);
                break;
            }
            // The constructor never stores this kind, since table steps are all tagged
            // ColorBalance.
            case K::BrightnessContrast:
                break;
            }
        }
    }

    // Neighbouring pixels are often the same colour; the per-pixel steps cost far more than a compare.
    void runRow(uint8_t* rgba, int n) const
    {
        // No 24-bit key equals 0xffffffff, so the first pixel is always computed.
        uint32_t lastIn = 0xffffffff;
        uint8_t lastOut[3] = {};
        for (int i = 0; i < n; ++i, rgba += 4) {
            // Only RGB forms the key; alpha is neither compared nor changed.
            const uint32_t key = uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
            if (key == lastIn) {
                rgba[0] = lastOut[0], rgba[1] = lastOut[1], rgba[2] = lastOut[2];
                continue;
            }
            lastIn = key;
            run(rgba);
            lastOut[0] = rgba[0], lastOut[1] = rgba[1], lastOut[2] = rgba[2];
        }
    }

private:
    std::vector<Op> m_ops;
};

} // namespace

std::span<const EffectPreset> effectPresets()
{
    return kPresets;
}

const EffectPreset* findEffectPreset(std::string_view id)
{
    for (const EffectPreset& p : kPresets)
        if (p.id == id)
            return &p;
    return nullptr;
}

void fxApplyStep(uint8_t* rgba, int n, const PresetStep& step, double intensity)
{
    // Compiled anew on each call.
    Compiled(std::span(&step, 1), intensity).runRow(rgba, n);
}

void applyEffectPreset(uint8_t* rgba, int n, const EffectPreset& preset, double intensity)
{
    Compiled(preset.steps, intensity).runRow(rgba, n);
}

void applyEffectPreset(const Surface& from, Surface& into, QRect region, const EffectPreset& preset, double intensity)
{
    region &= from.rect();
    if (region.isEmpty() || into.size() != from.size())
        return;
    const Compiled compiled(preset.steps, intensity);
    uint32_t* out = into.bits(region);
    // When both are the same surface, input and output share one pointer; each row is copied into
    // the buffer and each pixel's source read before its write.
    const uint32_t* in = &from == &into ? out : from.constBits();
    const size_t inStride = size_t(from.stride()), outStride = size_t(into.stride());
    const int x0 = region.left(), w = region.width();
    // Rows of the region are split across tasks, each with its own buffer.
    parallelFor(region.top(), region.bottom() + 1, [&](int y0, int y1) {
        std::vector<uint8_t> row(size_t(w) * 4);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* src = in + size_t(y) * inStride + x0;
            uint32_t* dst = out + size_t(y) * outStride + x0;
            for (int x = 0; x < w; ++x)
                unpremultiply(src[x], row.data() + size_t(x) * 4);
            compiled.runRow(row.data(), w);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row.data() + size_t(x) * 4;
                const uint32_t a = alphaOf(src[x]);
                // Opaque pixels are packed directly, fully transparent ones keep their source
                // value, and the rest are premultiplied again with their original alpha.
                dst[x] = a == 255 ? packArgb(255, p[0], p[1], p[2]) : a == 0 ? src[x] : premultiply(p[0], p[1], p[2], uint8_t(a));
            }
        }
    }, 8);
}

} // namespace tc
