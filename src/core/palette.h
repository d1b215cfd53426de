#pragma once

#include "core/surface.h"

#include <QJsonArray>
#include <QString>

#include <vector>

namespace tc {

// Representative colours of a picture: the picture reduced to at most 400 pixels on its longer
// side, pixels of alpha 128 or more voting into 4096 colour buckets (vivid pixels weigh more),
// buckets scored by weight and saturation, then picked greedily while far enough apart
// (redmean distance at least 8000, relaxed to 2000 and 500 when fewer than 3 are found).
struct PaletteExtraction {
    std::vector<QString> colors; // "#rrggbb", lower case
    QString error;               // shown instead when there are no colours
};
PaletteExtraction extractPalette(const Surface& source, int count = 6);

enum class PaletteCodeFormat { HexList, CssVariables, Tailwind, Json };
// The palette as text to paste into code; colours in upper case.
QString paletteAsCode(const std::vector<QString>& colors, PaletteCodeFormat format);

// The saved-palettes list (newest first, at most 25): a new entry named `name` in front.
inline constexpr int kSavedPalettesMax = 25;
QJsonArray addSavedPalette(QJsonArray list, const QString& name, const std::vector<QString>& colors, qint64 nowMs);

// The palette as a 600 x 160 picture: swatches side by side with their hex codes and a small
// watermark.
Surface renderPaletteImage(const std::vector<QString>& colors);

} // namespace tc
