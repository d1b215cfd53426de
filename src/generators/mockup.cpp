/*
 * Holds the mock-up templates and draws them. Each template has back elements, a screen rectangle
 * with an optional blend, and front elements, all in template units. mockupDrawing paints the
 * back, clips to the screen and covers it with the picture or a flat placeholder, then paints the
 * front. _mockupCompose pads that drawing over an opaque background with an optional shadow, and
 * _mockupGenerate runs it as a background task and opens the result as a new document. The id and
 * tab lookups fall back to the first matching entry.
 */
#include "generators/mockup.h"

#include "core/background_task.h"
#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "generators/generator_output.h"

#include <QPainterPath>

#include <cmath>
#include <memory>
#include <numbers>

namespace tc {
namespace {

using K = MockElement::Kind;

// A rectangle element with corner radius r; opacity stays 1 and gradient stays false from the
// struct's defaults.
constexpr MockElement rect(double x, double y, double w, double h, double r, const char* fill,
                           const char* stroke = nullptr, double strokeWidth = 1)
{
    return {K::Rect, x, y, w, h, r, nullptr, fill, stroke, strokeWidth};
}
// The radius goes into both w and h; drawElements reads only w for a circle.
constexpr MockElement circle(double cx, double cy, double r, const char* fill)
{
    return {K::Circle, cx, cy, r, r, 0, nullptr, fill};
}
constexpr MockElement ellipse(double cx, double cy, double rx, double ry, const char* fill, const char* stroke = nullptr,
                              double strokeWidth = 1)
{
    return {K::Ellipse, cx, cy, rx, ry, 0, nullptr, fill, stroke, strokeWidth};
}
constexpr MockElement path(const char* d, const char* fill, const char* stroke = nullptr, double strokeWidth = 1)
{
    return {K::Path, 0, 0, 0, 0, 0, d, fill, stroke, strokeWidth};
}

// Elements are drawn in array order, each later one over the earlier. Back lists go under the
// picture and front lists over it.
constexpr MockElement kIphoneBack[] = {rect(0, 0, 600, 1200, 80, "#1a1a1c"), rect(14, 14, 572, 1172, 68, "#0a0a0a")};
constexpr MockElement kIphoneFront[] = {rect(200, 32, 200, 36, 18, "#000"), circle(370, 50, 6, "#1a1a2e")};
constexpr MockElement kMacBack[] = {rect(60, 20, 1080, 680, 14, "#2a2a2c"), rect(72, 32, 1056, 656, 6, "#000")};
constexpr MockElement kMacFront[] = {rect(0, 700, 1200, 20, 3, "#aaa"), rect(0, 720, 1200, 14, 0, "#888"),
                                     rect(540, 700, 120, 8, 3, "#666")};
constexpr MockElement kIpadBack[] = {rect(0, 0, 900, 1200, 40, "#2a2a2c"), rect(20, 20, 860, 1160, 22, "#000")};
constexpr MockElement kMonitorBack[] = {rect(40, 30, 1120, 720, 10, "#2a2a2c"), rect(50, 40, 1100, 700, 4, "#000")};
constexpr MockElement kMonitorFront[] = {path("M540 750 L660 750 L680 870 L520 870 Z", "#888"),
                                         rect(440, 870, 320, 14, 6, "#777")};
constexpr MockElement kWatchBack[] = {rect(100, 120, 400, 520, 80, "#1a1a1c"), rect(240, 0, 120, 140, 0, "#3a2818"),
                                      rect(240, 620, 120, 140, 0, "#3a2818")};
constexpr MockElement kWatchFront[] = {rect(500, 240, 20, 60, 6, "#666")};
constexpr MockElement kPhoneLBack[] = {rect(0, 0, 1200, 600, 80, "#1a1a1c"), rect(14, 14, 1172, 572, 68, "#0a0a0a")};
constexpr MockElement kPhoneLFront[] = {rect(32, 200, 36, 200, 18, "#000")};
constexpr MockElement kBrowserBack[] = {rect(0, 0, 1200, 800, 10, "#fff", "#ddd"), rect(0, 0, 1200, 60, 0, "#f0f0f0"),
                                        circle(24, 30, 7, "#ff5f56"), circle(48, 30, 7, "#ffbd2e"),
                                        circle(72, 30, 7, "#27c93f"), rect(120, 18, 600, 24, 12, "#fff", "#ddd")};
constexpr MockElement kBrowserDarkBack[] = {rect(0, 0, 1200, 800, 10, "#1e1e22"), rect(0, 0, 1200, 60, 0, "#28282d"),
                                            circle(24, 30, 7, "#ff5f56"), circle(48, 30, 7, "#ffbd2e"),
                                            circle(72, 30, 7, "#27c93f"), rect(120, 18, 600, 24, 12, "#1a1a1e")};
constexpr MockElement kFinderBack[] = {rect(0, 0, 1200, 800, 12, "#fff", "#ccc"), rect(0, 0, 200, 800, 0, "#ececef"),
                                       rect(0, 0, 1200, 50, 0, "#f6f6f8"), circle(20, 25, 6, "#ff5f56"),
                                       circle(40, 25, 6, "#ffbd2e"), circle(60, 25, 6, "#27c93f")};
constexpr const char* kShirt = "M200 200 L320 140 Q400 180 480 140 L600 200 L680 320 L600 380 L600 800 L200 800 "
                               "L200 380 L120 320 Z";
constexpr const char* kCollar = "M340 140 Q400 200 460 140";
constexpr MockElement kShirtBack[] = {path(kShirt, "#f0f0ee", "#ddd", 2), path(kCollar, nullptr, "#ccc", 2)};
constexpr MockElement kShirtDarkBack[] = {path(kShirt, "#1f1f22", "#0a0a0a", 2), path(kCollar, nullptr, "#0a0a0a", 2)};
constexpr MockElement kHoodieBack[] = {
    path("M180 240 Q260 140 320 180 Q400 100 480 180 Q540 140 620 240 L700 360 L620 420 L620 820 L180 820 L180 420 "
         "L100 360 Z",
         "#3a3a40"),
    ellipse(400, 200, 100, 70, "#2a2a30")};
constexpr MockElement kMugBack[] = {rect(200, 180, 400, 380, 20, "#fff", "#ccc", 2),
                                    path("M600 240 Q700 240 700 370 Q700 500 600 500", nullptr, "#ccc", 20),
                                    ellipse(400, 180, 200, 20, "#e8e8e8")};
constexpr MockElement kMugFront[] = {ellipse(400, 180, 200, 20, nullptr, "#bbb", 2)};
constexpr MockElement kToteBack[] = {rect(200, 280, 400, 500, 0, "#e8e0d0", "#c0b8a8", 2),
                                     path("M260 280 Q260 160 320 160 Q380 160 380 280", nullptr, "#3a3028", 14),
                                     path("M420 280 Q420 160 480 160 Q540 160 540 280", nullptr, "#3a3028", 14)};
constexpr MockElement kPosterBack[] = {rect(80, 80, 640, 840, 0, "#3a2818"), rect(120, 120, 560, 760, 0, "#fff")};
// Written out in full to set an opacity of 0.1. With no fill, that opacity applies to the stroke.
constexpr MockElement kPosterFront[] = {{K::Rect, 120, 120, 560, 760, 0, nullptr, nullptr, "#000", 2, 0.1}};
constexpr MockElement kCardBack[] = {rect(100, 100, 800, 400, 12, "#fff")};
constexpr MockElement kCardFront[] = {rect(100, 100, 800, 400, 12, nullptr, "#0001", 2)};
constexpr MockElement kWallBack[] = {rect(0, 0, 1200, 900, 0, "#e8e2d5"), rect(0, 700, 1200, 200, 0, "#8a6c4a"),
                                     rect(320, 160, 560, 720, 0, "#2a1810"), rect(340, 180, 520, 680, 0, "#fff")};
// With gradient set, the fill colour is not used: the element gets the white–black–white sheen at
// alpha 0.15 over the picture.
constexpr MockElement kWallFront[] = {{K::Rect, 340, 180, 520, 680, 0, nullptr, "#fff", nullptr, 1, 0.15, true}};

constexpr auto kMultiply = CompositeOp::Multiply;
constexpr auto kScreen = CompositeOp::Screen;
// The columns are tab, id, name, template size, screen x, y, w, h, blend, back and front. An empty
// blend leaves normal compositing, and an empty span draws nothing. The first entry is the
// fallback for unknown ids, and table order decides which template _mockupTab picks first for each
// tab.
const MockupTemplate kTemplates[] = {
    {"device", "iphone", "iPhone 15 Pro", 600, 1200, 24, 24, 552, 1152, {}, kIphoneBack, kIphoneFront},
    {"device", "macbook", "MacBook Pro", 1200, 760, 80, 36, 1040, 650, {}, kMacBack, kMacFront},
    {"device", "ipad", "iPad Pro", 900, 1200, 40, 40, 820, 1120, {}, kIpadBack, {}},
    {"device", "monitor", "iMac / Monitor", 1200, 900, 60, 50, 1080, 680, {}, kMonitorBack, kMonitorFront},
    {"device", "watch", "Apple Watch", 600, 760, 120, 140, 360, 480, {}, kWatchBack, kWatchFront},
    {"device", "phone-l", "iPhone Landscape", 1200, 600, 24, 24, 1152, 552, {}, kPhoneLBack, kPhoneLFront},
    {"web", "browser", "Browser Window", 1200, 800, 0, 60, 1200, 740, {}, kBrowserBack, {}},
    {"web", "browser-d", "Browser (Dark)", 1200, 800, 0, 60, 1200, 740, {}, kBrowserDarkBack, {}},
    {"web", "finder", "macOS Window", 1200, 800, 200, 50, 1000, 750, {}, kFinderBack, {}},
    {"apparel", "tshirt", "T-Shirt", 800, 900, 280, 280, 240, 300, kMultiply, kShirtBack, {}},
    {"apparel", "tshirt-d", "T-Shirt (Dark)", 800, 900, 280, 280, 240, 300, kScreen, kShirtDarkBack, {}},
    {"apparel", "hoodie", "Hoodie", 800, 900, 300, 340, 200, 260, kScreen, kHoodieBack, {}},
    {"apparel", "mug", "Coffee Mug", 800, 700, 240, 200, 320, 340, kMultiply, kMugBack, kMugFront},
    {"apparel", "tote", "Tote Bag", 800, 900, 240, 320, 320, 380, kMultiply, kToteBack, {}},
    {"apparel", "poster", "Framed Poster", 800, 1000, 120, 120, 560, 760, {}, kPosterBack, kPosterFront},
    {"apparel", "card", "Business Card", 1000, 600, 100, 100, 800, 400, {}, kCardBack, kCardFront},
    {"apparel", "wall", "Poster on Wall", 1200, 900, 340, 180, 520, 680, {}, kWallBack, kWallFront},
};

// These keys must equal the tab strings in kTemplates for _mockupTab to find a template.
constexpr MockupTabInfo kTabs[] = {
    {"device", "Devices"},
    {"apparel", "Apparel & Print"},
    {"web", "Browser & UI"},
};

// Colours as SVG writes them: #rgb, #rgba, #rrggbb.
Rgba svgColour(const char* text, double opacity)
{
    // Skips the leading '#'.
    const QString hex = QString::fromLatin1(text + 1);
    // One hex digit times 17 fills a whole byte: f gives 255 and 8 gives 136.
    auto digit = [&](int i) { return hex.mid(i, 1).toInt(nullptr, 16) * 17; };
    // A fourth short digit is alpha on the same 0..255 scale, brought to 0..1 and multiplied by
    // the element's opacity.
    if (hex.size() == 3 || hex.size() == 4)
        return Rgba{uint8_t(digit(0)), uint8_t(digit(1)), uint8_t(digit(2)),
                    (hex.size() == 4 ? digit(3) / 255.0 : 1.0) * opacity};
    // Longer forms are parsed by QColor from the full text, and only the opacity sets the alpha.
    const QColor c(QString::fromLatin1(text));
    return Rgba{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), opacity};
}

// The few path commands the drawings use, all absolute: M, L, Q, Z.
void tracePath(Canvas2D& c, const char* data)
{
    // Tokens are split on spaces, so a command letter may stand alone or carry the first number.
    const QStringList tokens = QString::fromLatin1(data).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QChar command;
    for (qsizetype i = 0; i < tokens.size();) {
        QString t = tokens[i];
        // A token starting with a letter sets the command, and the rest of the token is x; when
        // nothing follows the letter, the next token is x. Bare numbers reuse the last command.
        if (t[0].isLetter()) {
            command = t[0];
            t = t.mid(1);
            if (command == QLatin1Char('Z')) {
                c.closePath();
                ++i;
                continue;
            }
            if (t.isEmpty())
                t = tokens[++i];
        }
        // y is always the token after x. Q reads two more numbers for its end point: "Q700 240 700
        // 370" becomes quadraticCurveTo(700, 240, 700, 370). A command other than M, L or Q reads
        // its two numbers and draws nothing.
        const double x = t.toDouble(), y = tokens[i + 1].toDouble();
        i += 2;
        if (command == QLatin1Char('M'))
            c.moveTo(x, y);
        else if (command == QLatin1Char('L'))
            c.lineTo(x, y);
        else if (command == QLatin1Char('Q')) {
            const double ex = tokens[i].toDouble(), ey = tokens[i + 1].toDouble();
            i += 2;
            c.quadraticCurveTo(x, y, ex, ey);
        }
    }
}

void drawElements(Canvas2D& c, std::span<const MockElement> elements)
{
    // Each element is its own path, filled first and then stroked.
    for (const MockElement& e : elements) {
        c.beginPath();
        switch (e.kind) {
        case K::Rect:
            // The radius is capped at half the shorter side: a radius of 30 on a rectangle 20 high
            // becomes 10.
            if (e.radius > 0)
                c.roundRect(e.x, e.y, e.w, e.h, std::min({e.radius, e.w / 2, e.h / 2}));
            else
                c.rect(e.x, e.y, e.w, e.h);
            break;
        case K::Circle: c.arc(e.x, e.y, e.w, 0, 2 * std::numbers::pi); break;
        case K::Ellipse: c.ellipse(e.x, e.y, e.w, e.h, 0, 0, 2 * std::numbers::pi); break;
        case K::Path: tracePath(c, e.path); break;
        }
        // The sheen runs from x to x + w horizontally. save and restore keep its global alpha away
        // from the stroke and from later elements.
        if (e.gradient) {
            auto sheen = Canvas2D::createLinearGradient(e.x, 0, e.x + e.w, 0);
            sheen->addColorStop(0, Rgba{255, 255, 255, 1.0});
            sheen->addColorStop(0.5, Rgba{0, 0, 0, 1.0});
            sheen->addColorStop(1, Rgba{255, 255, 255, 1.0});
            c.save();
            c.setGlobalAlpha(e.opacity);
            c.setFillStyle(sheen);
            c.fill();
            c.restore();
        } else if (e.fill) {
            c.setFillStyle(svgColour(e.fill, e.opacity));
            c.fill();
        }
        if (e.stroke) {
            // A stroke takes the element's opacity only when there is no fill; beside a fill it is
            // drawn at full opacity.
            c.setStrokeStyle(svgColour(e.stroke, e.fill ? 1.0 : e.opacity));
            c.setLineWidth(e.strokeWidth);
            c.stroke();
        }
    }
}

} // namespace

