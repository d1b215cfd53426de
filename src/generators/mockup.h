#pragma once

#include "core/composite_op.h"
#include "core/surface.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <span>

// The mock-up generator: one picture placed into the screen of a product drawing (device, window,
// garment, print) over a background, with an optional soft shadow under the whole drawing. Free of
// widgets; drawing runs on any thread.
namespace tc {

struct EditorState;

// One element of a template's drawing, in template units.
struct MockElement {
    enum class Kind { Rect, Circle, Ellipse, Path } kind;
    double x = 0, y = 0, w = 0, h = 0; // rect: x, y, w × h; circle: centre, w = radius; ellipse: centre, radii
    double radius = 0;                 // a rect's corner radius
    const char* path = nullptr;        // path data (M, L, Q, Z)
    const char* fill = nullptr;        // null: no fill
    const char* stroke = nullptr;      // null: no stroke
    double strokeWidth = 1;
    double opacity = 1;                // of the fill or, without one, of the stroke
    bool gradient = false;             // filled with the horizontal white–black–white sheen
};

struct MockupTemplate {
    const char* tab;
    const char* id;
    const char* name;
    int w, h;
    double sx, sy, sw, sh; // the screen
    std::optional<CompositeOp> blend;
    std::span<const MockElement> back, front;
};
std::span<const MockupTemplate> mockupTemplates(); // _mockups
const MockupTemplate* mockupTemplate(const QString& id);

struct MockupTabInfo {
    const char* key;
    const char* label;
};
std::span<const MockupTabInfo> mockupTabs(); // "device", "apparel", "web"
// The tab's first template when `current` is not one of its own, else `current`.
QString _mockupTab(const QString& tab, const QString& current);

inline constexpr int kMockupMaxSide = 1600;
inline constexpr const char* kMockupNoImage = "Choose an image first";
inline constexpr const char* kMockupTooLarge = "Image too large or tainted \u2014 try a smaller image";
inline constexpr const char* kMockupRenderFailed = "Mockup render failed \u2014 try a smaller image";

// "photo.jpg (1600×1067)".
QString mockupPictureLabel(const QString& fileName, QSize reduced);

// The template's drawing at its own size on transparency: back drawing, the picture covering the
// screen (or, without one, "#4F46E5") with the template's blend, front drawing.
Surface mockupDrawing(const MockupTemplate& t, const QImage& picture, double scale = 1);

struct MockupSettings {
    QString templateId = "iphone";
    QColor background{0xf5, 0xf5, 0xf2};
    bool shadow = true;
};
// The whole output: padding 80 with the shadow (20 without), the background, the drawing, and
// its shadow (a Gaussian of its alpha, σ 14, 20 px down, alpha × 0.35) under it. Null when the
// memory is refused.
Surface _mockupCompose(const MockupSettings& settings, const QImage& picture);

// "Create Mockup": "Choose an image first" without a picture; otherwise composes on a worker and
// opens the result in a new tab "<name> Mockup" with the layer "Mockup — <name>" (history
// "Mockup"), then runs `done`.
void _mockupGenerate(EditorState& state, const MockupSettings& settings, const QImage& picture,
                     std::function<void()> done = {});

} // namespace tc
