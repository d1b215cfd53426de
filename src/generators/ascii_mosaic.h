#pragma once

#include "core/surface.h"
#include "generators/latest_job.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

// The ASCII mosaic: a picture sampled one cell per character, each cell's brightness (or edge
// strength) choosing a character of a ramp, drawn as a preview or written as text. Free of
// widgets; drawing runs on any thread from a copy of the settings.
namespace tc {

struct EditorState;

struct AsciiRampInfo {
    const char* key;
    const char* label;
    const char* chars; // UTF-8, lightest first; null for the custom ramp
};
std::span<const AsciiRampInfo> asciiRamps(); // _ASC_RAMPS

enum class AsciiStyle { Mono, MonoInv, Color, Duo };
struct AsciiStyleInfo {
    AsciiStyle style;
    const char* key;
    const char* label;
};
std::span<const AsciiStyleInfo> asciiStyles();

struct AsciiFontInfo {
    const char* key;
    const char* label;
    const char* families; // comma-separated, the generic family last
};
std::span<const AsciiFontInfo> asciiFonts();
// The font of a key at a pixel size; "System Mono" is the system's monospace face.
QFont asciiFont(const QString& key, double pixelSize, bool bold);

struct AsciiSettings {
    QImage image;        // the picture; null until one is loaded
    QString imageName;   // its file name without extension
    int resolution = 100; // characters per row, 30..250
    QString ramp = "classic";
    QString customRamp = " .:oO0@";
    AsciiStyle style = AsciiStyle::Mono;
    QColor text{0xec, 0x48, 0x99};
    QColor background{0x0f, 0x17, 0x2a};
    bool transparent = false;
    bool edge = false;
    bool dither = false;
    double contrast = 1.0;  // 0.3..3
    int brightness = 0;     // -100..100
    bool invert = false;
    QString font = "system";
    bool bold = true;
};

// The ramp's characters as code points (a custom ramp under two falls back to classic), reversed
// when inverted.
QStringList asciiRamp(const AsciiSettings& settings);
// C × R: R = max(8, round(C / (width / height) × 0.5)).
QSize asciiGridSize(QSize picture, int resolution);
// The longer side 800, the other from the picture's ratio.
QSize asciiPreviewSize(QSize picture);

struct AsciiGrid {
    int cols = 0, rows = 0;
    QStringList ramp;
    std::vector<int> level;    // per cell, row-major: the ramp index, or -1 when transparent
    std::vector<QRgb> colour;  // the cell's sampled colour
    bool stopped = false;
};
// The grid of the settings; empty without a picture or when its sample cannot be allocated.
AsciiGrid asciiGrid(const AsciiSettings& settings, const StopCheck& stop = {});
// One line per row ending in a line feed, transparent cells as spaces.
QString asciiText(const AsciiGrid& grid);

struct AsciiPreview {
    QImage image;
    QString status; // "100×28 chars · 12ms · edge · dither"
    bool stopped = false;
};
// The preview; nothing without a picture.
AsciiPreview _ascRender(const AsciiSettings& settings, const StopCheck& stop = {});

inline constexpr const char* kAscStartStatus = "Upload an image to start";
inline constexpr const char* kAscNoImage = "Upload an image first";

// "<picture>-ascii.png" / "<picture>-ascii.txt" ("ascii-mosaic" without a name).
QString asciiFileName(const AsciiSettings& settings, const QString& extension);
// Layer names: "ASCII: " and 24 characters of the picture's name, "ASCII " and 20.
QString asciiLayerName(const AsciiSettings& settings, bool newDocument);

enum class AsciiOutput { ExportPng, ExportTxt, AddLayer, NewDoc };
// The outputs, each from a fresh drawing of the settings made on a worker with progress; "Upload
// an image first" without a picture. Add as Layer without a document does New Document. `done`
// runs once the output is handed out.
void _ascOutput(EditorState& state, const AsciiSettings& settings, AsciiOutput output, const QString& path = {},
                std::function<void()> done = {});
// The outputs of a drawn preview (and, for text, its grid).
void _ascExportPng(EditorState& state, const QImage& preview, const QString& path);
void _ascExportTxt(EditorState& state, const AsciiGrid& grid, const QString& path);
void _ascAddLayer(EditorState& state, const AsciiSettings& settings, const QImage& preview);
void _ascNewDoc(EditorState& state, const AsciiSettings& settings, const QImage& preview);

} // namespace tc
