/*
 * Parses CSS colour text into Rgba and converts between hex strings, 8-bit RGB and 0..1 HSB for
 * the working colours. parseColor lowercases and trims the text once, then routes it by a leading
 * '#', a parenthesis or plain letters to the hex, function or named-colour path. The setters
 * accept colours through hexToRgb, store them re-formatted by rgbToHex, keep the foreground's HSB
 * fields in step, and notify a Colors change after each accepted update.
 */
#include "core/color.h"

#include "core/editor_state.h"
#include "core/surface.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace tc {
namespace {

// Lowercasing first lets hexDigit and the name comparisons see only lower-case letters; an
// all-blank string comes back empty, which parseColor rejects.
std::string lowerTrimmed(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    const auto b = out.find_first_not_of(" \t\n\r\f");
    if (b == std::string::npos)
        return {};
    const auto e = out.find_last_not_of(" \t\n\r\f");
    return out.substr(b, e - b + 1);
}

// Lower case only, so callers lowercase first; -1 marks a non-hex character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Characters are checked before the length, so a non-hex character fails at any length. Short
// forms repeat each digit through one(), times 17: "f80" gives 255, 136, 0. An alpha byte becomes
// a fraction: "ff000080" gives 128/255, about 0.502.
std::optional<Rgba> parseHex(std::string_view h)
{
    for (char c : h)
        if (hexDigit(c) < 0)
            return std::nullopt;
    auto two = [&](size_t i) { return uint8_t(hexDigit(h[i]) * 16 + hexDigit(h[i + 1])); };
    auto one = [&](size_t i) { return uint8_t(hexDigit(h[i]) * 17); };
    switch (h.size()) {
    case 3: return Rgba{one(0), one(1), one(2), 1.0};
    case 4: return Rgba{one(0), one(1), one(2), one(3) / 255.0};
    case 6: return Rgba{two(0), two(2), two(4), 1.0};
    case 8: return Rgba{two(0), two(2), two(4), two(6) / 255.0};
    default: return std::nullopt;
    }
}

struct Arg {
    double value;
    bool percent;
};

// Splits "a, b, c / d" or "a b c / d" into numeric arguments; "/" is treated as a separator.
std::optional<std::vector<Arg>> parseArgs(std::string_view body)
{
    std::vector<Arg> args;
    size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c == ' ' || c == ',' || c == '/' || c == '\t') {
            ++i;
            continue;
        }
        // "none" is a missing component, which counts as zero.
        if (body.substr(i, 4) == "none") {
            args.push_back({0, false});
            i += 4;
            continue;
        }
        double v = 0;
        const char* begin = body.data() + i;
        const char* end = body.data() + body.size();
        // std::from_chars rejects a leading '+', so it is skipped here; any text that is not a
        // number, such as a stray letter, fails the whole list.
        if (*begin == '+')
            ++begin;
        auto [ptr, ec] = std::from_chars(begin, end, v);
        if (ec != std::errc())
            return std::nullopt;
        i = size_t(ptr - body.data());
        bool percent = false;
        if (i < body.size() && body[i] == '%') {
            percent = true;
            ++i;
        } else {
            // Angle units, in degrees.
            for (const auto& [unit, degrees] : {std::pair<std::string_view, double>{"deg", 1}, {"grad", 0.9},
                                                {"rad", 180 / std::numbers::pi}, {"turn", 360}}) {
                // A number with no unit keeps its value; "0.5turn" becomes 180.
                if (body.substr(i, unit.size()) == unit) {
                    v *= degrees;
                    i += unit.size();
                    break;
                }
            }
        }
        args.push_back({v, percent});
    }
    return args;
}

