/*
 * Paints a laid-out text layer and its effects onto a surface, and checks mask-image data URLs.
 * paintTextPasses turns the glyph and bar paths into one silhouette InkMask. It caches glyph
 * strokes by width, then runs its passes in a fixed order so each later pass lies over the earlier
 * ones, reusing a single `work` mask from pass to pass. paintTextCircle places every character
 * around a circle and draws only outlines and a flat fill, painting with QPainter rather than
 * masks. decodeMaskImage accepts a data URL only if its form passes isAcceptedMaskImage and its
 * bytes sniff as the declared format.
 */
#include "text/text_passes.h"

#include "core/color.h"
#include "io/data_url.h"
#include "io/image_codec.h"
#include "text/ink_mask.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace tc {
namespace {

// Tries hexToRgb first, then the general parseColor, and returns `fallback` if neither parses. The
// result is always opaque, so any alpha in the colour is dropped.
QRgb rgbOf(const QString& hex, QRgb fallback = qRgb(0, 0, 0))
{
    if (const auto c = hexToRgb(hex.toStdString()))
        return qRgb(c->r, c->g, c->b);
    if (const auto c = parseColor(hex.toStdString()))
        return qRgb(c->r, c->g, c->b);
    return fallback;
}

// One pixel step per extrusion step. A value outside the switch falls back to bottom-right.
QPoint extrusionDirection(ExtrusionAngle angle)
{
    switch (angle) {
    case ExtrusionAngle::BottomRight: return {1, 1};
    case ExtrusionAngle::BottomLeft: return {-1, 1};
    case ExtrusionAngle::TopRight: return {1, -1};
    case ExtrusionAngle::TopLeft: return {-1, -1};
    case ExtrusionAngle::Bottom: return {0, 1};
    case ExtrusionAngle::Right: return {1, 0};
    }
    return {1, 1};
}

// Taken by value and sorted descending by size. The sort is stable, so outlines of equal size keep
// their list order.
std::vector<TextOutline> largestFirst(std::vector<TextOutline> outlines)
{
    std::stable_sort(outlines.begin(), outlines.end(), [](const TextOutline& a, const TextOutline& b) { return a.size > b.size; });
    return outlines;
}

void paintBackground(Surface& out, const TextLayout& layout, const TextBackground& bg)
{
    QPainter p(&out.image());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgb(rgbOf(bg.color));
    // The line box is never under 1.15 x size. For size 40, a lineStep of 40 gives 46 and a
    // lineStep of 60 gives 60.
    const double lineBox = layout.size * std::max(layout.lineStep / layout.size, 1.15);
    auto box = [&](const QRectF& r, double radius) {
        QPainterPath path;
        // The corner radius is capped at half the shorter side so the rounded corners cannot
        // cross. A radius of zero or less gives a square-cornered rectangle.
        const double rr = std::min({radius, r.width() / 2, r.height() / 2});
        if (rr > 0)
            path.addRoundedRect(r, rr, rr);
        else
            path.addRect(r);
        p.fillPath(path, color);
    };
    const double pad = bg.padding;
    if (bg.perLine) {
        for (const LaidOutLine& line : layout.lines) {
            if (line.text.isEmpty())
                continue;
            // Each box reaches `pad` beyond the line on both sides and pad/2 above it. For pad 10,
            // x 20 and width 100, it spans x 10 to 130, and its bottom lands at line.y + lineBox.
            const QRectF r(line.x - pad, line.y - pad / 2, line.width + 2 * pad, lineBox + pad / 2);
            box(r, std::min(bg.radius, r.height() / 2));
        }
        return;
    }
    // One block spans every line, with the same vertical padding as the per-line boxes, starting
    // at the layout's effect padding and as wide as the widest line.
    const double top = layout.effectPad + layout.extraTop - pad / 2;
    const double bottom = layout.effectPad + layout.extraTop + double(layout.lines.size()) * lineBox + pad / 2;
    box(QRectF(layout.effectPad - pad, top, layout.maxW + 2 * pad, bottom - top), bg.radius);
}

// The gradient is laid out over the whole surface, centred, and only `area` is rendered, so pieces
// of the fill line up. L is the longer surface side. For a 400 x 200 surface at angle 0, the
// linear gradient runs from (0,100) to (400,100); a radial one has radius 200.
QImage gradientOver(const QRect& area, const TextFill& fill, QSize surface)
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    const QPointF centre(surface.width() / 2.0, surface.height() / 2.0);
    const double L = std::max(surface.width(), surface.height());
    QGradientStops stops{{0, QColor::fromRgb(rgbOf(fill.color1))}, {1, QColor::fromRgb(rgbOf(fill.color2))}};
    QPainter p(&image);
    // Shifts painting so surface coordinates land in the small image.
    p.translate(-area.topLeft());
    if (fill.type == TextFillType::Linear) {
        const double t = fill.angle * std::numbers::pi / 180;
        const QPointF half(std::cos(t) * L / 2, std::sin(t) * L / 2);
        QLinearGradient g(centre - half, centre + half);
        g.setStops(stops);
        p.fillRect(area, g);
    } else {
        QRadialGradient g(centre, L / 2);
        g.setStops(stops);
        p.fillRect(area, g);
    }
    return image;
}

} // namespace

