/*
 * Resolves a text record into what a render draws: the effect lists or, when a list is absent, one
 * entry built from the older summary fields, plus the fill and warp amount with their defaults. It
 * also splits and cuts text by grapheme clusters and by code points for the layout and the layer
 * name.
 */
#include "text/text_data.h"

#include <QTextBoundaryFinder>

namespace tc {

std::vector<TextOutline> effectiveOutlines(const TextData& text)
{
    if (text.outlines)
        return *text.outlines;
    // The summary field is read only when the list is absent, so an empty list stays empty even
    // when strokeWidth is above 0.
    if (text.strokeWidth > 0)
        return {TextOutline{text.strokeWidth, text.strokeColor.isEmpty() ? "#000000" : text.strokeColor}};
    return {};
}

std::vector<TextShadow> effectiveShadows(const TextData& text)
{
    if (text.shadows)
        return *text.shadows;
    if (text.shadowBlur > 0)
        return {TextShadow{2, 2, text.shadowBlur, text.shadowColor.isEmpty() ? "#000000" : text.shadowColor, 100}};
    return {};
}

TextFill effectiveFill(const TextData& text)
{
    if (text.fill)
        return *text.fill;
    TextFill fill;
    fill.color = text.color.value_or("#ffffff");
    return fill;
}

double effectiveWarpAmount(const TextData& text)
{
    return text.warpAmount == 0 ? 50 : text.warpAmount;
}

std::vector<QString> graphemes(const QString& text)
{
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

int codePointCount(const QString& text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once and a lone surrogate counts on its own; for example, "a😀"
        // is 3 UTF-16 units and 2 code points.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString leftCodePoints(const QString& text, int count)
{
    qsizetype i = 0;
    for (int n = 0; n < count && i < text.size(); ++n)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return text.left(i);
}

QString textLayerName(const QString& text)
{
    return "Text: " + leftCodePoints(text, 16);
}

} // namespace tc
