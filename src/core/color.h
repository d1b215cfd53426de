#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tc {

// An sRGB colour with 8-bit channels and an alpha from 0 to 1, not premultiplied.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0;
    double a = 1.0;

    bool operator==(const Rgba&) const = default;
    bool isTransparent() const { return a <= 0.0; }
    QColor toQColor() const { return QColor::fromRgbF(r / 255.f, g / 255.f, b / 255.f, float(a)); }
    // Premultiplied ARGB32 word, as the canvas stores the colour.
    uint32_t premultiplied() const;
    // "#rrggbb", ignoring alpha.
    std::string hex() const;
};

// CSS colour strings in the forms the editor writes and accepts: "#rgb", "#rgba", "#rrggbb",
// "#rrggbbaa", rgb()/rgba() and hsl()/hsla() with commas or blanks, numbers or percentages,
// the CSS named colours and "transparent". Case and surrounding blanks are ignored.
std::optional<Rgba> parseColor(std::string_view text);

} // namespace tc

namespace tc {

struct Rgb8 {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};
struct Hsb {
    double h = 0, s = 0, b = 0; // each 0..1
};

// One channel of the standard HSL-to-RGB conversion, 0..1, for hue offset t (brought into 0..1).
inline double hueToRgb(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// "#rrggbb" (either case, "#" optional) to bytes; nothing for anything else.
std::optional<Rgb8> hexToRgb(std::string_view hex);
// Bytes, rounded and limited to 0..255, to "#" and six lower-case hex digits.
QString rgbToHex(double r, double g, double b);
Rgb8 hsbToRgb(double h, double s, double v);
Hsb rgbToHsb(int r, int g, int b);

struct EditorState;

// The working colours. Each announces the change; the interface brings its controls in line.
// Every change of a working colour goes through these setters.
void setFgColor(EditorState& state, const QString& hex);
// The picker's drags: the HSB state is kept as dragged (the hue survives greys) and the
// foreground colour follows it.
void setFgColor(EditorState& state, const Hsb& picked);
void setBgColor(EditorState& state, const QString& hex);
void swapColors(EditorState& state);

} // namespace tc
