/*
 * Turns CSS filter strings into a FilterChain and applies that chain to premultiplied surfaces.
 * parseFilter lowercases and trims the text, then reads name(argument) pairs in order and rejects
 * the whole string on any bad piece. applyFilterChain walks the chain: each blur goes to
 * gaussianBlur with its deviation scaled, and each unbroken run of colour functions becomes one
 * ColorPipeline that is applied to every pixel, with rows spread across workers. A pipeline builds
 * its transfer tables and saturate matrices once, and when the run has no saturate step it also
 * folds the run into one table used for opaque pixels.
 */
#include "core/filter_string.h"

#include "core/blur.h"
#include "core/parallel.h"
#include "core/surface.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace tc {

// Blurs stack, since each one spreads the previous result further, so their extents add up; colour
// functions move no pixels. For example, blur(2px) blur(3px) at scale 2 gives blurExtent(4) +
// blurExtent(6).
int FilterChain::margin(double scale) const
{
    int m = 0;
    for (const auto& f : functions)
        if (f.kind == FilterFunction::Kind::Blur)
            m += blurExtent(f.value * scale);
    return m;
}

std::optional<FilterChain> parseFilter(std::string_view text)
{
    std::string s;
    for (char c : text)
        s.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    auto skipBlanks = [&](size_t& i) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
    };
    // A blank or whitespace-only string yields nothing; trimming first lets "  none " match below.
    const auto b = s.find_first_not_of(" \t\n\r\f");
    if (b == std::string::npos)
        return std::nullopt;
    s = s.substr(b, s.find_last_not_of(" \t\n\r\f") - b + 1);
    if (s == "none")
        return FilterChain{};
    size_t i = 0;
    FilterChain chain;
    while (true) {
        skipBlanks(i);
        if (i >= s.size())
            break;
        // The name is the text from the current position up to '(', taken as it stands, and the
        // argument runs to the first ')'; a missing or misplaced parenthesis rejects the string.
        const size_t open = s.find('(', i);
        const size_t close = s.find(')', i);
        if (open == std::string::npos || close == std::string::npos || close < open)
            return std::nullopt;
        const std::string name = s.substr(i, open - i);
        std::string arg = s.substr(open + 1, close - open - 1);
        // Blanks inside the argument are dropped, so "2 px" reads as "2px".
        arg.erase(std::remove_if(arg.begin(), arg.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }), arg.end());
        i = close + 1;

        double v = 0;
        // The number is read from the front and whatever follows is the unit: "50%" gives 50 and
        // "%". When the argument is empty, the parse error is ignored because of the branch below.
        auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
        const std::string unit(ptr, static_cast<const char*>(arg.data() + arg.size()));
        if (arg.empty()) {
            // blur() means 0px; the colour functions default to 1.
            v = name == "blur" ? 0.0 : 1.0;
        } else if (ec != std::errc()) {
            return std::nullopt;
        }
        // from_chars also accepts "inf" and "nan", so this check is what rejects them, along with
        // negative values.
        if (v < 0 || !std::isfinite(v))
            return std::nullopt;

        FilterFunction f{};
        if (name == "blur") {
            // blur needs "px" unless its argument is empty or a bare zero: "blur(0)" passes and
            // "blur(2)" fails.
            if (!arg.empty() && unit != "px" && !(unit.empty() && v == 0))
                return std::nullopt;
            f = {FilterFunction::Kind::Blur, v};
        } else {
            // Percentages become factors: "150%" gives 1.5.
            if (unit == "%")
                v /= 100.0;
            else if (!unit.empty())
                return std::nullopt;
            if (name == "brightness")
                f = {FilterFunction::Kind::Brightness, v};
            else if (name == "contrast")
                f = {FilterFunction::Kind::Contrast, v};
            else if (name == "saturate")
                f = {FilterFunction::Kind::Saturate, v};
            else
                return std::nullopt;
        }
        chain.functions.push_back(f);
    }
    if (chain.functions.empty())
        return std::nullopt;
    return chain;
}

namespace {

using Kind = FilterFunction::Kind;

// The colour functions follow a browser's filter primitives to the bit, in single precision:
// each pixel is unpremultiplied in float; brightness() and contrast() are linear transfer
// tables over bytes that truncate, floor(clamp(slope v + 255 intercept)), applied one function
// after the other; saturate() applies its matrix in float; the result is premultiplied and
// rounded once (ties to even, as the float store does).
struct ColorRun {
    const FilterFunction* first;
    const FilterFunction* last;
};

// The transfer table of brightness(k) or contrast(k): slope and intercept are single floats
// and the sum is formed in single precision (double steps that round to float exactly so).
std::array<uint8_t, 256> transferTable(const FilterFunction& f)
{
    // Brightness has an intercept of 0. Contrast uses 0.5 - 0.5k, so contrast(2) has an offset of
    // -127.5, which maps byte 128 to 128.5, stored as 128, and byte 0 to -127.5, clamped to 0.
    const float slope = float(f.value);
    const float intercept = f.kind == Kind::Brightness ? 0.f : float(-0.5 * f.value + 0.5);
    const float offset = float(255.0 * double(intercept));
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const float scaled = float(double(slope) * v);
        const float value = float(double(scaled) + double(offset));
        // Converting to uint8_t truncates toward zero, which gives the floor of the clamped value.
        table[size_t(v)] = uint8_t(std::clamp(value, 0.f, 255.f));
    }
    return table;
}

struct Matrix3 {
    float m[3][3];
};

