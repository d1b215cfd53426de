#pragma once

#include "core/surface.h"
#include "generators/latest_job.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The pattern maker: a square seamless tile of shapes, of an uploaded picture or of camouflage
// blobs, and the repeating preview of it. Free of widgets; drawing runs on any thread from a copy
// of the settings.
namespace tc {

// The seeded generator tiles are drawn with: state = seed × 9301 + 49297 kept to 32 bits, then
// each draw state = (state × 9301 + 49297) mod 233280, returning state / 233280. Computed in
// 64-bit integers, so every draw lies in [0, 1) and a seed always gives the same numbers.
class SeededRandom {
public:
    explicit SeededRandom(int64_t seed) : m_state(uint32_t(uint64_t(seed) * 9301u + 49297u)) {}
    double next()
    {
        m_state = (m_state * 9301u + 49297u) % 233280u;
        return double(m_state) / 233280.0;
    }

private:
    uint64_t m_state;
};

// ---- closed sets ----

enum class PatternMode { Shape, Image, Camo };
enum class PatternLayout { Grid, HalfDrop, Brick, Diamond, Scatter };
enum class CamoStyle { Splotchy, Smooth, Woodland };

struct PatternShapeInfo {
    const char* key;
    const char* glyph;
};
std::span<const PatternShapeInfo> patternShapes(); // _PAT_SHAPES

struct PatternLayoutInfo {
    PatternLayout layout;
    const char* key;
    const char* label;
};
std::span<const PatternLayoutInfo> patternLayouts();

struct CamoStyleInfo {
    CamoStyle style;
    const char* key;
    const char* label;
    int blobSize, density; // what choosing the style sets
};
std::span<const CamoStyleInfo> camoStyles();

struct CamoPaletteInfo {
    const char* key;
    const char* label;
    std::array<const char*, 4> colours; // base, then the three blob layers; null for custom
};
std::span<const CamoPaletteInfo> camoPalettes(); // _PAT_CAMO, then "custom"
inline constexpr std::array<const char*, 4> kCamoCustomDefaults{"#3a4a2a", "#5a6a3a", "#7a6a4a", "#1a1a0a"};

// ---- settings ----

struct PatternSettings {
    PatternMode mode = PatternMode::Shape;
    QString shape = "heart";
    QImage image;             // Image mode's picture; null until one is loaded
    QString imageName;        // its file name without extension
    PatternLayout layout = PatternLayout::HalfDrop;
    int itemSize = 70;        // 20..250
    int spacing = 40;         // -100..200
    int rotation = 0;         // degrees
    QColor itemColour{0xec, 0x48, 0x99};
    QColor background{0xfe, 0xf3, 0xc7};
    bool transparent = false; // Image mode only
    bool repeatPreview = true;
    int tileSize = 600;       // 200..1200
    int randomRotation = 0;   // degrees, Scattered only
    int randomSize = 0;       // percent, Scattered only
    int scatterDensity = 35;
    int scatterSeed = 1;
    CamoStyle camoStyle = CamoStyle::Splotchy;
    QString camoPalette = "woodland";
    std::array<QColor, 4> customColours{QColor(kCamoCustomDefaults[0]), QColor(kCamoCustomDefaults[1]),
                                        QColor(kCamoCustomDefaults[2]), QColor(kCamoCustomDefaults[3])};
    int blobSize = 120;
    int density = 15;
    int roughness = 6;
    int camoSeed = 1;
};

// ---- tile ----

struct PatternPoint {
    double x = 0, y = 0;
    double rA = 0.5, rB = 0.5; // Scattered only: the rotation and size numbers
};
// The layout's item centres in a tile of side `tileSize`. A pitch (item size + spacing) of 0 or
// less counts as the smallest: Grid 1 per side, the others 2.
std::vector<PatternPoint> patternLayoutPoints(const PatternSettings& settings);
// The count per side a lattice layout uses (Diamond: its doubled lattice).
int patternLatticeCount(PatternLayout layout, int tileSize, int pitch);

// Where an item or blob centred at (x, y) is drawn: there, and one tile over across every edge it
// comes within `margin` of (both ways at once also gives the diagonal copy), so the tile repeats
// without a seam.
struct WrapPositions {
    std::array<QPointF, 9> at;
    int count = 0;
};
WrapPositions patternWrapPositions(double x, double y, double tile, double margin);

// A shape of size s centred on the origin, in item-colour fill terms (the ring is its stroke's
// outline). An unknown key gives the heart.
QPainterPath patternShapePath(const QString& key, double s);

// The camo colours: base, then the three blob layers.
std::array<QColor, 4> camoColours(const PatternSettings& settings);
// One blob's outline of a style around (cx, cy), drawing its own numbers from `seed`.
QPainterPath camoBlobPath(CamoStyle style, double cx, double cy, double size, int roughness, int64_t seed);

struct PatternTile {
    Surface tile;
    int count = 0;        // items (layout points) or blobs
    bool stopped = false; // the run was cancelled part way
};
// Shape and Image modes. Image mode needs a picture (nothing drawn otherwise).
PatternTile _patRenderTile(const PatternSettings& settings, const StopCheck& stop = {});
PatternTile _patRenderCamoTile(const PatternSettings& settings, const StopCheck& stop = {});
// The tile of the settings' mode.
PatternTile patternTile(const PatternSettings& settings, const StopCheck& stop = {});

// ---- preview ----

// Tiles per side: max(1, round(1000 / tile size)).
int patternPreviewTiles(int tileSize);
struct PatternPreview {
    QImage image;
    QString status; // "36 items · 2×2 tiles · 4ms"
};
// The preview and status line of the settings (Image mode without a picture: the upload prompt).
PatternPreview _patRender(const PatternSettings& settings, const StopCheck& stop = {});
inline constexpr const char* kPatStartStatus = "Pick a shape to start";
inline constexpr const char* kPatNoImage = "Upload an image first";

// ---- outputs ----

// "heart-pattern-tile.png", "camo-woodland-tile.png", "<picture>-tile.png".
QString patternTileFileName(const PatternSettings& settings);
// "Pattern: heart", "Camo: woodland", "Pattern: <picture>" (`separator` ": ") or the same with
// a blank for the new document's layer.
QString patternLayerName(const PatternSettings& settings, const QString& separator);
// A w × h surface filled with the tile repeated from its top-left corner.
Surface patternFill(const Surface& tile, int w, int h);

struct EditorState;
enum class PatternOutput { ExportTile, FillDoc, NewDoc };
// Image mode without a picture has nothing to hand out: says "Upload an image first".
bool patternHasSource(EditorState& state, const PatternSettings& settings);
// "Export Tile PNG" (to `path`), "Fill Active Doc" (New Document when no document is open) and
// "New Document": builds a fresh tile and what the output needs on a worker with progress, then
// hands it out on the interface thread and runs `done`. Nothing happens when cancelled.
void _patOutput(EditorState& state, const PatternSettings& settings, PatternOutput output, const QString& path = {},
                std::function<void()> done = {});
// The three outputs of made pixels: the tile; the document-sized fill (a layer at the bottom of
// the stack); the 2 × 2-tile fill (a new document).
void _patExportTile(EditorState& state, const Surface& tile, const QString& path);
void _patFillDoc(EditorState& state, const PatternSettings& settings, const Surface& filled);
void _patNewDoc(EditorState& state, const PatternSettings& settings, const Surface& filled);

} // namespace tc