// Checks only the form of the URL, not its payload. The header between "data:" and the first comma
// is split on ';'. The last part must be base64 and the first part one of three image types.
// "data:image/png;base64,..." gives ["image/png", "base64"].
bool isAcceptedMaskImage(const QString& dataUrl)
{
    const qsizetype comma = dataUrl.indexOf(',');
    if (!dataUrl.startsWith("data:", Qt::CaseInsensitive) || comma < 0)
        return false;
    const QStringList header = dataUrl.mid(5, comma - 5).toLower().split(';');
    if (header.size() < 2 || header.back().trimmed() != "base64")
        return false;
    const QString mime = header.front().trimmed();
    return mime == "image/png" || mime == "image/jpeg" || mime == "image/webp";
}

std::optional<Surface> decodeMaskImage(const QString& dataUrl)
{
    if (!isAcceptedMaskImage(dataUrl))
        return std::nullopt;
    const auto url = parseDataUrl(dataUrl);
    if (!url)
        return std::nullopt;
    const auto declared = imageFormatFromMimeType(url->mimeType);
    // The bytes must sniff as the same format the header declares; a mismatch gives nothing.
    if (!declared || sniffImageFormat(url->bytes) != declared)
        return std::nullopt;
    auto decoded = decodeImage(url->bytes, *declared);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.value());
}