// A percentage is scaled to 0..255 before clamping and rounding: "50%" gives 127.5, rounded to
// 128; "300" clamps to 255.
uint8_t channel(const Arg& a)
{
    const double v = a.percent ? a.value / 100.0 * 255.0 : a.value;
    return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

double alphaArg(const Arg& a)
{
    return std::clamp(a.percent ? a.value / 100.0 : a.value, 0.0, 1.0);
}

// The arguments are everything between the first '(' and the final ')'. A fourth argument is
// always alpha, for rgb as well as rgba.
std::optional<Rgba> parseFunction(const std::string& s)
{
    const auto open = s.find('(');
    if (open == std::string::npos || s.back() != ')')
        return std::nullopt;
    const std::string name = s.substr(0, open);
    auto args = parseArgs(std::string_view(s).substr(open + 1, s.size() - open - 2));
    if (!args || args->size() < 3 || args->size() > 4)
        return std::nullopt;
    const auto& v = *args;
    const double alpha = v.size() == 4 ? alphaArg(v[3]) : 1.0;
    if (name == "rgb" || name == "rgba")
        return Rgba{channel(v[0]), channel(v[1]), channel(v[2]), alpha};
    if (name == "hsl" || name == "hsla") {
        // Hue is wrapped into 0..1 whatever its sign: -30 becomes 330, then 330/360. Saturation
        // and lightness are divided by 100 whether or not they carried '%'.
        const double h = std::fmod(std::fmod(v[0].value, 360.0) + 360.0, 360.0) / 360.0;
        const double sat = std::clamp(v[1].value / 100.0, 0.0, 1.0);
        const double l = std::clamp(v[2].value / 100.0, 0.0, 1.0);
        // Example hsl(120, 100%, 50%): h = 1/3, q = 1, p = 0; red uses t = 2/3 and gives 0, green
        // t = 1/3 gives 1, blue t = 0 gives 0, so (0, 255, 0).
        const double q = l < 0.5 ? l * (1 + sat) : l + sat - l * sat;
        const double p = 2 * l - q;
        auto to8 = [](double x) { return uint8_t(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
        return Rgba{to8(hueToRgb(p, q, h + 1.0 / 3)), to8(hueToRgb(p, q, h)), to8(hueToRgb(p, q, h - 1.0 / 3)), alpha};
    }
    return std::nullopt;
}

} // namespace

uint32_t Rgba::premultiplied() const
{
    const auto a8 = uint8_t(std::lround(std::clamp(a, 0.0, 1.0) * 255));
    return premultiply(r, g, b, a8);
}

std::string Rgba::hex() const
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (uint8_t c : {r, g, b}) {
        // High nibble, then low: 200 gives "c8".
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::optional<Rgba> parseColor(std::string_view text)
{
    const std::string s = lowerTrimmed(text);
    if (s.empty())
        return std::nullopt;
    if (s[0] == '#')
        return parseHex(std::string_view(s).substr(1));
    if (s.find('(') != std::string::npos)
        return parseFunction(s);
    // Caught before the named lookup, which always yields alpha 1.0.
    if (s == "transparent")
        return Rgba{0, 0, 0, 0.0};
    // Only plain letters reach QColor, so other text that is neither hex nor a function fails
    // here.
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return std::nullopt;
    const QColor named = QColor::fromString(QString::fromStdString(s));
    if (!named.isValid())
        return std::nullopt;
    return Rgba{uint8_t(named.red()), uint8_t(named.green()), uint8_t(named.blue()), 1.0};
}

} // namespace tc

namespace tc {

// Exactly six digits: "#fff" and "#ffffff80" are rejected.
std::optional<Rgb8> hexToRgb(std::string_view hex)
{
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    if (hex.size() != 6)
        return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(hex[size_t(i)])));
        v[i] = hexDigit(c);
        if (v[i] < 0)
            return std::nullopt;
    }
    return Rgb8{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

QString rgbToHex(double r, double g, double b)
{
    // Rounded before clamping: 255.6 rounds to 256, then clamps to 255.
    auto byte = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return QString::asprintf("#%02x%02x%02x", byte(r), byte(g), byte(b));
}

Rgb8 hsbToRgb(double h, double s, double v)
{
    // i is the hue sector and f the position within it; the double modulo folds h = 1 (i = 6) back
    // to sector 0. Example h = 0.5, s = v = 1: i = 3, f = 0, p = 0, q = 1, giving (0, 255, 255).
    const int i = int(std::floor(h * 6));
    const double f = h * 6 - i;
    const double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    double r = 0, g = 0, b = 0;
    switch (((i % 6) + 6) % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    // Rounded half up.
    auto byte = [](double x) { return int(std::floor(x * 255 + 0.5)); };
    return Rgb8{byte(r), byte(g), byte(b)};
}

Hsb rgbToHsb(int r8, int g8, int b8)
{
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsb out;
    out.b = mx;
    // Black gets saturation 0 rather than a division by zero; greys (mx == mn) keep hue 0.
    out.s = mx == 0 ? 0 : (mx - mn) / mx;
    if (mx != mn) {
        const double d = mx - mn;
        // The +6 keeps the hue non-negative: (255, 0, 128) gives (0 - 0.502) + 6 = 5.498, then
        // 0.916.
        if (mx == r)
            out.h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            out.h = (b - r) / d + 2;
        else
            out.h = (r - g) / d + 4;
        out.h /= 6;
    }
    return out;
}

} // namespace tc

namespace tc {

void setFgColor(EditorState& state, const QString& hex)
{
    // Text that is not six hex digits changes nothing and sends no notification.
    const auto rgb = hexToRgb(hex.toStdString());
    if (!rgb)
        return;
    // Stored re-formatted, so fgColor is lower case with a '#'; HSB is recomputed from the bytes,
    // so a grey sets the hue to 0.
    state.fgColor = rgbToHex(rgb->r, rgb->g, rgb->b);
    const Hsb hsb = rgbToHsb(rgb->r, rgb->g, rgb->b);
    state.hue = hsb.h;
    state.sat = hsb.s;
    state.bright = hsb.b;
    notify(state, DocumentChange::Kind::Colors);
}

void setFgColor(EditorState& state, const Hsb& picked)
{
    state.hue = std::clamp(picked.h, 0.0, 1.0);
    state.sat = std::clamp(picked.s, 0.0, 1.0);
    state.bright = std::clamp(picked.b, 0.0, 1.0);
    const Rgb8 c = hsbToRgb(state.hue, state.sat, state.bright);
    state.fgColor = rgbToHex(c.r, c.g, c.b);
    notify(state, DocumentChange::Kind::Colors);
}

void setBgColor(EditorState& state, const QString& hex)
{
    const auto rgb = hexToRgb(hex.toStdString());
    if (!rgb)
        return;
    state.bgColor = rgbToHex(rgb->r, rgb->g, rgb->b);
    notify(state, DocumentChange::Kind::Colors);
}

void swapColors(EditorState& state)
{
    // Saved first because setFgColor overwrites fgColor; the foreground takes the background
    // through the hex setter, so the HSB fields follow it.
    const QString foreground = state.fgColor;
    setFgColor(state, state.bgColor);
    setBgColor(state, foreground);
}

} // namespace tc
