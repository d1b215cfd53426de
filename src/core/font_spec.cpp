/*
 * Converts between CSS font shorthand text and FontSpec, and from FontSpec to a QFont.
 * parseFontSpec reads the style keywords, the size and the families. toCss writes them back in the
 * same order. toQFont maps the generic CSS family names to Qt's and rounds the size to whole
 * pixels.
 */
#include "core/font_spec.h"

#include <QRegularExpression>

#include <cmath>

namespace tc {

QFont FontSpec::toQFont() const
{
    QFont f;
    QStringList fams;
    for (const QString& fam : families) {
        const QString lower = fam.toLower();
        // The system-ui and -apple-system aliases become plain sans-serif; any other non-generic
        // name passes through unchanged.
        if (lower == "sans-serif" || lower == "system-ui" || lower == "-apple-system")
            fams << "sans-serif";
        else if (lower == "serif")
            fams << "serif";
        else if (lower == "monospace")
            fams << "monospace";
        else if (lower == "cursive" || lower == "fantasy")
            fams << lower;
        else
            fams << fam;
    }
    // The fallback keeps fams.front() below valid.
    if (fams.isEmpty())
        fams << "sans-serif";
    f.setFamilies(fams);
    const QString first = fams.front().toLower();
    f.setStyleHint(first == "serif" ? QFont::Serif : first == "monospace" ? QFont::Monospace : QFont::SansSerif);
    // Rounds to whole pixels with a floor of 1, e.g. 12.5 becomes 13 and 0.3 becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(sizePx))));
    f.setItalic(italic);
    // Out-of-range weights are pinned, e.g. 1000 becomes 900.
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

std::string FontSpec::toCss() const
{
    QString out;
    if (italic)
        out += "italic ";
    // 400 is omitted as the default and 700 is written as "bold".
    if (weight != 400)
        out += weight == 700 ? QStringLiteral("bold ") : QString::number(weight) + ' ';
    out += QString::number(sizePx) + "px ";
    QStringList quoted;
    for (const QString& f : families)
        quoted << (f.contains(' ') ? '"' + f + '"' : f);
    out += quoted.join(", ");
    return out.toStdString();
}

std::optional<FontSpec> parseFontSpec(std::string_view css)
{
    const QString text = QString::fromUtf8(css.data(), qsizetype(css.size())).trimmed();
    // Everything before the size is style keywords; the size may carry "/line-height".
    static const QRegularExpression sizeRe(
        R"((^|\s)(\d*\.?\d+)(px|pt|em|rem|%)(\s*/\s*[^\s]+)?\s+(.+)$)", QRegularExpression::CaseInsensitiveOption);
    const auto m = sizeRe.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    FontSpec font;
    const double n = m.captured(2).toDouble();
    const QString unit = m.captured(3).toLower();
    // 12pt gives 16px. em and rem are taken as 10px each and % as a tenth of a pixel, so 100%
    // gives 10px.
    font.sizePx = unit == "px" ? n : unit == "pt" ? n * 96.0 / 72.0 : unit == "%" ? n / 10.0 : n * 10.0;
    if (!(font.sizePx > 0))
        return std::nullopt;

    // Every word before the size must be a known keyword or a weight, or the whole parse fails.
    const QStringList keywords = text.left(m.capturedStart(2)).split(' ', Qt::SkipEmptyParts);
    for (const QString& k : keywords) {
        const QString w = k.toLower();
        if (w == "italic" || w == "oblique")
            font.italic = true;
        else if (w == "bold" || w == "bolder")
            font.weight = 700;
        else if (w == "lighter")
            font.weight = 100; // relative to the normal weight, as CSS resolves it
        else if (w == "normal" || w == "small-caps")
            continue;
        else if (bool ok = false; w.toInt(&ok), ok && w.toInt() >= 1 && w.toInt() <= 1000)
            font.weight = w.toInt();
        else
            return std::nullopt;
    }

    font.families.clear();
    for (QString fam : m.captured(5).split(',')) {
        fam = fam.trimmed();
        // Only a matching pair of quotes is stripped.
        if ((fam.startsWith('"') && fam.endsWith('"')) || (fam.startsWith('\'') && fam.endsWith('\'')))
            fam = fam.mid(1, fam.size() - 2);
        if (!fam.isEmpty())
            font.families << fam;
    }
    if (font.families.isEmpty())
        return std::nullopt;
    return font;
}

} // namespace tc
