#pragma once

#include <QStringList>

#include <span>

namespace tc {

// A family the program is expected to have, and the installed families that stand in for it
// (the first one installed is used). The substitutes come from Debian's font packages, which
// scripts/setup installs.
struct FontSubstitute {
    const char* family;
    std::initializer_list<const char*> substitutes;
};
std::span<const FontSubstitute> fontSubstitutes();

// Registers the bundled default family and the substitutes with the font system. Call once, after
// the application object exists and before any text is drawn; later calls do nothing.
void installSystemFonts();

} // namespace tc
