/*
 * Holds the word cloud's tables (tiers, palettes, fonts, canvas sizes) and turns the dialog's
 * input into words, colours and measured glyph outlines. `_wcParseWords` reads either the four
 * tier boxes, when any is filled, or the main list of "word, weight" lines. `wcPaletteColours`
 * resolves a style to concrete colours, and `wcGlyphs` gives a word's outline centred as the
 * canvas draws text, for the layout to place.
 */
#include "generators/word_cloud.h"

#include "core/font_spec.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <cmath>

namespace tc {

const std::array<WcTierInfo, kWcTierCount> kWcTiers{{
    {"\U0001F534 Huge", "\U0001F534", 40, 180, 100},
    {"\U0001F7E0 Big", "\U0001F7E0", 25, 120, 60},
    {"\U0001F7E1 Medium", "\U0001F7E1", 15, 70, 35},
    {"\u26aa Small", "\u26aa", 10, 40, 18},
}};

namespace {

// Unused colour slots are null and are skipped when colours are read. "custom" has no colours
// here; they come from `style.customColours`.
constexpr WcPaletteInfo kPalettes[] = {
    {"sunset", {"#f43f5e", "#f97316", "#fbbf24", "#ec4899"}, nullptr},
    {"ocean", {"#06b6d4", "#3b82f6", "#8b5cf6", "#0ea5e9"}, nullptr},
    {"forest", {"#16a34a", "#65a30d", "#ca8a04", "#15803d"}, nullptr},
    {"candy", {"#f472b6", "#a78bfa", "#60a5fa", "#34d399"}, nullptr},
    {"fire", {"#dc2626", "#ea580c", "#f59e0b", "#991b1b"}, nullptr},
    {"neon", {"#00ffff", "#ff00ff", "#ffff00", "#00ff00"}, nullptr},
    {"mono_white", {"#ffffff", "#e5e7eb", "#d1d5db", "#9ca3af"}, nullptr},
    {"mono_dark", {"#0f172a", "#1e293b", "#334155", "#475569"}, nullptr},
    {"white", {"#ffffff", nullptr, nullptr, nullptr}, "White"},
    {"black", {"#000000", nullptr, nullptr, nullptr}, "Black"},
    {"custom", {nullptr, nullptr, nullptr, nullptr}, "Custom"},
};

// A display name paired with a CSS font list; `wcFontFamily` takes the first family from the list.
constexpr WcFontChoice kFonts[] = {
    {"Impact", "Impact, sans-serif"},
    {"Anton", "'Anton', sans-serif"},
    {"Bebas Neue", "'Bebas Neue', sans-serif"},
    {"Oswald", "'Oswald', sans-serif"},
    {"Russo One", "'Russo One', sans-serif"},
    {"Black Ops One", "'Black Ops One', sans-serif"},
    {"Bungee", "'Bungee', sans-serif"},
    {"Righteous", "'Righteous', sans-serif"},
    {"Helvetica", "'Helvetica Neue', Arial, sans-serif"},
    {"Georgia", "Georgia, serif"},
    {"Courier", "'Courier New', monospace"},
    {"Permanent Marker", "'Permanent Marker', cursive"},
    {"Lobster", "'Lobster', cursive"},
    {"Pacifico", "'Pacifico', cursive"},
};

// "match" has size 0 and takes the document's size in `wcCanvasSize`.
constexpr WcCanvasChoice kCanvasSizes[] = {
    {"match", "Match current doc", 0, 0},
    {"square", "Square 800\u00d7800", 800, 800},
    {"large-square", "Large square 1200\u00d71200", 1200, 1200},
    {"wide", "Wide (3:2) 1200\u00d7800", 1200, 800},
    {"tall", "Tall (2:3) 800\u00d71200", 800, 1200},
    {"ig-square", "IG Square 1080\u00d71080", 1080, 1080},
    {"ig-story", "IG Story 1080\u00d71920", 1080, 1920},
};

// The number a weight starts with ("5", "2.5kg" -> 2.5); nothing when there is none.
std::optional<double> leadingNumber(const QString& text)
{
    // The pattern is anchored at the start and allows leading spaces, a sign, a fraction and an
    // exponent, so "1e3" gives 1000 and "kg" gives nothing.
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?))"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble();
}

} // namespace

std::span<const WcPaletteInfo> wcPalettes() { return kPalettes; }
std::span<const WcFontChoice> wcFonts() { return kFonts; }
std::span<const WcCanvasChoice> wcCanvasSizes() { return kCanvasSizes; }

QString wcFontFamily(const QString& fontList)
{
    // Only the first comma-separated family is kept, with matching outer quotes removed. For
    // example, "'Helvetica Neue', Arial, sans-serif" gives "Helvetica Neue" and "Impact,
    // sans-serif" gives "Impact".
    QString first = fontList.section(',', 0, 0).trimmed();
    if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"') && first.back() == first.front())
        first = first.mid(1, first.size() - 2);
    return first;
}

