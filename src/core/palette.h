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

struct EditorState;

// The palette popup's operations on the editor state. The popup shows `_paletteGrid`, or
// `_paletteMessage` while the grid is empty; the saved list itself lives in the local store.
// Extracts `_palCount` colours from the active layer or the composite into `_lastPalette`.
void _extractPalette(EditorState& state);
// Switches between the canvas and the active layer, and extracts again.
void togglePaletteSource(EditorState& state);
// Hovering a saved palette shows it without changing `_lastPalette`; leaving puts back what
// the grid showed before.
void _previewSaved(EditorState& state, const std::vector<QString>& colors);
void _endPreview(EditorState& state);
// A click on a saved palette makes it the palette.
void _loadSaved(EditorState& state, const std::vector<QString>& colors);

// The palette as a 600 x 160 picture: swatches side by side with their hex codes and a small
// watermark.
Surface renderPaletteImage(const std::vector<QString>& colors);

} // namespace tc
