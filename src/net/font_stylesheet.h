#pragma once

#include <QString>
#include <QUrl>

#include <vector>

namespace tc {

// One @font-face rule of a web font stylesheet, as far as loading needs it.
struct FontFace {
    QString family;
    bool italic = false;
    int weightMin = 400, weightMax = 400; // a variable face spans a range
    QUrl url;                             // the first source in a format the font engine reads
    QString format;                       // "woff2", "woff", "truetype" or "opentype"
    QString unicodeRange;                 // empty: the whole font
    // Whether the unicode-range includes `codePoint` (true without a range).
    bool covers(uint codePoint) const;
    // The number of code points the unicode-range lists (0 without a range).
    qint64 rangeSize() const;
};

// Every @font-face rule of `css` whose source the font engine can read; relative addresses are
// resolved against `base`. Rules without such a source are skipped; nothing else is assumed of
// the text (comments, quoting and spacing as stylesheets write them).
std::vector<FontFace> parseFontFaces(const QString& css, const QUrl& base);

// The font formats the font engine reads, by the names stylesheets use.
bool isReadableFontFormat(const QString& format);
// Whether `bytes` start like a font file of a readable format (TrueType, OpenType, WOFF, WOFF2).
bool hasFontMagic(const QByteArray& bytes);

} // namespace tc
