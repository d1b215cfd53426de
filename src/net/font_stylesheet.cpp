/*
 * Reads web font stylesheets into FontFace records. Comments are stripped first, then each
 * @font-face block is split into declarations at top-level semicolons. Family, style, weight,
 * unicode-range and the first readable url source are taken from those declarations, and blocks
 * lacking a family or a readable source are dropped. The unicode-range text is kept as written and
 * evaluated on demand by forEachRange, which covers and rangeSize share. isReadableFontFormat and
 * hasFontMagic let a caller check the formats a stylesheet names and the bytes it later fetches.
 */
#include "net/font_stylesheet.h"

#include <QRegularExpression>

namespace tc {
namespace {

// Strips one pair of matching outer quotes after trimming, so 'Roboto' and "Roboto" both give
// Roboto; a lone or mismatched quote is left in place.
QString unquoted(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    return text;
}

QString withoutComments(const QString& css)
{
    // The lazy .*? ends each comment at its first closing mark, so text between two comments
    // survives, and DotMatchesEverythingOption lets a comment span lines.
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return QString(css).remove(comment);
}

// Splits at `separator` outside quotes and parentheses.
QStringList splitTopLevel(const QString& text, QChar separator)
{
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    // A quote character opens a run that only the same character closes, and inside it parentheses
    // and separators are plain text. Depth never drops below zero, so a stray closing parenthesis
    // cannot hide later separators. Example: "url(a,b.woff2) format('woff2'), local(X)" split at
    // ',' gives two parts, because the comma inside url() stays at depth 1.
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = std::max(0, depth - 1);
        } else if (c == separator && depth == 0) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part is always appended, so empty text yields one empty part and a trailing
    // separator yields an empty last part.
    parts << current;
    return parts;
}

// Consulted when a source names no format(). Only the lower-cased path's ending counts, so a query
// string does not disturb it; an unknown ending gives an empty format, which isReadableFontFormat
// rejects.
QString formatFromExtension(const QUrl& url)
{
    const QString path = url.path().toLower();
    if (path.endsWith(QLatin1String(".woff2")))
        return QStringLiteral("woff2");
    if (path.endsWith(QLatin1String(".woff")))
        return QStringLiteral("woff");
    if (path.endsWith(QLatin1String(".ttf")))
        return QStringLiteral("truetype");
    if (path.endsWith(QLatin1String(".otf")))
        return QStringLiteral("opentype");
    return {};
}

// "url(a.woff2) format('woff2'), local(X)": the first readable url source.
bool readSource(const QString& value, const QUrl& base, FontFace& face)
{
    // Matches url(...) optionally followed by format(...) and nothing else, so local() sources and
    // sources with extra text fail to match and are skipped.
    static const QRegularExpression urlRe(QStringLiteral(R"(^\s*url\(\s*([^)]*?)\s*\)\s*(?:format\(\s*([^)]*?)\s*\))?\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString& source : splitTopLevel(value, ',')) {
        const auto m = urlRe.match(source);
        if (!m.hasMatch())
            continue;
        // Relative addresses resolve against the stylesheet's address, and quotes around the
        // address or format are removed before use.
        const QUrl url = base.resolved(QUrl(unquoted(m.captured(1))));
        QString format = unquoted(m.captured(2)).toLower();
        if (format.isEmpty())
            format = formatFromExtension(url);
        if (!url.isValid() || !isReadableFontFormat(format))
            continue;
        face.url = url;
        face.format = format;
        return true;
    }
    return false;
}

// Example: "100 900" gives 100..900, "bold" gives 700..700, and "normal" fails to parse and gives
// 400. A second value below the first is raised to it, so "700 300" gives 700..700. Numbers are
// clamped to 1..1000.
void readWeight(const QString& value, FontFace& face)
{
    const QStringList parts = value.simplified().split(' ');
    auto weightOf = [](const QString& w) {
        if (w == QLatin1String("bold"))
            return 700;
        bool ok = false;
        const int n = w.toInt(&ok);
        return ok ? std::clamp(n, 1, 1000) : 400;
    };
    face.weightMin = weightOf(parts.value(0));
    face.weightMax = parts.size() > 1 ? std::max(face.weightMin, weightOf(parts.value(1))) : face.weightMin;
}

// Calls `each(first, last)` for every range of a unicode-range value ("U+0000-00FF, U+0131, U+4??").
template <class F>
void forEachRange(const QString& ranges, F each)
{
    for (QString r : ranges.split(',', Qt::SkipEmptyParts)) {
        r = r.trimmed().toUpper();
        if (!r.startsWith(QLatin1String("U+")))
            continue;
        r = r.mid(2);
        bool ok1 = false, ok2 = false;
        uint first = 0, last = 0;
        if (r.contains('?')) {
            first = QString(r).replace('?', '0').toUInt(&ok1, 16);
            last = QString(r).replace('?', 'F').toUInt(&ok2, 16);
        } else if (const qsizetype dash = r.indexOf('-'); dash > 0) {
            first = r.left(dash).toUInt(&ok1, 16);
            last = r.mid(dash + 1).toUInt(&ok2, 16);
        } else {
            first = last = r.toUInt(&ok1, 16);
            ok2 = ok1;
        }
        // Entries without the U+ prefix, entries that fail to parse as hexadecimal, and entries
        // whose start exceeds their end are skipped silently.
        if (ok1 && ok2 && first <= last)
            each(first, last);
    }
}

} // namespace

bool FontFace::covers(uint codePoint) const
{
    // Without a unicode-range the face holds every character. With one whose entries all fail to
    // parse, nothing is covered.
    if (unicodeRange.isEmpty())
        return true;
    bool found = false;
    forEachRange(unicodeRange, [&](uint first, uint last) { found = found || (codePoint >= first && codePoint <= last); });
    return found;
}

qint64 FontFace::rangeSize() const
{
    qint64 n = 0;
    // Ranges are summed without merging overlaps, so U+0000-00FF counts 256. The qint64 arithmetic
    // keeps even a range ending at the largest uint from wrapping.
    forEachRange(unicodeRange, [&](uint first, uint last) { n += qint64(last) - first + 1; });
    return n;
}

bool isReadableFontFormat(const QString& format)
{
    // Case is ignored, so "WOFF2" passes as well as "woff2".
    const QString f = format.toLower();
    return f == QLatin1String("woff2") || f == QLatin1String("woff") || f == QLatin1String("truetype") ||
           f == QLatin1String("opentype");
}

bool hasFontMagic(const QByteArray& bytes)
{
    // Inputs shorter than 12 bytes are refused outright; otherwise only the first four bytes are
    // compared with the signatures of the four readable formats.
    if (bytes.size() < 12)
        return false;
    const QByteArray head = bytes.left(4);
    return head == QByteArray("\x00\x01\x00\x00", 4) || head == "OTTO" || head == "true" || head == "wOFF" ||
           head == "wOF2";
}

std::vector<FontFace> parseFontFaces(const QString& css, const QUrl& base)
{
    std::vector<FontFace> faces;
    const QString text = withoutComments(css);
    // A rule body is everything up to the first closing brace, so each block is read as one flat
    // list of declarations.
    static const QRegularExpression rule(QStringLiteral(R"(@font-face\s*\{([^}]*)\})"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = rule.globalMatch(text); it.hasNext();) {
        FontFace face;
        bool hasSource = false;
        // A declaration seen twice keeps its last value, and declarations without a colon are
        // ignored.
        for (const QString& declaration : splitTopLevel(it.next().captured(1), ';')) {
            const qsizetype colon = declaration.indexOf(':');
            if (colon < 0)
                continue;
            const QString name = declaration.left(colon).trimmed().toLower();
            const QString value = declaration.mid(colon + 1).trimmed();
            // Property names are compared lower-cased, and font-style counts as italic for both
            // italic and oblique values.
            if (name == QLatin1String("font-family"))
                face.family = unquoted(value);
            else if (name == QLatin1String("font-style"))
                face.italic = value.startsWith(QLatin1String("italic"), Qt::CaseInsensitive) ||
                              value.startsWith(QLatin1String("oblique"), Qt::CaseInsensitive);
            else if (name == QLatin1String("font-weight"))
                readWeight(value, face);
            else if (name == QLatin1String("unicode-range"))
                face.unicodeRange = value.simplified();
            else if (name == QLatin1String("src"))
                hasSource = readSource(value, base, face);
        }
        // A face is kept only when it has a family and a readable source; hasSource reflects the
        // last src declaration of the block.
        if (hasSource && !face.family.isEmpty())
            faces.push_back(std::move(face));
    }
    return faces;
}

} // namespace tc