void paintTextPasses(Surface& out, const TextLayout& layout, const TextData& record)
{
    // Underline and strikethrough bars are kept apart from the glyphs because only the glyphs are
    // ever stroked.
    const QPainterPath glyphs = layoutGlyphs(layout);
    const QPainterPath bars = layoutBars(layout, record.underline, record.strikethrough);
    const int W = out.width(), H = out.height();
    // Shapes are rasterised once and moved where a pass needs them, so shadow and bevel offsets
    // fall on whole pixels. The silhouette lasts the whole render; `work` holds the pass at hand;
    // glyph strokes are kept by width.
    InkMask silhouette(W, H), work(W, H);
    silhouette.fill(glyphs);
    silhouette.fill(bars);
    // Keyed by the exact width, so passes asking for the same width share one rasterised stroke.
    std::map<double, InkMask> strokes;
    auto stroke = [&](double width) -> const InkMask& {
        auto it = strokes.find(width);
        if (it == strokes.end()) {
            it = strokes.emplace(width, InkMask(W, H)).first;
            it->second.stroke(glyphs, width);
        }
        return it->second;
    };
    // Rounds an offset to whole pixels so masks move without resampling.
    auto whole = [](double x, double y) { return QPoint(int(std::lround(x)), int(std::lround(y))); };

    const std::vector<TextOutline> outlines = largestFirst(record.outlines.value_or(std::vector<TextOutline>{}));
    // The widest outline, which the shadows include so a shadow matches the outlined text.
    const double maxOutline = outlines.empty() ? 0.0 : std::max(0.0, outlines.front().size);

    // 1. Background highlight.
    if (record.bgFill && record.bgFill->enabled)
        paintBackground(out, layout, *record.bgFill);

    // 2. Outer glow: twice wide and soft, then once tighter.
    if (record.glow.enabled) {
        const TextGlow& glow = record.glow;
        const QRgb color = rgbOf(glow.color);
        // A stroke of width 2 x spread reaches `spread` past the glyph edge. `tight` is copied
        // before the wide blur so it stays sharper.
        work.copyFrom(silhouette);
        if (glow.spread > 0)
            work.add(stroke(2 * glow.spread));
        InkMask tight(W, H);
        tight.copyFrom(work);
        work.blur(glow.blur);
        paintInk(out, work, {}, color, alphaCurveTwice(0.6));
        // The tight copy blurs at 40 % of the radius: blur 10 gives 4.
        tight.blur(std::round(0.4 * glow.blur));
        paintInk(out, tight, {}, color, 0.4);
    }

    // 3. Shadows, the first of the list last so that it lies on top.
    const std::vector<TextShadow>& shadows = record.shadows.value_or(std::vector<TextShadow>{});
    // Walks the list backwards so the first shadow is painted last.
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
        const QPoint at = whole(it->offsetX, it->offsetY);
        // The shadow shape is the silhouette moved by the rounded offset.
        work.copyFrom(silhouette, at);
        if (maxOutline > 0)
            work.add(stroke(maxOutline), at);
        if (it->blur > 0)
            work.blur(it->blur);
        // An opacity of 0 is taken as full; the percentage becomes a fraction.
        paintInk(out, work, {}, rgbOf(it->color), (it->opacity == 0 ? 100 : it->opacity) / 100);
    }

    // 4. Outlines, largest first; each reaches `size` beyond the glyph edge.
    for (const TextOutline& o : outlines)
        if (o.size > 0)
            paintInk(out, stroke(2 * o.size), {}, rgbOf(o.color), 1);

    // 5. Extrusion: the silhouette with its outlines, stepped back from the far end in darker
    // shades. One shape, drawn at each step.
    if (record.extrusion && record.extrusion->enabled && record.extrusion->depth > 0) {
        const TextExtrusion& ex = *record.extrusion;
        // The depth is rounded and is at least one step.
        const int depth = std::max(1, int(std::lround(ex.depth)));
        const QPoint dir = extrusionDirection(ex.angle);
        work.copyFrom(silhouette);
        for (const TextOutline& o : outlines)
            if (o.size > 0)
                work.add(stroke(2 * o.size));
        // Dark grey when the extrusion colour does not parse.
        const QRgb base = rgbOf(ex.color, qRgb(0x33, 0x33, 0x33));
        for (int step = depth; step >= 1; --step) {
            // The farthest step is darkest and is painted first, so nearer steps cover it. For
            // depth 4, k is 0.7 at step 4 and 0.925 at step 1; a base channel of 0x33 (51) becomes
            // 36 at the far end.
            const double k = 1 - 0.3 * step / depth;
            auto shade = [k](int c) { return int(std::lround(c * k)); };
            paintInk(out, work, dir * step, qRgb(shade(qRed(base)), shade(qGreen(base)), shade(qBlue(base))), 1);
        }
    }

    // 6. Fill.
    const TextFill fill = record.fill.value_or(TextFill{});
    // A solid fill falls back to white. Other fill types paint a gradient only over the
    // silhouette's ink bounds, and are skipped when there is no ink.
    if (fill.type == TextFillType::Solid) {
        paintInk(out, silhouette, {}, rgbOf(fill.color, qRgb(255, 255, 255)), 1);
    } else if (!silhouette.ink().isEmpty()) {
        const QRect area = silhouette.ink();
        paintInkImage(out, silhouette, gradientOver(area, fill, out.size()), area.topLeft(), 1);
    }

    // 7. Bevel: a light edge and a dark edge, both kept inside the glyphs.
    if (record.bevel && record.bevel->enabled) {
        const TextBevel& bevel = *record.bevel;
        // A depth or softness of 0 means defaults of 2 and 1. Pillow reverses both offsets; Sunken
        // changes only the alphas.
        const double d = bevel.depth == 0 ? 2 : bevel.depth;
        const double s = bevel.softness == 0 ? 1 : bevel.softness;
        const bool sunken = bevel.style == BevelStyle::Sunken;
        const double flip = bevel.style == BevelStyle::Pillow ? -1 : 1;
        auto edge = [&](QPoint at, QRgb color, double alpha) {
            // The silhouette shifted by `at`, kept within the unshifted silhouette.
            work.copyFrom(silhouette, at);
            work.keepInside(silhouette);
            work.blur(s);
            paintInk(out, work, {}, color, alpha);
        };
        edge(whole(-d * flip, -d * flip), qRgb(255, 255, 255), sunken ? 0.15 : 0.6);
        edge(whole(d * flip, d * flip), qRgb(0, 0, 0), sunken ? 0.6 : 0.4);
    }

    // 8. Inner shadow: the silhouette less itself moved against the offset.
    if (record.innerShadow && record.innerShadow->enabled) {
        const TextInnerShadow& inner = *record.innerShadow;
        work.copyFrom(silhouette);
        // The offset is rounded to whole pixels before the cut.
        work.cutOut(silhouette, whole(inner.x, inner.y));
        if (inner.blur > 0)
            work.blur(inner.blur);
        paintInk(out, work, {}, rgbOf(inner.color), 0.7);
    }

    // 9. Image fill, stretched over the whole surface. An image that does not decode is skipped.
    if (record.mask && record.mask->enabled && !record.mask->imageData.isEmpty()) {
        if (const auto image = decodeMaskImage(record.mask->imageData)) {
            // Stretched to the layer size, ignoring aspect ratio, and converted to premultiplied
            // for paintInkImage.
            const QImage stretched = image->image().scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            paintInkImage(out, silhouette, stretched, {}, 1);
        }
    }
}

