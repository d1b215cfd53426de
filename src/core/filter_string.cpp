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
        const size_t open = s.find('(', i);
        const size_t close = s.find(')', i);
        if (open == std::string::npos || close == std::string::npos || close < open)
            return std::nullopt;
        const std::string name = s.substr(i, open - i);
        std::string arg = s.substr(open + 1, close - open - 1);
        arg.erase(std::remove_if(arg.begin(), arg.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }), arg.end());
        i = close + 1;

        double v = 0;
        auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
        const std::string unit(ptr, static_cast<const char*>(arg.data() + arg.size()));
        if (arg.empty()) {
            // blur() means 0px; the colour functions default to 1.
            v = name == "blur" ? 0.0 : 1.0;
        } else if (ec != std::errc()) {
            return std::nullopt;
        }
        if (v < 0 || !std::isfinite(v))
            return std::nullopt;

        FilterFunction f{};
        if (name == "blur") {
            if (!arg.empty() && unit != "px" && !(unit.empty() && v == 0))
                return std::nullopt;
            f = {FilterFunction::Kind::Blur, v};
        } else {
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

// Consecutive colour functions run as one pass over unpremultiplied values, clamping after
// each function as the filter primitives do.
void applyColorRun(Surface& surface, const FilterFunction* first, const FilterFunction* last)
{
    const bool needsMatrix = std::any_of(first, last, [](const FilterFunction& f) { return f.kind == Kind::Saturate; });
    std::array<uint8_t, 256> lut{};
    if (!needsMatrix) {
        for (int v = 0; v < 256; ++v) {
            double c = v / 255.0;
            for (auto f = first; f != last; ++f) {
                c = f->kind == Kind::Brightness ? c * f->value : (c - 0.5) * f->value + 0.5;
                c = std::clamp(c, 0.0, 1.0);
            }
            lut[v] = uint8_t(std::lround(c * 255.0));
        }
    }
    uint32_t* base = surface.bits();
    const int stride = surface.stride(), w = surface.width();
    parallelFor(0, surface.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = base + size_t(y) * stride;
            for (int x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = alphaOf(p);
                if (a == 0)
                    continue;
                uint8_t px[4];
                unpremultiply(p, px);
                if (!needsMatrix) {
                    row[x] = premultiply(lut[px[0]], lut[px[1]], lut[px[2]], uint8_t(a));
                    continue;
                }
                float r = px[0] / 255.f, g = px[1] / 255.f, b = px[2] / 255.f;
                for (auto f = first; f != last; ++f) {
                    const float k = float(f->value);
                    switch (f->kind) {
                    case Kind::Brightness:
                        r *= k, g *= k, b *= k;
                        break;
                    case Kind::Contrast:
                        r = (r - 0.5f) * k + 0.5f, g = (g - 0.5f) * k + 0.5f, b = (b - 0.5f) * k + 0.5f;
                        break;
                    case Kind::Saturate: {
                        const float nr = (0.213f + 0.787f * k) * r + (0.715f - 0.715f * k) * g + (0.072f - 0.072f * k) * b;
                        const float ng = (0.213f - 0.213f * k) * r + (0.715f + 0.285f * k) * g + (0.072f - 0.072f * k) * b;
                        const float nb = (0.213f - 0.213f * k) * r + (0.715f - 0.715f * k) * g + (0.072f + 0.928f * k) * b;
                        r = nr, g = ng, b = nb;
                        break;
                    }
                    case Kind::Blur:
                        break;
                    }
                    r = std::clamp(r, 0.f, 1.f), g = std::clamp(g, 0.f, 1.f), b = std::clamp(b, 0.f, 1.f);
                }
                row[x] = premultiply(uint8_t(r * 255.f + 0.5f), uint8_t(g * 255.f + 0.5f), uint8_t(b * 255.f + 0.5f), uint8_t(a));
            }
        }
    }, 16);
}

} // namespace

void applyFilterChain(Surface& surface, const FilterChain& chain, double blurScale)
{
    const auto& fs = chain.functions;
    size_t i = 0;
    while (i < fs.size()) {
        if (fs[i].kind == Kind::Blur) {
            gaussianBlur(surface, fs[i].value * blurScale);
            ++i;
            continue;
        }
        size_t j = i;
        while (j < fs.size() && fs[j].kind != Kind::Blur)
            ++j;
        applyColorRun(surface, fs.data() + i, fs.data() + j);
        i = j;
    }
}

} // namespace tc