QSize wcCanvasSize(const QString& key, std::optional<QSize> document)
{
    for (const WcCanvasChoice& c : kCanvasSizes) {
        if (key != QLatin1String(c.key))
            continue;
        if (c.width > 0)
            return {c.width, c.height};
        if (!document || document->isEmpty())
            break;
        // The document is scaled down so its longer side is at most 1500, never up. For example,
        // 3000×2000 gives f = 0.5 and a 1500×1000 canvas.
        const double f = std::min(1.0, 1500.0 / std::max(document->width(), document->height()));
        return {std::max(1, int(std::lround(document->width() * f))), std::max(1, int(std::lround(document->height() * f)))};
    }
    // An unknown key, or "match" without a non-empty document, falls back to 800×800.
    return {800, 800};
}

WcWordList _wcParseWords(const QString& mainList, const std::array<QString, kWcTierCount>& tiers,
                         const std::array<int, kWcTierCount>& tierSizes)
{
    WcWordList out;
    // Tier mode is on when any tier box holds non-blank text, and the main list is then ignored.
    for (const QString& t : tiers)
        out.tierMode = out.tierMode || !t.trimmed().isEmpty();
    if (out.tierMode) {
        static const QRegularExpression separators(QStringLiteral(R"([\s,]+)"));
        for (int i = 0; i < kWcTierCount; ++i)
            for (const QString& piece : tiers[size_t(i)].split(separators, Qt::SkipEmptyParts))
                out.words.push_back(WcWord{piece, 1, i, double(tierSizes[size_t(i)])});
        return out;
    }
    for (const QString& raw : mainList.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The word is the text before the first comma and the weight is read from the second part;
        // anything after a further comma is ignored.
        const QStringList parts = line.split(',');
        WcWord word;
        word.text = parts[0].trimmed();
        if (word.text.isEmpty())
            continue;
        // Zero, negative and unreadable weights all count as 1: a size grows with the weight.
        const auto weight = parts.size() > 1 ? leadingNumber(parts[1]) : std::nullopt;
        word.weight = weight && *weight > 0 && std::isfinite(*weight) ? *weight : 1;
        out.words.push_back(word);
    }
    return out;
}

QString wcWordCount(const QString& mainList)
{
    int n = 0;
    // Counts the main list's non-blank lines only; the tier boxes do not enter the count.
    for (const QString& line : mainList.split('\n'))
        n += !line.trimmed().isEmpty();
    return QString::number(n) + (n == 1 ? " word" : " words");
}

QList<QColor> wcPaletteColours(const WcStyle& style)
{
    QList<QColor> out;
    if (style.palette == QLatin1String("custom")) {
        // Each custom string becomes a QColor; a string QColor cannot read gives an invalid
        // colour.
        for (const QString& c : style.customColours)
            out << QColor(c);
        return out;
    }
    // An unknown palette key falls back to the first entry. Null slots are skipped, so "white"
    // yields one colour.
    const WcPaletteInfo* chosen = &kPalettes[0];
    for (const WcPaletteInfo& p : kPalettes)
        if (style.palette == QLatin1String(p.key))
            chosen = &p;
    for (const char* c : chosen->colours)
        if (c)
            out << QColor(QLatin1String(c));
    return out;
}

WcGlyphs wcGlyphs(const QString& fontList, const QString& text)
{
    WcGlyphs g;
    const QString css = "bold " + QString::number(WcGlyphs::kReferencePx) + "px " + fontList;
    // The font is bold at the reference pixel size. When the CSS string cannot be parsed, a
    // 700-weight sans-serif at the same size is used instead.
    const FontSpec spec = parseFontSpec(css.toStdString()).value_or(FontSpec{false, 700, WcGlyphs::kReferencePx, {"sans-serif"}});
    const QFont font = spec.toQFont();
    const QFontMetricsF fm(font);
    g.advance = fm.horizontalAdvance(text);
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), font, text);
    // Centre alignment and the middle baseline, as the canvas places them.
    g.path = QTransform::fromTranslate(-g.advance / 2, (fm.ascent() - fm.descent()) / 2).map(glyphs);
    // Winding fill keeps overlapping glyph contours filled, rather than letting them cancel each
    // other out.
    g.path.setFillRule(Qt::WindingFill);
    const QRectF ink = g.path.boundingRect();
    // Whitespace-only text gives an empty path, and `hasInk` is then false. `inkTop` and
    // `inkBottom` are set only when there is ink.
    g.hasInk = !g.path.isEmpty() && ink.height() > 0;
    if (g.hasInk) {
        g.inkTop = ink.top();
        g.inkBottom = ink.bottom();
    }
    return g;
}

} // namespace tc
