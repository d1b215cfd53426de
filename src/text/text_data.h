#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tc {

// The text record of a text layer, from which its pixels can be rebuilt at any time. The same
// record is the options of a render: a stored record with changes laid over it renders again.
// Colours are "#rrggbb". Fields whose absence means something (the older single-effect form,
// a fill taken from `color`) are optional.

enum class TextAlignment { Left, Center, Right };
enum class TextWarp { None, Arc, Arch, Wave, Flag, Bulge, Twist, Inflate, Squeeze, Fisheye, Circle };
enum class TextFillType { Solid, Linear, Radial };
enum class ExtrusionAngle { BottomRight, BottomLeft, TopRight, TopLeft, Bottom, Right };
enum class BevelStyle { Raised, Sunken, Pillow };

template <class E>
struct EnumName {
    E value;
    std::string_view name;
};

inline constexpr std::array<EnumName<TextAlignment>, 3> kTextAlignments{{
    {TextAlignment::Left, "left"}, {TextAlignment::Center, "center"}, {TextAlignment::Right, "right"},
}};
inline constexpr std::array<EnumName<TextWarp>, 11> kTextWarps{{
    {TextWarp::None, "none"},       {TextWarp::Arc, "arc"},         {TextWarp::Arch, "arch"},
    {TextWarp::Wave, "wave"},       {TextWarp::Flag, "flag"},       {TextWarp::Bulge, "bulge"},
    {TextWarp::Twist, "twist"},     {TextWarp::Inflate, "inflate"}, {TextWarp::Squeeze, "squeeze"},
    {TextWarp::Fisheye, "fisheye"}, {TextWarp::Circle, "circle"},
}};
inline constexpr std::array<EnumName<TextFillType>, 3> kTextFillTypes{{
    {TextFillType::Solid, "solid"}, {TextFillType::Linear, "linear"}, {TextFillType::Radial, "radial"},
}};
inline constexpr std::array<EnumName<ExtrusionAngle>, 6> kExtrusionAngles{{
    {ExtrusionAngle::BottomRight, "br"}, {ExtrusionAngle::BottomLeft, "bl"}, {ExtrusionAngle::TopRight, "tr"},
    {ExtrusionAngle::TopLeft, "tl"},     {ExtrusionAngle::Bottom, "b"},      {ExtrusionAngle::Right, "r"},
}};
inline constexpr std::array<EnumName<BevelStyle>, 3> kBevelStyles{{
    {BevelStyle::Raised, "raised"}, {BevelStyle::Sunken, "sunken"}, {BevelStyle::Pillow, "pillow"},
}};

template <class E, size_t N>
std::optional<E> enumFromName(const std::array<EnumName<E>, N>& table, std::string_view name)
{
    for (const auto& row : table)
        if (row.name == name)
            return row.value;
    return std::nullopt;
}

template <class E, size_t N>
std::string_view enumName(const std::array<EnumName<E>, N>& table, E value)
{
    for (const auto& row : table)
        if (row.value == value)
            return row.name;
    return table[0].name;
}

struct TextFill {
    TextFillType type = TextFillType::Solid;
    QString color = "#ffffff"; // solid
    QString color1 = "#ffffff", color2 = "#000000";
    double angle = 0; // degrees, linear only; 0 points right, clockwise
    bool operator==(const TextFill&) const = default;
};

struct TextOutline {
    double size = 0; // drawn only when above 0
    QString color = "#000000";
    bool operator==(const TextOutline&) const = default;
};

struct TextShadow {
    double offsetX = 0, offsetY = 0;
    double blur = 0;
    QString color = "#000000";
    double opacity = 100; // percent; 0 counts as 100
    bool operator==(const TextShadow&) const = default;
};

struct TextGlow {
    bool enabled = false;
    double blur = 15;
    QString color = "#00ffff";
    double spread = 3;
    bool operator==(const TextGlow&) const = default;
};

struct TextBackground {
    bool enabled = false;
    QString color = "#000000";
    double padding = 8;
    double radius = 0;
    bool perLine = false;
    bool operator==(const TextBackground&) const = default;
};

struct TextMask {
    bool enabled = false;
    QString imageData; // a PNG, JPEG or WebP data URL
    bool operator==(const TextMask&) const = default;
};

struct TextExtrusion {
    bool enabled = false;
    double depth = 0; // drawn only when above 0
    QString color = "#333333";
    ExtrusionAngle angle = ExtrusionAngle::BottomRight;
    bool operator==(const TextExtrusion&) const = default;
};

struct TextBevel {
    bool enabled = false;
    BevelStyle style = BevelStyle::Raised;
    double depth = 2;    // 0 counts as 2
    double softness = 1; // 0 counts as 1
    bool operator==(const TextBevel&) const = default;
};

struct TextInnerShadow {
    bool enabled = false;
    double x = 0, y = 0;
    double blur = 0;
    QString color = "#000000";
    bool operator==(const TextInnerShadow&) const = default;
};

struct TextBox {
    double width = 0, height = 0; // document px; 0 leaves that side to the text
    bool operator==(const TextBox&) const = default;
};

struct TextData {
    QString text; // a line feed starts a new line
    QString font = "Outfit";
    double size = 24; // document px
    bool bold = false;
    bool italic = false;
    std::optional<QString> color; // the solid fill's colour; taken by a missing fill
    TextAlignment align = TextAlignment::Left;
    double lineHeight = 130;  // percent of size between line tops
    double letterSpacing = 0; // px after each character, may be negative
    bool underline = false;
    bool strikethrough = false;
    TextWarp warp = TextWarp::None;
    double warpAmount = 50; // -100..100; 0 counts as 50
    std::optional<TextFill> fill;
    // Missing lists fall back to the single-effect fields below (older records).
    std::optional<std::vector<TextOutline>> outlines;
    std::optional<std::vector<TextShadow>> shadows; // the first is drawn on top
    TextGlow glow;
    bool vertical = false; // one character per line
    std::optional<TextBox> textBox;
    std::optional<TextBackground> bgFill;
    std::optional<TextMask> mask;
    std::optional<TextExtrusion> extrusion;
    std::optional<TextBevel> bevel;
    std::optional<TextInnerShadow> innerShadow;
    // Summaries of the first outline and shadow; in older records, the only effects.
    double strokeWidth = 0;
    QString strokeColor = "#000000";
    double shadowBlur = 0;
    QString shadowColor = "#000000";
    // Written by the engine: the padding around the text inside the surface, and the room above
    // the first line.
    double _effectPad = 10;
    double _extraTop = 0;
    // The document point where the text was placed for editing.
    double x = 0, y = 0;

    bool operator==(const TextData&) const = default;
};

// The outlines and shadows a render draws: the lists, or for older records one entry built from
// strokeWidth / shadowBlur when those are above 0.
std::vector<TextOutline> effectiveOutlines(const TextData& text);
std::vector<TextShadow> effectiveShadows(const TextData& text);
// The fill a render uses: the record's, or solid in `color` ("#ffffff" when missing).
TextFill effectiveFill(const TextData& text);
// 0 counts as 50.
double effectiveWarpAmount(const TextData& text);

// Characters as the text features count them: grapheme clusters for placement (an accent, a
// flag or a joined emoji stays whole), code points for counts and cuts.
std::vector<QString> graphemes(const QString& text);
int codePointCount(const QString& text);
// The first `count` code points; never splits a surrogate pair.
QString leftCodePoints(const QString& text, int count);

// "Text: " + the first 16 characters.
QString textLayerName(const QString& text);

} // namespace tc