std::span<const MockupTemplate> mockupTemplates() { return kTemplates; }
std::span<const MockupTabInfo> mockupTabs() { return kTabs; }

const MockupTemplate* mockupTemplate(const QString& id)
{
    for (const MockupTemplate& t : kTemplates)
        if (id == QLatin1String(t.id))
            return &t;
    return nullptr;
}

// current is kept when it already belongs to the tab. Otherwise the first template of that tab is
// returned, and an unknown tab keeps current. For example, tab "web" with current "iphone" gives
// "browser".
QString _mockupTab(const QString& tab, const QString& current)
{
    const MockupTemplate* t = mockupTemplate(current);
    if (t && tab == QLatin1String(t->tab))
        return current;
    for (const MockupTemplate& first : kTemplates)
        if (tab == QLatin1String(first.tab))
            return QString::fromLatin1(first.id);
    return current;
}

QString mockupPictureLabel(const QString& fileName, QSize reduced)
{
    return QStringLiteral("%1 (%2\u00d7%3)").arg(fileName).arg(reduced.width()).arg(reduced.height());
}

Surface mockupDrawing(const MockupTemplate& t, const QImage& picture, double scale)
{
    // The output is rounded up and never less than 1 pixel a side: scale 0.5 on 600×1200 gives
    // 300×600.
    Surface out(std::max(1, int(std::ceil(t.w * scale))), std::max(1, int(std::ceil(t.h * scale))));
    if (out.isNull())
        return out;
    Canvas2D c(out);
    // After scaling, every coordinate below stays in template units.
    c.scale(scale, scale);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    drawElements(c, t.back);
    // The clip and blend are confined between save and restore, so front elements draw unclipped
    // with normal compositing.
    c.save();
    c.beginPath();
    c.rect(t.sx, t.sy, t.sw, t.sh);
    c.clip();
    if (t.blend)
        c.setGlobalCompositeOperation(*t.blend);
    // Without a picture, a flat colour fills the screen, also under the template's blend.
    if (picture.isNull()) {
        c.setFillStyle(Rgba{0x4f, 0x46, 0xe5, 1.0});
        c.fillRect(t.sx, t.sy, t.sw, t.sh);
    } else {
        const Surface source = Surface::fromImage(picture);
        // The slice of the picture chosen by coverSlice is drawn stretched over the whole screen
        // rectangle.
        const QRectF slice = coverSlice(QSizeF(picture.size()), QSizeF(t.sw, t.sh));
        c.drawImage(source, slice.x(), slice.y(), slice.width(), slice.height(), t.sx, t.sy, t.sw, t.sh);
    }
    c.restore();
    drawElements(c, t.front);
    return out;
}

