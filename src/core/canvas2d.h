#pragma once

#include "core/color.h"
#include "core/composite_op.h"
#include "core/filter_string.h"
#include "core/font_spec.h"
#include "core/surface.h"

#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QPainter;
class QBrush;

namespace tc {

struct ColorStop {
    double offset;
    Rgba color;
};

// Gradients are shared: stops added after the gradient became a style still count, as on a
// canvas.
struct Gradient {
    enum class Kind { Linear, Radial };
    Kind kind = Kind::Linear;
    double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
    std::vector<ColorStop> stops;

    // Offsets outside 0..1 and unparsable colours are ignored.
    bool addColorStop(double offset, std::string_view color);
    void addColorStop(double offset, Rgba color);
};

enum class PatternRepeat { Repeat, RepeatX, RepeatY, NoRepeat };

struct Pattern {
    Surface image;
    PatternRepeat repeat = PatternRepeat::Repeat;
    QTransform transform;
};

using Paint = std::variant<Rgba, std::shared_ptr<Gradient>, std::shared_ptr<Pattern>>;

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };
enum class TextAlign { Start, End, Left, Right, Center };
enum class TextBaseline { Alphabetic, Top, Hanging, Middle, Ideographic, Bottom };
enum class SmoothingQuality { Low, Medium, High };
enum class FillRule { NonZero, EvenOdd };

// Canvas-2D drawing over a Surface: a state stack, transform, global alpha, the composite
// operators of CompositeOp, filter strings, shadows, paths, gradients, patterns, text and
// images, with the canvas's pixel-block rules. The surface must outlive the canvas; the
// canvas holds no pixels of its own.
class Canvas2D {
public:
    explicit Canvas2D(Surface& surface);
    ~Canvas2D();
    Canvas2D(const Canvas2D&) = delete;
    Canvas2D& operator=(const Canvas2D&) = delete;

    Surface& surface() { return *m_surface; }
    int width() const { return m_surface->width(); }
    int height() const { return m_surface->height(); }

    // ---- state ----
    void save();
    void restore();
    // Back to the initial state with an empty path, as resizing a canvas does.
    void reset();

    void translate(double x, double y);
    void rotate(double radians);
    void scale(double sx, double sy);
    void transform(double a, double b, double c, double d, double e, double f);
    void setTransform(double a, double b, double c, double d, double e, double f);
    void setTransform(const QTransform& t);
    void resetTransform();
    const QTransform& getTransform() const { return m_state.transform; }

    void setGlobalAlpha(double alpha);
    double globalAlpha() const { return m_state.globalAlpha; }
    void setGlobalCompositeOperation(CompositeOp op) { m_state.op = op; }
    bool setGlobalCompositeOperation(std::string_view name);
    CompositeOp globalCompositeOperation() const { return m_state.op; }
    // Invalid strings are ignored and keep the current filter.
    bool setFilter(std::string_view filter);
    const std::string& filter() const { return m_state.filterText; }

    void setShadowBlur(double blur);
    double shadowBlur() const { return m_state.shadowBlur; }
    bool setShadowColor(std::string_view color);
    void setShadowColor(Rgba color) { m_state.shadowColor = color; }
    Rgba shadowColor() const { return m_state.shadowColor; }
    void setShadowOffsetX(double x);
    void setShadowOffsetY(double y);
    double shadowOffsetX() const { return m_state.shadowOffsetX; }
    double shadowOffsetY() const { return m_state.shadowOffsetY; }

    bool setFillStyle(std::string_view color);
    void setFillStyle(Paint paint) { m_state.fillStyle = std::move(paint); }
    const Paint& fillStyle() const { return m_state.fillStyle; }
    bool setStrokeStyle(std::string_view color);
    void setStrokeStyle(Paint paint) { m_state.strokeStyle = std::move(paint); }
    const Paint& strokeStyle() const { return m_state.strokeStyle; }

    static std::shared_ptr<Gradient> createLinearGradient(double x0, double y0, double x1, double y1);
    static std::shared_ptr<Gradient> createRadialGradient(double x0, double y0, double r0, double x1, double y1, double r1);
    static std::shared_ptr<Pattern> createPattern(const Surface& image, PatternRepeat repeat = PatternRepeat::Repeat);

    void setLineWidth(double w);
    double lineWidth() const { return m_state.lineWidth; }
    void setLineJoin(LineJoin j) { m_state.lineJoin = j; }
    LineJoin lineJoin() const { return m_state.lineJoin; }
    void setLineCap(LineCap c) { m_state.lineCap = c; }
    LineCap lineCap() const { return m_state.lineCap; }
    void setMiterLimit(double m);
    double miterLimit() const { return m_state.miterLimit; }
    void setLineDash(std::vector<double> segments);
    const std::vector<double>& lineDash() const { return m_state.lineDash; }
    void setLineDashOffset(double offset);
    double lineDashOffset() const { return m_state.lineDashOffset; }

    // Invalid font strings are ignored.
    bool setFont(std::string_view css);
    const std::string& font() const { return m_state.fontText; }
    const FontSpec& fontSpec() const { return m_state.font; }
    void setTextAlign(TextAlign a) { m_state.textAlign = a; }
    TextAlign textAlign() const { return m_state.textAlign; }
    void setTextBaseline(TextBaseline b) { m_state.textBaseline = b; }
    TextBaseline textBaseline() const { return m_state.textBaseline; }
    void setLetterSpacing(double px) { m_state.letterSpacing = px; }
    double letterSpacing() const { return m_state.letterSpacing; }