// Joins the lines with single spaces into one run and splits it into graphemes. Each grapheme's
// advance is its measured width plus letter spacing. The run is centred on the top of the circle,
// at angle -pi/2, by starting half the total arc back. The warp sign picks the direction along the
// circle. Total 300 with radius 100 gives an arc of 3 radians, starting at -pi/2 - 1.5 for a
// positive amount.
void paintTextCircle(Surface& out, const TextLayout& layout, const TextData& record, double radius)
{
    const TextMeasure measure(layout.face);
    QStringList runs;
    for (const LaidOutLine& line : layout.lines)
        runs << line.text;
    const std::vector<QString> chars = graphemes(runs.join(' '));
    std::vector<double> widths;
    double total = 0;
    for (const QString& c : chars) {
        widths.push_back(measure.width(c) + layout.letterSpacing);
        total += widths.back();
    }
    const double a = effectiveWarpAmount(record) / 100;
    const double sigma = a > 0 ? 1 : -1;
    const QPointF centre(out.width() / 2.0, out.height() / 2.0);
    const double middle = (measure.ascent() - measure.descent()) / 2;
    double angle = -std::numbers::pi / 2 - sigma * 0.5 * total / radius;
    QPainterPath all;
    // Winding fill keeps overlapping glyphs from cancelling each other out.
    all.setFillRule(Qt::WindingFill);
    for (size_t i = 0; i < chars.size(); ++i) {
        // Advances by half a glyph, places it, then advances by the other half, so each glyph sits
        // at the middle of its own arc.
        angle += sigma * widths[i] / 2 / radius;
        QTransform t;
        t.translate(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        // Rotating by angle + pi/2 makes each glyph's baseline tangent to the circle.
        t.rotateRadians(angle + std::numbers::pi / 2);
        // Each glyph is drawn centred horizontally on its point and raised by `middle`.
        all.addPath(t.map(measure.glyphs(chars[i], -measure.width(chars[i]) / 2, middle)));
        angle += sigma * widths[i] / 2 / radius;
    }

    QPainter p(&out.image());
    p.setRenderHint(QPainter::Antialiasing);
    for (const TextOutline& o : largestFirst(record.outlines.value_or(std::vector<TextOutline>{}))) {
        if (!(o.size > 0))
            continue;
        // A pen of width 2 x size reaches `size` past the edge. The fill drawn afterwards covers
        // the inner half.
        QPen pen(QColor::fromRgb(rgbOf(o.color)), 2 * o.size, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        p.strokePath(all, pen);
    }
    const TextFill fill = record.fill.value_or(TextFill{});
    // Gradient fills are not drawn here: any non-solid fill becomes white.
    const QRgb color = fill.type == TextFillType::Solid ? rgbOf(fill.color, qRgb(255, 255, 255)) : qRgb(255, 255, 255);
    p.fillPath(all, QColor::fromRgb(color));
}

} // namespace tc