// The Filter Effects saturate matrix from single-precision constants, each entry rounded once.
Matrix3 saturateMatrix(double factor)
{
    // k is rounded to float first, then each entry is summed in double and rounded once. Each row
    // sums to 1 for any k, so greys stay grey.
    const double k = float(factor);
    auto entry = [k](float base, float slope) { return float(double(base) + double(slope) * k); };
    return {{{entry(0.213f, 0.787f), entry(0.715f, -0.715f), entry(0.072f, -0.072f)},
             {entry(0.213f, -0.213f), entry(0.715f, 0.285f), entry(0.072f, -0.072f)},
             {entry(0.213f, -0.213f), entry(0.715f, -0.715f), entry(0.072f, 0.928f)}}};
}

// Float steps between bytes and unit values, as the browser's pipeline takes them.
constexpr float kInv255 = 1.0f / 255.0f;

int roundToByte(float unit)
{
    // nearbyint follows the current rounding mode, which by default rounds ties to even.
    return int(std::nearbyint(std::clamp(unit, 0.f, 1.f) * 255.f));
}

class ColorPipeline {
public:
    explicit ColorPipeline(ColorRun run)
    {
        for (auto f = run.first; f != run.last; ++f) {
            if (f->kind == Kind::Saturate)
                m_steps.push_back(Step{saturateMatrix(f->value), {}, true});
            else
                m_steps.push_back(Step{{}, transferTable(*f), false});
        }
        // The opaque table is only valid when every step is a per-byte table.
        m_tablesOnly = std::none_of(m_steps.begin(), m_steps.end(), [](const Step& s) { return s.matrix; });
        if (m_tablesOnly)
            buildOpaqueTable();
    }

    uint32_t apply(uint32_t p) const
    {
        const uint32_t a = alphaOf(p);
        // A pixel with zero alpha has nothing to unpremultiply and is returned as is.
        if (a == 0)
            return p;
        if (m_tablesOnly && a == 255)
            return packArgb(a, m_opaque[redOf(p)], m_opaque[greenOf(p)], m_opaque[blueOf(p)]);
        float c[3] = {unpremultiplied(redOf(p), a), unpremultiplied(greenOf(p), a), unpremultiplied(blueOf(p), a)};
        run(c);
        return packArgb(a, premultiplied(c[0], a), premultiplied(c[1], a), premultiplied(c[2], a));
    }

private:
    struct Step {
        Matrix3 m;
        std::array<uint8_t, 256> table;
        bool matrix;
    };

    static float unpremultiplied(uint32_t c, uint32_t a)
    {
        const float alpha = float(a) * kInv255;
        // The clamp keeps stray channels that exceed their alpha at 1.
        return std::clamp(float(c) * kInv255 * (1.0f / alpha), 0.f, 1.f);
    }
    static uint32_t premultiplied(float c, uint32_t a)
    {
        return uint32_t(std::nearbyint(c * (float(a) * kInv255) * 255.f));
    }

    void run(float c[3]) const
    {
        for (const Step& s : m_steps) {
            if (!s.matrix) {
                for (int i = 0; i < 3; ++i)
                    c[i] = float(s.table[size_t(roundToByte(c[i]))]) * kInv255;
                continue;
            }
            float out[3];
            for (int i = 0; i < 3; ++i) {
                // The first two products are summed before the third; this addition order fixes
                // the float rounding.
                const float dot = s.m.m[i][0] * c[0] + s.m.m[i][1] * c[1];
                out[i] = std::clamp(dot + s.m.m[i][2] * c[2], 0.f, 1.f);
            }
            std::copy_n(out, 3, c);
        }
    }

    // Opaque pixels pass through tables alone byte for byte (unpremultiplying by an alpha of
    // 1 is exact), so the whole chain is one table for them.
    void buildOpaqueTable()
    {
        for (uint32_t c = 0; c < 256; ++c) {
            // Table steps treat each channel alike, so only the first lane is carried.
            float v[3] = {float(c) * kInv255, 0, 0};
            run(v);
            m_opaque[c] = uint8_t(premultiplied(v[0], 255));
        }
    }

    std::vector<Step> m_steps;
    bool m_tablesOnly = false;
    std::array<uint8_t, 256> m_opaque{};
};

void applyColorRun(Surface& surface, const FilterFunction* first, const FilterFunction* last)
{
    const ColorPipeline pipeline(ColorRun{first, last});
    uint32_t* base = surface.bits();
    const int stride = surface.stride(), w = surface.width();
    // Rows are independent and the pipeline is only read, so the worker threads share it.
    parallelFor(0, surface.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = base + size_t(y) * stride;
            for (int x = 0; x < w; ++x)
                row[x] = pipeline.apply(row[x]);
        }
    }, 16);
}

} // namespace

void applyFilterChain(Surface& surface, const FilterChain& chain, double blurScale)
{
    const auto& fs = chain.functions;
    size_t i = 0;
    while (i < fs.size()) {
        // A blur ends a colour run; the functions keep their written order.
        if (fs[i].kind == Kind::Blur) {
            gaussianBlur(surface, fs[i].value * blurScale);
            ++i;
            continue;
        }
        size_t j = i;
        // The run reaches up to the next blur or to the chain's end, and it is applied in one pass
        // over the surface.
        while (j < fs.size() && fs[j].kind != Kind::Blur)
            ++j;
        applyColorRun(surface, fs.data() + i, fs.data() + j);
        i = j;
    }
}

} // namespace tc
