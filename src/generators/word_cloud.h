#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The word cloud: words of several sizes and colours packed inside a silhouette. Everything here
// is free of widgets; generation runs on a worker from a snapshot of the settings.
namespace tc {

// ---- closed sets ----

struct WcTierInfo {
    const char* label; // "🔴 Huge"
    const char* glyph; // "🔴"
    int min, max, def; // size slider, px
};
inline constexpr int kWcTierCount = 4;
extern const std::array<WcTierInfo, kWcTierCount> kWcTiers; // Huge, Big, Medium, Small

struct WcShapeInfo {
    const char* key;
    const char* glyph;
};
// The 22 drawn shapes, then "text" and "custom".
std::span<const WcShapeInfo> wcShapes();

struct WcPaletteInfo {
    const char* key;
    std::array<const char*, 4> colours; // unused slots null
    const char* label;                  // only White, Black and Custom show one
};
std::span<const WcPaletteInfo> wcPalettes();
inline constexpr std::array<const char*, 4> kWcCustomColourDefaults{"#a855f7", "#ec4899", "#06b6d4", "#fbbf24"};

struct WcFontChoice {
    const char* label;
    const char* fontList; // a CSS font-family list; its first name is the family to load
};
std::span<const WcFontChoice> wcFonts();
// The family to load for a font list: its first name without quotes.
QString wcFontFamily(const QString& fontList);

struct WcCanvasChoice {
    const char* key;
    const char* label;
    int width, height; // 0 for "match"
};
std::span<const WcCanvasChoice> wcCanvasSizes();
// The canvas of a choice: "match" scales the document to at most 1500 px on its longer side
// (800 x 800 without a document, or for an unknown key).
QSize wcCanvasSize(const QString& key, std::optional<QSize> document);

enum class WcCurveMode { Off, Edge, Anywhere, Chaos };
enum class WcOutline { Off, White, Black, Custom };

inline constexpr const char* kWcDefaultWords =
    "love,5\nfamily,4\nforever\nalways\ntogether,3\nheart\nhome\njoy\nlaughter\nmemories\ndream\nsmile\nhope\n"
    "warmth\npeace\nsoul\nmagic\nwonder";

// ---- words ----

struct WcWord {
    QString text;
    double weight = 1; // weighted mode
    int tier = -1;     // tier mode: 0 Huge .. 3 Small
    double size = 0;   // tier mode: the tier's slider size
};
struct WcWordList {
    std::vector<WcWord> words;
    bool tierMode = false;
};
// Tier mode when any tier list holds non-blank text: each tier splits at blanks and commas.
// Otherwise one word per non-empty line of the main list, "word,weight" (a missing, unreadable
// or zero weight counts as 1; anything after a second comma is ignored).
WcWordList _wcParseWords(const QString& mainList, const std::array<QString, kWcTierCount>& tiers,
                         const std::array<int, kWcTierCount>& tierSizes);
// The main list's counter: "1 word", "18 words".
QString wcWordCount(const QString& mainList);

// ---- layout ----

struct WcCharPlacement {
    double x = 0, y = 0, angle = 0;
    QString ch;
};
struct WcPlacedWord {
    QString text;
    double size = 0;
    double x = 0, y = 0; // centre on the canvas
    double angle = 0;    // radians
    double drawYOffset = 0;
    std::optional<std::vector<WcCharPlacement>> curve;
    int colorIdx = 0;
};

// A snapshot of everything a generation reads.
struct WcSettings {
    QString words = QString::fromUtf8(kWcDefaultWords);
    std::array<QString, kWcTierCount> tiers;
    std::array<int, kWcTierCount> tierSizes{100, 60, 35, 18};
    QString shape = "heart";
    QString shapeText = "LOVE";
    QImage customImage; // the uploaded mask picture, or null
    bool invertImage = false;
    QString fontList = "Impact, sans-serif";
    int density = 100;
    int spacing = 3;
    bool centerBiggest = true;
    bool repeatFill = true;
    WcCurveMode curveMode = WcCurveMode::Off;
    int curveAmount = 30; // percent
    QSize canvas{800, 800};
    quint32 seed = 1;
    int budgetMs = 2500;
};

struct WcLayout {
    std::vector<WcPlacedWord> placed;
    QSize canvas;
    bool tierMode = false;
    bool ran = false;  // false when the run stopped before placing (empty shape, no words)
    QString status;    // "87 words · 640ms", "Shape is empty", "Add some words"
    qint64 elapsedMs = 0;
};

// The silhouette: inside where alpha >= 128. Custom without an image, or an unknown key, draws
// the heart.
QImage _wcBuildMask(const WcSettings& settings, QSize canvas);
// The repeat-fill sizes of weighted mode for a density (sizes under 10 never place).
std::vector<double> wcRepeatFillSizes(int density);
// One generation, on any thread. Stops placing once the budget has passed (or `cancel` is set);
// what is placed by then is the result.
WcLayout _wcRunGenerate(const WcSettings& settings, const std::atomic<bool>* cancel = nullptr);
// Runs _wcRunGenerate on a worker; `done` gets the layout on `context`'s thread unless `context`
// is gone by then. The returned flag stops the run early when set.
std::shared_ptr<std::atomic<bool>> startWcGeneration(const WcSettings& settings, QObject* context,
                                                     std::function<void(WcLayout)> done);

// ---- drawing ----

struct WcStyle {
    QString palette = "sunset";
    std::array<QString, 4> customColours{kWcCustomColourDefaults[0], kWcCustomColourDefaults[1],
                                         kWcCustomColourDefaults[2], kWcCustomColourDefaults[3]};
    WcOutline outline = WcOutline::Off;
    QString outlineColour = "#ffffff"; // the Custom well
    int thickness = 2;
    bool transparent = true;
    QString fontList = "Impact, sans-serif";
};
// The colours words are drawn in, for a palette key (sunset when unknown).
QList<QColor> wcPaletteColours(const WcStyle& style);
// Draws `layout` at `scale` times its canvas size (sizes, positions and outline widths scaled).
QImage _wcRender(const WcLayout& layout, const WcStyle& style, double scale = 1);

// A word's glyphs at a reference size, bold, in a font list: what measuring, marking and drawing
// share so that all three agree. Centred horizontally on x = 0, middle baseline on y = 0.
struct WcGlyphs {
    static constexpr double kReferencePx = 100;
    QPainterPath path;
    double advance = 0;
    double inkTop = 0, inkBottom = 0; // from the middle baseline (top negative); 0 when blank
    bool hasInk = false;
};
WcGlyphs wcGlyphs(const QString& fontList, const QString& text);

} // namespace tc