    void setImageSmoothingEnabled(bool on) { m_state.smoothing = on; }
    bool imageSmoothingEnabled() const { return m_state.smoothing; }
    void setImageSmoothingQuality(SmoothingQuality q) { m_state.smoothingQuality = q; }
    SmoothingQuality imageSmoothingQuality() const { return m_state.smoothingQuality; }

    // ---- rectangles ----
    void clearRect(double x, double y, double w, double h);
    void fillRect(double x, double y, double w, double h);
    void strokeRect(double x, double y, double w, double h);

    // ---- paths ----
    void beginPath();
    void closePath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadraticCurveTo(double cpx, double cpy, double x, double y);
    void bezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
    void arc(double x, double y, double radius, double startAngle, double endAngle, bool counterclockwise = false);
    void arcTo(double x1, double y1, double x2, double y2, double radius);
    void ellipse(double x, double y, double rx, double ry, double rotation, double startAngle, double endAngle,
                 bool counterclockwise = false);
    void rect(double x, double y, double w, double h);
    void roundRect(double x, double y, double w, double h, double radius);
    void fill(FillRule rule = FillRule::NonZero);
    void stroke();
    void clip(FillRule rule = FillRule::NonZero);
    // Intersects the clip with per-pixel coverage (a Format_Alpha8 image whose top-left lies at
    // device point `at`), as clip() does with a path's anti-aliased coverage.
    void clipToCoverage(const QImage& alpha8, QPoint at);
    bool hasClip() const { return m_state.clip != nullptr; }
    // The current path in device pixels.
    const QPainterPath& currentPath() const { return m_path; }

    // ---- text ----
    void fillText(const QString& text, double x, double y, std::optional<double> maxWidth = std::nullopt);
    void strokeText(const QString& text, double x, double y, std::optional<double> maxWidth = std::nullopt);
    // Advance width of the run in the current font and letter spacing.
    double measureText(const QString& text) const;

    // ---- images ----
    void drawImage(const Surface& image, double dx, double dy);
    void drawImage(const Surface& image, double dx, double dy, double dw, double dh);
    void drawImage(const Surface& image, double sx, double sy, double sw, double sh, double dx, double dy, double dw,
                   double dh);

    // ---- pixels ----
    PixelBlock getImageData(int x, int y, int w, int h) const { return m_surface->readPixels(x, y, w, h); }
    void putImageData(const PixelBlock& block, int x, int y) { m_surface->writePixels(block, x, y); }
    static PixelBlock createImageData(int w, int h) { return PixelBlock(std::abs(w), std::abs(h)); }

private:
    struct ClipMask;
    struct State {
        QTransform transform;
        double globalAlpha = 1.0;
        CompositeOp op = CompositeOp::SourceOver;
        std::string filterText = "none";
        FilterChain filter;
        double shadowBlur = 0;
        Rgba shadowColor{0, 0, 0, 0.0};
        double shadowOffsetX = 0, shadowOffsetY = 0;
        Paint fillStyle = Rgba{0, 0, 0, 1.0};
        Paint strokeStyle = Rgba{0, 0, 0, 1.0};
        double lineWidth = 1;
        LineJoin lineJoin = LineJoin::Miter;
        LineCap lineCap = LineCap::Butt;
        double miterLimit = 10;
        std::vector<double> lineDash;
        double lineDashOffset = 0;
        std::string fontText = "10px sans-serif";
        FontSpec font;
        TextAlign textAlign = TextAlign::Start;
        TextBaseline textBaseline = TextBaseline::Alphabetic;
        double letterSpacing = 0;
        bool smoothing = true;
        SmoothingQuality smoothingQuality = SmoothingQuality::Low;
        std::shared_ptr<const ClipMask> clip;
    };

    using Painter = std::function<void(QPainter&)>;
    // Draws the source into a cleared temporary whose top-left is device point `origin`.
    using Renderer = std::function<void(Surface& temp, QPoint origin)>;

    QPointF map(double x, double y) const { return m_state.transform.map(QPointF(x, y)); }
    void ensureSubpath(double x, double y);
    QBrush brushFor(const Paint& paint) const;
    QPainterPath strokeOutline(const QPainterPath& devicePath) const;
    QPainterPath textPath(const QString& text, double x, double y, std::optional<double> maxWidth) const;
    void fillDevicePath(const QPainterPath& path, const Paint& paint, Qt::FillRule rule);
    bool hasShadow() const;
    // What is drawn, for its shadow: a solid fill of one axis-aligned device rectangle casts its
    // shadow in closed form, everything else from the drawn pixels.
    struct SolidRect {
        QRectF rect;
        double alpha; // the fill colour's
    };
    // Runs `paint` (which draws in device pixels) through the filter, shadow, operator, global
    // alpha and clip of the current state. `bounds` is where paint may draw.
    void drawThroughState(const QRectF& bounds, const Painter& paint, std::optional<SolidRect> shape = {});
    void renderThroughState(const QRectF& bounds, const Renderer& render, std::optional<SolidRect> shape = {});
    // Composites `from` of source with its top-left at device point `at`.
    void compositeSurface(const Surface& source, QRect from, QPoint at, CompositeOp op, uint32_t alpha, bool wholeClip);
    void drawShadowOf(const Surface& source, QPoint at, uint32_t alpha, const std::optional<SolidRect>& shape);
    void addArc(QPointF centre, double rx, double ry, double rotation, double start, double end, bool ccw);
    QRect workArea() const;

    Surface* m_surface;
    State m_state;
    std::vector<State> m_stack;
    QPainterPath m_path;
};

} // namespace tc
