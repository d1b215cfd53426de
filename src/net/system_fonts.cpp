#include "net/system_fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

#include <array>

static void initFontResources()
{
    Q_INIT_RESOURCE(fonts);
}

namespace tc {
namespace {

// Metric-compatible faces first where one exists (Liberation for the core web families), else
// the closest design: URW's clones, Comic Neue, EB Garamond; DejaVu always remains.
const std::array<FontSubstitute, 21> kSubstitutes{{
    {"Arial", {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"}},
    {"Helvetica", {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}},
    {"Helvetica Neue", {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}},
    {"Arial Black", {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}},
    {"Times New Roman", {"Liberation Serif", "Nimbus Roman", "DejaVu Serif"}},
    {"Times", {"Nimbus Roman", "Liberation Serif", "DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"}},
    {"Courier", {"Nimbus Mono PS", "Liberation Mono", "DejaVu Sans Mono"}},
    {"Georgia", {"DejaVu Serif", "C059", "Liberation Serif"}},
    {"Verdana", {"DejaVu Sans", "Liberation Sans"}},
    {"Trebuchet MS", {"DejaVu Sans", "Liberation Sans"}},
    {"Impact", {"Nimbus Sans Narrow", "Liberation Sans Narrow", "DejaVu Sans"}},
    {"Comic Sans MS", {"Comic Neue", "DejaVu Sans"}},
    {"Palatino", {"P052", "DejaVu Serif"}},
    {"Palatino Linotype", {"P052", "DejaVu Serif"}},
    {"Garamond", {"EB Garamond", "DejaVu Serif"}},
    {"Brush Script MT", {"Z003", "DejaVu Serif"}},
    {"JetBrains Mono", {"DejaVu Sans Mono", "Liberation Mono"}},
    // The bundled files (every weight) name their family "Outfit Thin"; this makes them answer
    // to the name the program uses.
    {"Outfit", {"Outfit Thin", "Inter", "DejaVu Sans"}},
    // Generic families that the installed configuration may map poorly.
    {"cursive", {"Z003", "Comic Neue"}},
    {"fantasy", {"Nimbus Sans Narrow", "DejaVu Sans"}},
}};

} // namespace

std::span<const FontSubstitute> fontSubstitutes()
{
    return kSubstitutes;
}

void installSystemFonts()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    initFontResources();
    const QDir outfit(QStringLiteral(":/fonts/fonts/outfit"));
    for (const QString& file : outfit.entryList({QStringLiteral("*.woff2")}, QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(outfit.filePath(file));
    for (const FontSubstitute& s : kSubstitutes) {
        QStringList names;
        for (const char* name : s.substitutes)
            names << QString::fromLatin1(name);
        QFont::insertSubstitutions(QString::fromLatin1(s.family), names);
    }
}

} // namespace tc
