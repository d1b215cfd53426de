/*
 * Lays out a text record into placed lines and a surface size, then builds the glyph and bar
 * outlines that the paint passes fill. layoutText splits, wraps and measures the lines, picks the
 * effect padding and vertical room, and places each line. layoutGlyphs and layoutBars only read
 * that result. Every measure goes through TextMeasure, which multiplies the face's metrics by its
 * scale.
 */
#include "text/text_layout.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tc {

TextMeasure::TextMeasure(const TextFace& face) : m_face(face), m_metrics(face.font) {}

QPainterPath TextMeasure::glyphs(const QString& run, double x, double baseline) const
{
    QPainterPath path;
    // The outline is built at the origin in the unscaled font, then moved to the pen and scaled,
    // so the scaling happens around the pen rather than around the surface origin.
    path.addText(QPointF(0, 0), m_face.font, run);
    QTransform place;
    place.translate(x, baseline);
    place.scale(m_face.scale, m_face.scale);
    QPainterPath out = place.map(path);
    out.setFillRule(Qt::WindingFill);
    return out;
}

std::vector<QString> wrapLine(const QString& line, double boxWidth, const std::function<double(const QString&)>& measure)
{
    // A blank line stays as one empty line, so it still takes its vertical place.
    if (line.isEmpty())
        return {QString()};
    std::vector<QString> out;
    QString current;
    for (const QString& word : line.split(' ')) {
        if (measure(word) > boxWidth) {
            std::vector<QString> chunks;
            QString chunk;
            for (const QString& c : graphemes(word)) {
                // A chunk always takes at least one grapheme, so a cluster wider than the box
                // forms a chunk by itself and the loop always moves on.
                if (!chunk.isEmpty() && measure(chunk + c) > boxWidth) {
                    chunks.push_back(chunk);
                    chunk = c;
                } else {
                    chunk += c;
                }
            }
            if (!chunk.isEmpty())
                chunks.push_back(chunk);
            if (!current.isEmpty())
                out.push_back(current);
            // Every chunk except the last becomes a line. The last stays as the current line, so
            // the following words can join it.
            for (size_t i = 0; i + 1 < chunks.size(); ++i)
                out.push_back(chunks[i]);
            current = chunks.empty() ? QString() : chunks.back();
            continue;
        }
        const QString candidate = current.isEmpty() ? word : current + ' ' + word;
        // With a box of 100, if current "aa" measures 60 and "aa bb" measures 110, then "aa"
        // becomes a line and "bb" starts the next one.
        if (measure(candidate) > boxWidth && !current.isEmpty()) {
            out.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        out.push_back(current);
    return out;
}

double effectPadding(const std::vector<TextOutline>& outlines, const std::vector<TextShadow>& shadows,
                     const TextGlow& glow, const std::optional<TextExtrusion>& extrusion)
{
    double maxOutline = 0;
    for (const TextOutline& o : outlines)
        maxOutline = std::max(maxOutline, o.size);
    // An outline of 6 gives 2×6+4 = 16. A shadow at offset (4, -8) with blur 10 then needs 8+10+5
    // = 23, which becomes the pad.
    double pad = std::max(10.0, 2 * maxOutline + 4);
    for (const TextShadow& s : shadows) {
        pad = std::max(pad, std::abs(s.offsetX) + s.blur + 5);
        pad = std::max(pad, std::abs(s.offsetY) + s.blur + 5);
    }
    if (glow.enabled)
        pad = std::max(pad, glow.blur + glow.spread + 5);
    // Extrusion strokes every outline at its offset, so it reaches depth + the widest outline.
    if (extrusion && extrusion->enabled && extrusion->depth > 0)
        pad = std::max(pad, std::round(extrusion->depth) + maxOutline + 5);
    return pad;
}

TextLayout layoutText(const TextData& options)
{
    TextLayout layout;
    layout.size = options.size;
    layout.face = textFace(options.font, options.size, options.bold, options.italic);
    layout.lineStep = options.size * options.lineHeight / 100;
    layout.letterSpacing = options.letterSpacing;
    const TextMeasure measure(layout.face);
    auto width = [&](const QString& run) { return measure.width(run); };

    // 1, 2: lines, wrapped inside the box.
    std::vector<QString> lines;
    if (options.vertical) {
        QString flat = options.text;
        flat.remove('\n');
        lines = graphemes(flat);
    } else {
        for (const QString& line : options.text.split('\n'))
            lines.push_back(line);
    }
    if (options.textBox && options.textBox->width > 0) {
        std::vector<QString> wrapped;
        for (const QString& line : lines)
            for (QString& piece : wrapLine(line, options.textBox->width, width))
                wrapped.push_back(std::move(piece));
        lines = std::move(wrapped);
    }
    // Only line feeds in vertical text, or only spaces in a wrapped line, leave no lines. One
    // empty line keeps the later width and height steps defined.
    if (lines.empty())
        lines.push_back(QString());

    // 4: widths.
    for (QString& text : lines) {
        LaidOutLine line;
        line.text = std::move(text);
        if (options.letterSpacing != 0) {
            line.chars = graphemes(line.text);
            for (const QString& c : line.chars)
                line.width += width(c) + options.letterSpacing;
            if (!line.chars.empty())
                line.width -= options.letterSpacing;
        } else {
            line.width = width(line.text);
        }
        // An empty or unmeasurable line gets 0.3 × size (7.2 at size 24), so it still counts
        // toward alignment and the surface width.
        if (!(line.width > 0))
            line.width = 0.3 * options.size;
        layout.maxW = std::max(layout.maxW, line.width);
        layout.lines.push_back(std::move(line));
    }

    // 5: padding.
    std::optional<TextExtrusion> extrusion = options.extrusion;
    layout.effectPad = effectPadding(effectiveOutlines(options), effectiveShadows(options), options.glow, extrusion);

    // 6: vertical metrics from a sample with tall capitals and deep descenders.
    const QRectF sample = measure.glyphs(QString::fromUtf8("ABCDghjklyÁ|"), 0, 0).boundingRect();
    const double ascent = -sample.top(), descent = sample.bottom();
    // At size 24 with a sample ascent of 24, extraTop is ceil((24 - 20.4) + 3.6) = 8.
    layout.extraTop = std::ceil(std::max(0.0, ascent - 0.85 * options.size) + 0.15 * options.size);
    layout.extraBottom = std::ceil(std::max(0.35 * options.size, descent));
    const double textHeight =
        std::ceil(double(layout.lines.size()) * layout.lineStep + layout.extraTop + layout.extraBottom);

    // 7: surface.
    const bool boxW = options.textBox && options.textBox->width > 0;
    const bool boxH = options.textBox && options.textBox->height > 0;
    const double baseW = boxW ? options.textBox->width : layout.maxW;
    const double baseH = boxH ? options.textBox->height : textHeight;
    // Sides are capped at 1e15, and non-finite ones are set to it, which keeps the conversion to
    // long long in range.
    auto side = [](double v) { return std::isfinite(v) ? (long long)std::ceil(std::min(v, 1e15)) : (long long)1e15; };
    layout.width = side(baseW + 2 * layout.effectPad + 4);
    layout.height = side(baseH + 2 * layout.effectPad);

    // 8: placement; alignment is relative to the widest line, also inside a box.
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        LaidOutLine& line = layout.lines[i];
        line.x = layout.effectPad;
        // Alignment uses maxW even inside a box, so centred text stays centred on the widest line
        // rather than on the box.
        if (options.align == TextAlignment::Center)
            line.x += (layout.maxW - line.width) / 2;
        else if (options.align == TextAlignment::Right)
            line.x += layout.maxW - line.width;
        // At pad 10, extraTop 8, size 24 and line height 130, the second line's top is 10 + 8 +
        // 31.2 = 49.2.
        line.y = layout.effectPad + layout.extraTop + double(i) * layout.lineStep;
    }
    return layout;
}

QPainterPath layoutGlyphs(const TextLayout& layout)
{
    const TextMeasure measure(layout.face);
    const double ascent = measure.ascent();
    QPainterPath all;
    all.setFillRule(Qt::WindingFill);
    for (const LaidOutLine& line : layout.lines) {
        if (line.text.isEmpty())
            continue;
        const double baseline = line.y + ascent;
        // Lines without chars were measured as one run and are drawn that way. With letter
        // spacing, the pen advances by each cluster's width plus the spacing, matching the width
        // summed in layoutText.
        if (line.chars.empty()) {
            all.addPath(measure.glyphs(line.text, line.x, baseline));
            continue;
        }
        double pen = line.x;
        for (const QString& c : line.chars) {
            all.addPath(measure.glyphs(c, pen, baseline));
            pen += measure.width(c) + layout.letterSpacing;
        }
    }
    return all;
}

QPainterPath layoutBars(const TextLayout& layout, bool underline, bool strikethrough)
{
    QPainterPath bars;
    bars.setFillRule(Qt::WindingFill);
    const double thickness = std::max(1.0, layout.size / 16);
    for (const LaidOutLine& line : layout.lines) {
        if (line.text.isEmpty())
            continue;
        if (underline)
            bars.addRect(QRectF(line.x, line.y + 0.95 * layout.size, line.width, thickness));
        if (strikethrough)
            bars.addRect(QRectF(line.x, line.y + 0.5 * layout.size, line.width, thickness));
    }
    return bars;
}

} // namespace tc
