#pragma once

#include "core/layer.h"
#include "core/surface.h"
#include "text/text_data.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>

namespace tc {

struct EditorState;

// The text styler: one piece of display text on its own canvas, with per-character placement,
// its own arch and a mesh warp of the finished picture. UI-free; the dialog drives it.

enum class TsFillStyle { Solid, Gradient, Image, Outline };
enum class TsWarp { None, Arc, Arch, Wave, Flag, Bulge, Pinch, Twist, Fisheye };
enum class TsAspect { Match, Wide, Square, Tall, Banner, FullHd };

// A choice of a closed set: its value, its name and its label.
template <class E>
struct TsChoice {
    E value;
    std::string_view name;
    const char* label;
};

inline constexpr std::array<TsChoice<TsFillStyle>, 4> kTsFillStyles{{
    {TsFillStyle::Solid, "solid", "Solid Color"},
    {TsFillStyle::Gradient, "gradient", "Gradient"},
    {TsFillStyle::Image, "image", "Image Fill"},
    {TsFillStyle::Outline, "outline", "Outline Only"},
}};

inline constexpr std::array<TsChoice<TsWarp>, 9> kTsWarps{{
    {TsWarp::None, "none", "None"},
    {TsWarp::Arc, "arc", "Arc"},
    {TsWarp::Arch, "arch", "Arch (top bend)"},
    {TsWarp::Wave, "wave", "Wave"},
    {TsWarp::Flag, "flag", "Flag (waving)"},
    {TsWarp::Bulge, "bulge", "Bulge"},
    {TsWarp::Pinch, "pinch", "Pinch"},
    {TsWarp::Twist, "twist", "Twist"},
    {TsWarp::Fisheye, "fisheye", "Fisheye"},
}};

struct TsAspectInfo {
    TsAspect value;
    const char* label;
    int width, height; // 0 for the document's size
};
inline constexpr std::array<TsAspectInfo, 6> kTsAspects{{
    {TsAspect::Match, "Match current doc", 0, 0},
    {TsAspect::Wide, "Wide (3:2) \u00b7 1200\u00d7800", 1200, 800},
    {TsAspect::Square, "Square \u00b7 1200\u00d71200", 1200, 1200},
    {TsAspect::Tall, "Tall (2:3) \u00b7 800\u00d71200", 800, 1200},
    {TsAspect::Banner, "Banner (2:1) \u00b7 1600\u00d7800", 1600, 800},
    {TsAspect::FullHd, "Full HD \u00b7 1920\u00d71080", 1920, 1080},
}};

struct TsFontGroup {
    const char* label;
    std::span<const char* const> families;
};
// "Display / Bold", "Script / Hand" and "System", in list order.
std::span<const TsFontGroup> tsFontGroups();
bool tsFontListed(const QString& family);

// The dialog's controls.
struct TextStylerSettings {
    QString text = "SUMMER";
    QString font = "Impact";
    double size = 200; // 40..500
    TsFillStyle fillStyle = TsFillStyle::Image;
    QString color = "#4F46E5";
    QString color1 = "#4F46E5", color2 = "#ec4899";
    double angle = 90; // 0..360
    double zoom = 1;   // 0.5..4
    double panX = 0, panY = 0; // -100..100
    bool perLetter = false;
    bool outline = false;
    QString outlineColor = "#000000";
    double outlineWidth = 6; // 1..40
    bool shadow = false;
    QString shadowColor = "#000000";
    double shadowBlur = 12;             // 0..80
    double shadowX = 6, shadowY = 6;    // -50..50
    bool transparent = true;
    QString bgColor = "#ffffff";
    double stretchX = 1, stretchY = 1;  // 0.5..2.5
    double spacing = 0;                 // -15..60 px
    double lineHeight = 1;              // 0.7..2
    double arch = 0;                    // -100..100
    TsAspect aspect = TsAspect::Wide;
    TsWarp warp = TsWarp::None;
    double warpAmount = 50; // -100..100
};

// The styler's memory between openings (`_ts`).
struct TextStylerState {
    std::optional<Surface> fillImage;
    std::set<QString> loadedFonts{"Impact", "Arial Black", "Georgia", "Courier New"};
    std::optional<LayerId> originLayer;
    int originLayerIdx = -1;
};

// What is drawn: the field, or "YOUR TEXT" when it is empty.
QString tsDrawnText(const TextStylerSettings& settings);
// W x H: the document's size for "match" when a document is open, else the aspect's.
QSize tsCanvasSize(const TextStylerSettings& settings, const EditorState& state);
// "1 line · 6 chars · 1200×800 · arc".
QString tsStatusText(const TextStylerSettings& settings, QSize canvas);
// "summer-styled.png".
QString tsExportFileName(const QString& text);

// Reports progress (0..1) and returns false to stop. Called on the rendering thread.
using TsProgress = std::function<bool(double done)>;

// Draws the styled text on a W x H canvas at `scale` output pixels per canvas pixel (the preview
// draws small, the outputs at full or double size). Nothing when stopped through `progress`.
// Reentrant: the full sizes render on a worker.
std::optional<Surface> _tsRender(const TextStylerSettings& settings, const Surface* fillImage, QSize canvas,
                                 double scale = 1, const TsProgress& progress = {});

// The stroke pass's line width in a character's own units (before its stretch), or 0 when
// nothing is stroked: the outline width, or max(2, round(size / 30)) for Outline Only without
// an outline, divided by the mean stretch so that the stroke keeps its width once stretched.
double tsStrokeWidth(const TextStylerSettings& settings);

// The mesh warps: a normalised point moved by warp `warp` at a = amount / 100.
QPointF tsWarpPoint(TsWarp warp, QPointF p, double a);
// The picture divided into 30 x 30 cells, each drawn into the box around its moved corners.
std::optional<Surface> _tsApplyWarp(const Surface& picture, TsWarp warp, double amount, const TsProgress& progress = {});

// The picture's scaled size and placement for the image fill on a w x h area.
QRectF tsImagePlacement(QSize picture, QSizeF area, double zoom, double panX, double panY);
// Pan after a drag of (dx, dy) canvas pixels that started at `startPan`; each axis moves only
// when the scaled picture is larger than the canvas on it.
QPointF tsPanAfterDrag(QPointF startPan, QPointF drag, QSize picture, QSize canvas, double zoom);

// Fills the controls from a text record. Returns whether the warp came from the record (which
// opens the Advanced section).
bool _tsPrefillFromLayer(TextStylerSettings& settings, const TextData& text);

// Asks for a family once; the four of the initial set are never asked for. `ready` runs when the
// face is usable or the request failed. Returns whether a request was made.
bool _tsLoadFont(TextStylerState& ts, const QString& family, std::function<void()> ready);

// ---- outputs; `picture` is the full-size render (W x H) ----

// New Document: a W x H document in a new tab "Text N", records "Text Styler (new doc)".
void _tsNewDoc(EditorState& state, const TextStylerSettings& settings, const Surface& picture);
// Add as Layer (New Document when no document is open): a document-sized layer at the bottom of
// the stack holding the picture scaled down to fit and centred; records "Text Styler".
void _tsAddLayer(EditorState& state, const TextStylerSettings& settings, const Surface& picture);
// Apply to Layer: the origin layer, still at its remembered index, becomes a plain raster layer
// holding the picture; records "Apply Text Styler". Without an origin it adds a layer. Returns
// false, with "Original layer no longer exists", when the origin moved or was deleted.
bool _tsApplyToLayer(EditorState& state, TextStylerState& ts, const TextStylerSettings& settings, const Surface& picture);
// Whether Apply to Layer would find its origin.
bool tsOriginPresent(const EditorState& state, const TextStylerState& ts);
// Export PNG: `doubled` (the render at twice the size) written to `path`.
bool _tsExport(EditorState& state, const Surface& doubled, const QString& path);

} // namespace tc
