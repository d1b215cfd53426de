#pragma once

#include "core/surface.h"

#include <QString>

#include <array>
#include <string_view>

namespace tc {

class Canvas2D;
struct EditorState;

// The built-in patterns of Pattern Fill. A tile is `side` x size pixels square, drawn by `draw`
// at size `sz`.
struct PatternInfo {
    std::string_view name;
    int side; // the tile's side in multiples of the size
    void (*draw)(Canvas2D& tile, double sz);
};
const std::array<PatternInfo, 5>& patternTable();
const PatternInfo* findPattern(std::string_view name);

// The largest tile side any answer can ask for.
inline constexpr int kMaxPatternTile = 4096;
inline constexpr int kDefaultPatternSize = 20;

// The prompt's answer, "name,size": the name trimmed and lower-cased, the size the leading whole
// number of the second part (as parseInt reads it); a size missing, not a number or below 1 is
// kDefaultPatternSize. Further parts are ignored.
struct PatternRequest {
    QString name;
    int size = kDefaultPatternSize;
};
PatternRequest parsePatternAnswer(const QString& answer);

// The tile of a known pattern at size `size`; null for an unknown name or a size below 1.
Surface makePatternTile(std::string_view name, int size);

// The size a fill uses: no tile side above kMaxPatternTile, and no size above the longer side
// of the area filled (a larger tile shows no more of the pattern).
int clampPatternSize(const PatternInfo& pattern, int size, QSize fillArea);

// Edit > Pattern Fill…: asks for "pattern,size" and repeats the tile over fillAreaInLayer of the
// active layer from the layer's top-left; "Pattern Fill: " + name and "Filled with " + name +
// " pattern". Cancel or an empty answer does nothing; an unknown name says so.
void patternFill(EditorState& state);

} // namespace tc