Surface _mockupCompose(const MockupSettings& s, const QImage& picture)
{
    const MockupTemplate* t = mockupTemplate(s.templateId);
    // An unknown id draws the first template.
    if (!t)
        t = &kTemplates[0];
    // The padding surrounds the drawing on all sides. With a shadow, a 600×1200 template gives a
    // 760×1360 output.
    const int pad = s.shadow ? 80 : 20;
    Surface out(t->w + 2 * pad, t->h + 2 * pad);
    const Surface drawing = mockupDrawing(*t, picture);
    // An empty surface tells _mockupGenerate the render failed.
    if (out.isNull() || drawing.isNull())
        return {};
    // OR-ing in the top byte makes the background opaque whatever alpha the colour carries.
    out.fill(s.background.rgba() | 0xff000000u);
    Canvas2D c(out);
    if (s.shadow) {
        // A canvas shadow is a Gaussian of standard deviation blur / 2 of the drawn alpha.
        c.setShadowBlur(28);
        c.setShadowColor(Rgba{0, 0, 0, 0.35});
        c.setShadowOffsetY(20);
    }
    // The shadow is cast by the drawing's own alpha, because the shadow settings apply to this
    // drawImage.
    c.drawImage(drawing, pad, pad);
    return out;
}

void _mockupGenerate(EditorState& state, const MockupSettings& settings, const QImage& picture,
                     std::function<void()> done)
{
    // Without a picture, only a toast is shown: no task runs and done is not called.
    if (picture.isNull()) {
        toast(state, QString::fromLatin1(kMockupNoImage));
        return;
    }
    const MockupTemplate* t = mockupTemplate(settings.templateId);
    const QString name = QString::fromUtf8(t ? t->name : kTemplates[0].name);
    // Shared between the worker, which fills it, and finish, which reads it.
    auto made = std::make_shared<Surface>();
    BackgroundTask task;
    task.label = QStringLiteral("Creating the mockup\u2026");
    // Settings and picture are captured by value, so the worker never touches the caller's
    // objects; a QImage copy is implicitly shared.
    task.work = [settings, picture, made](TaskProgress&) { *made = _mockupCompose(settings, picture); };
    // state is captured by reference and must outlive the task. A null result only shows the
    // failure toast, and done runs only after a document was opened.
    task.finish = [&state, made, name, done = std::move(done)] {
        if (made->isNull()) {
            toast(state, QString::fromUtf8(kMockupRenderFailed));
            return;
        }
        openGeneratedDocument(state, *made, QStringLiteral("Mockup \u2014 ") + name, name + " Mockup",
                              QStringLiteral("Mockup"));
        toast(state, QStringLiteral("Mockup created"));
        if (done)
            done();
    };
    runTask(state, std::move(task));
}

} // namespace tc
