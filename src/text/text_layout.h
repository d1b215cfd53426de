#pragma once

#include "text/font_source.h"
#include "text/text_data.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QString>

#include <functional>
#include <vector>

namespace tc {

// Measures runs in one face at the text's size.
class TextMeasure {
public:
    explicit TextMeasure(const TextFace& face);
    const TextFace& face() const { return m_face; }
    double width(const QString& run) const { return m_metrics.horizontalAdvance(run) * m_face.scale; }
    // Distance from a line's top to its baseline.
    double ascent() const { return m_metrics.ascent() * m_face.scale; }
    double descent() const { return m_metrics.descent() * m_face.scale; }
    // The run's glyph outlines with the pen starting at (x, baseline).
    QPainterPath glyphs(const QString& run, double x, double baseline) const;

private:
    TextFace m_face;
    QFontMetricsF m_metrics;
};

// Greedy word wrapping of one line into a box `boxWidth` wide: words are split at single
// spaces; a word wider than the box is cut into character chunks that each fit.
std::vector<QString> wrapLine(const QString& line, double boxWidth, const std::function<double(const QString&)>& measure);

struct LaidOutLine {
    QString text;
    std::vector<QString> chars; // grapheme clusters, when letter spacing places them one by one
    double width = 0;           // at least 0.3 x size
    double x = 0, y = 0;        // left and top (the top baseline) in the surface
};

// Where everything of a render lies: lines, their placement, the padding and the surface size.
struct TextLayout {
    TextFace face;
    double size = 24;
    double lineStep = 0; // distance between line tops
    double letterSpacing = 0;
    std::vector<LaidOutLine> lines;
    double maxW = 0;
    double extraTop = 0, extraBottom = 0;
    double effectPad = 10;
    long long width = 0, height = 0; // of the surface; may be beyond what a surface can hold
};

// The padding the effects need around the text.
double effectPadding(const std::vector<TextOutline>& outlines, const std::vector<TextShadow>& shadows,
                     const TextGlow& glow, const std::optional<TextExtrusion>& extrusion);

TextLayout layoutText(const TextData& options);

// The glyphs of every line at their places in the surface (no underline or strikethrough).
QPainterPath layoutGlyphs(const TextLayout& layout);
// Underline and strikethrough bars of the non-empty lines.
QPainterPath layoutBars(const TextLayout& layout, bool underline, bool strikethrough);

} // namespace tc
