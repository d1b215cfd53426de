/*
 * Builds the tiles of Pattern Fill and runs the command. patternFill prompts for "name,size",
 * parsePatternAnswer splits the answer, findPattern looks the name up in the five-entry kPatterns
 * table, and clampPatternSize limits the size by kMaxPatternTile and by the area openLayerArea
 * opens. makePatternTile paints a white square of side × size pixels and lets the pattern's draw
 * function add its marks. The tile becomes a Canvas2D pattern fill style that fills the layer's
 * fill polygon, and finishLayerDrawing closes the edit.
 */
#include "tools/pattern_fill.h"

#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "tools/layer_drawing.h"

#include <QStringList>

#include <algorithm>
#include <numbers>
#include <optional>

namespace tc {
namespace {

constexpr Rgba kWhite{255, 255, 255, 1.0};
constexpr Rgba kLight{0xcc, 0xcc, 0xcc, 1.0};
constexpr Rgba kDark{0x33, 0x33, 0x33, 1.0};

// The tile is 2 × sz square: light squares go at the top-left and bottom-right, and the other two
// quarters keep the white ground.
void drawCheckerboard(Canvas2D& c, double sz)
{
    c.setFillStyle(kLight);
    c.fillRect(0, 0, sz, sz);
    c.fillRect(sz, sz, sz, sz);
}

// One dark band over the top half of a one-size tile, so the stripes are horizontal, each as tall
// as the white gap between them.
void drawStripes(Canvas2D& c, double sz)
{
    c.setFillStyle(kDark);
    c.fillRect(0, 0, sz, sz / 2);
}

void drawDots(Canvas2D& c, double sz)
{
    c.setFillStyle(kDark);
    c.beginPath();
    // The radius is a quarter of the tile, so a dot's diameter is half the tile. At size 20 that
    // gives a 10-pixel dot centred at (10, 10).
    c.arc(sz / 2, sz / 2, sz / 4, 0, 2 * std::numbers::pi);
    c.fill();
}

// Three parallel lines, so that the diagonals run on across neighbouring tiles.
void drawDiagonal(Canvas2D& c, double sz)
{
    c.setStrokeStyle(kDark);
    c.setLineWidth(2);
    c.beginPath();
    c.moveTo(0, sz);
    c.lineTo(sz, 0);
    c.moveTo(-sz / 2, sz / 2);
    c.lineTo(sz / 2, -sz / 2);
    // The extra lines are the main diagonal moved half a tile up-left and half a tile down-right.
    c.moveTo(sz / 2, 1.5 * sz);
    c.lineTo(1.5 * sz, sz / 2);
    c.stroke();
}

// On whole pixels: a line along the tile's edge would otherwise cover two half pixels.
void drawGrid(Canvas2D& c, double sz)
{
    c.setStrokeStyle(kLight);
    c.setLineWidth(1);
    // At size 20 the line centres run from 0.5 to 19.5, so a 1-wide line covers pixel columns and
    // rows 0 and 19 exactly.
    c.strokeRect(0.5, 0.5, sz - 1, sz - 1);
}

// The middle field is the tile's side in multiples of the size. Only the checkerboard needs two
// sizes to hold one full repeat.
const std::array<PatternInfo, 5> kPatterns{{
    {"checkerboard", 2, drawCheckerboard},
    {"stripes", 1, drawStripes},
    {"dots", 1, drawDots},
    {"diagonal", 1, drawDiagonal},
    {"grid", 1, drawGrid},
}};

QString patternPrompt()
{
    QStringList names;
    for (const PatternInfo& p : kPatterns)
        names << QString::fromUtf8(p.name.data(), qsizetype(p.name.size()));
    // Names are listed in table order, the same order patternTable returns.
    return "Pattern: " + names.join(", ") + "\nScale (px): enter as \"pattern,size\" e.g. \"checkerboard,20\"";
}

// parseInt: blanks, an optional sign, then digits; nothing when there are no digits.
std::optional<long long> leadingInteger(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    const qsizetype digits = i;
    long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        v = std::min(v * 10 + (t[i].unicode() - '0'), 1LL << 40);
    // No digit after the optional sign gives nothing. "", "+" and "px" all return nullopt.
    if (i == digits)
        return std::nullopt;
    return negative ? -v : v;
}

} // namespace

const std::array<PatternInfo, 5>& patternTable()
{
    return kPatterns;
}

const PatternInfo* findPattern(std::string_view name)
{
    for (const PatternInfo& p : kPatterns)
        if (p.name == name)
            return &p;
    return nullptr;
}

PatternRequest parsePatternAnswer(const QString& answer)
{
    const QStringList parts = answer.split(',');
    PatternRequest r;
    r.name = parts.value(0).trimmed().toLower();
    // "dots, 15px" gives size 15, because reading stops at the 'p'. "dots,0", "dots,-5" and
    // "dots,x" keep the default of 20.
    if (parts.size() > 1)
        if (const auto v = leadingInteger(parts[1]); v && *v >= 1)
            r.size = int(std::min<long long>(*v, 1 << 30));
    return r;
}

int clampPatternSize(const PatternInfo& pattern, int size, QSize fillArea)
{
    // The area's longer side is at least 1, so an empty area still allows a size of 1. For
    // checkerboard at 3000 over a 500×800 area, the result is min(3000, 4096/2 = 2048, 800) = 800.
    const int longest = std::max({1, fillArea.width(), fillArea.height()});
    return std::max(1, std::min({size, kMaxPatternTile / pattern.side, longest}));
}

Surface makePatternTile(std::string_view name, int size)
{
    const PatternInfo* pattern = findPattern(name);
    // A size whose tile would pass kMaxPatternTile gives a null surface, the same as an unknown
    // name.
    if (!pattern || size < 1 || size * pattern->side > kMaxPatternTile)
        return {};
    Surface tile(size * pattern->side, size * pattern->side);
    Canvas2D c(tile);
    c.setFillStyle(kWhite);
    c.fillRect(0, 0, tile.width(), tile.height());
    pattern->draw(c, size);
    return tile;
}

void patternFill(EditorState& state)
{
    Layer* layer = drawableLayer(state);
    if (!layer)
        return;
    const auto answer = state.hooks->prompt(patternPrompt(), QString("checkerboard,%1").arg(kDefaultPatternSize));
    if (!answer || answer->trimmed().isEmpty())
        return;
    const PatternRequest request = parsePatternAnswer(*answer);
    // The name has already been lower-cased, so "Dots" finds "dots".
    const PatternInfo* pattern = findPattern(request.name.toStdString());
    if (!pattern) {
        toast(state, "Unknown pattern: " + request.name);
        return;
    }
    const QPolygonF area = fillAreaInLayer(state, *layer);
    const QRect dirty = openLayerArea(state, *layer, area.boundingRect());
    // When the opened area is empty nothing is drawn, but finishLayerDrawing and the toast still
    // run below.
    if (!dirty.isEmpty()) {
        const int size = clampPatternSize(*pattern, request.size, dirty.size());
        Canvas2D c(layer->canvas);
        c.setFillStyle(Canvas2D::createPattern(makePatternTile(pattern->name, size)));
        fillPolygon(c, area);
    }
    finishLayerDrawing(state, *layer, dirty, "Pattern Fill: " + request.name);
    toast(state, "Filled with " + request.name + " pattern");
}

} // namespace tc
