#pragma once

#include "core/result.h"
#include "core/surface.h"
#include "io/image_format.h"
#include "io/save_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tc {

struct EditorState;
struct Layer;

// Images in and out of the editor: opening an image as a document, placing, dropping and pasting
// images as layers, exporting the document or one layer. Interface thread only.
//
// Files are read and decoded as background tasks (core/background_task.h); the document changes
// when the task finishes. A file that does not open is reported with its name and why:
// `Cannot open "notes.txt": Not an image file`, several in one message.
//
// Files the interface "downloads" are written to the path it passes (the path the user picked;
// a direct path in tests and on the command line). Files are written atomically.

// A file's name (with extension, no folder) and contents, as chosen, dropped or read.
struct ImageFileData {
    QString name;
    QByteArray bytes;
};

// ---- open ----

// Parks the live document in its tab and adds a new, active tab named `name` for the document
// that replaces the live one right after. The interface wires it to the tab helper.
using OpenInNewTab = std::function<void(EditorState& state, const QString& name)>;

// Opens an image as a new document: one layer named after the file's full name, selection and
// history cleared, "Open Image" recorded. The document's tab is named after the file without its
// last extension. A ".psd" file's layer and tab take its name without the first ".psd" instead,
// "Import PSD" is recorded and "PSD imported: W×H" shown. The tab is the first tab when no tab
// existed yet, otherwise a new one made by `openInNewTab`.
void openImage(EditorState& state, ImageFileData file, OpenInNewTab openInNewTab);
void openImageFile(EditorState& state, const QString& path, OpenInNewTab openInNewTab);
// Import TIFF: opened as above but recording "Import TIFF" and showing "TIFF imported"; a file that
// does not decode gives "Not a valid TIFF file" unless it starts as a TIFF does ("II" or "MM"),
// then "Complex TIFF — try converting to PNG/JPEG first for full compatibility"; an unreadable
// file gives "TIFF decode error: " and the reason. The document is unchanged on failure.
void importTiffFile(EditorState& state, const QString& path, OpenInNewTab openInNewTab);
// The interface-thread half of these, for an image already decoded; `historyLabel` replaces the
// label recorded when given.
void _openDecodedImage(EditorState& state, const QString& fileName, Surface image, const OpenInNewTab& openInNewTab,
                       const QString& historyLabel = {});

// ---- place, drop, system paste ----

// Import SVG: sized first (its own size, 400 for a side it lacks; over the document, 80 % of the
// fitting size), rendered once at that size on a worker, placed centred on top as "Import SVG"
// named after the file without its last extension: "SVG imported as layer" or "Failed to load SVG".
void importSvgFile(EditorState& state, const QString& path);

// Each image becomes a layer of its own size (shrunk to 80 % of the fitting size when larger than
// the document), centred, on top, active, recording "Place \"name\"" per file.
void placeImages(EditorState& state, std::vector<ImageFileData> files);
void placeImageFiles(EditorState& state, const QStringList& paths);
// As placeImages, recording one entry for the whole drop ("Drop N Images", or the single file's
// "Place" label) with a message.
void dropImages(EditorState& state, std::vector<ImageFileData> files);
void dropImageFiles(EditorState& state, const QStringList& paths);
// An image pasted from the system clipboard (the interface passes the first image item): a
// document-size "Pasted Image" layer with the image centred, recording "Paste Image". Ignored
// while the editor is not shown or when the image is null.
void pasteSystemImage(EditorState& state, const QImage& image);

// ---- export ----

struct ExportFormatInfo {
    ImageFormat format;
    std::string_view label;     // in the Format choice
    std::string_view extension; // without the dot
    std::string_view shownName; // in the "Exported" message
    bool lossy;                 // has a Quality and a white background
};
inline constexpr std::array<ExportFormatInfo, 3> kExportFormats{{
    {ImageFormat::Png, "PNG (Lossless)", "png", "PNG", false},
    {ImageFormat::Jpeg, "JPEG", "jpg", "JPG", true},
    {ImageFormat::WebP, "WebP", "webp", "WEBP", true},
}};
// Null for formats the export dialog does not offer.
const ExportFormatInfo* exportFormatInfo(ImageFormat format);

struct ExportScaleInfo {
    std::string_view label;
    double scale;
};
inline constexpr std::array<ExportScaleInfo, 5> kExportScales{{
    {"1\u00d7 (Original)", 1}, {"2\u00d7", 2}, {"3\u00d7", 3}, {"4\u00d7", 4}, {"0.5\u00d7 (Half)", 0.5},
}};

struct ExportOptions {
    ImageFormat format = ImageFormat::Png;
    int quality = 92; // percent, 1..100; PNG ignores it
    double scale = 1;
};
// The 0..1 quality the encoder is given for these options.
double encoderQuality(const ExportOptions& options);

inline constexpr const char* kDefaultExportName = "tinctora-export";

// The active tab's name unless it is "Untitled" or "Untitled N", sanitised; kDefaultExportName
// otherwise and when nothing is left. The export dialog's Filename field starts with it.
QString exportBaseName(const EditorState& state);
// The file the export dialog writes for its Filename field's text: kDefaultExportName when the
// text is empty. A name ending in the extension of a format the export offers is written in that
// format whatever Format says ("x.png" with JPEG chosen is a PNG); any other name gets the chosen
// format's extension.
struct ExportTarget {
    QString fileName;
    ImageFormat format;
    bool operator==(const ExportTarget&) const = default;
};
ExportTarget exportTarget(const QString& fieldText, ImageFormat format);
// exportBaseName + "_MMDD-HHMM" of `localTime` + ".png".
QString quickExportFileName(const EditorState& state, const QDateTime& localTime);
// The layer's name with every character other than ASCII letters, digits, "_", "-", "." and
// blank replaced by "_" ("layer" when empty), + ".png".
QString layerExportFileName(const Layer& layer);

// round(docW * scale) x round(docH * scale); the dialog shows it as "W × H px".
QSize exportOutputSize(const EditorState& state, double scale);
// Why an export at this scale cannot be made, if it cannot: the output would be too large.
std::optional<Error> exportSizeError(const EditorState& state, double scale);
QString exportOutputText(const EditorState& state, double scale);

enum class ExportBackground { Transparent, White };

// The composited document at `scale`: drawn with full quality at the larger of `scale` and the
// render scale (2 when unset), so quick-effect transforms are supersampled, then reduced to the
// output size with high-quality smoothing. Refused when no surface can hold it.
Result<Surface> renderExport(EditorState& state, double scale, ExportBackground background = ExportBackground::Transparent);
// renderExport encoded in the options' format (lossy formats on white).
Result<QByteArray> encodeExport(EditorState& state, const ExportOptions& options);
// The same written to `out` as it is encoded, so that a PNG is never whole in memory.
Result<void> writeExport(EditorState& state, const ExportOptions& options, QIODevice& out);

// What rendering reads of the live document, for a worker: the layers share their pixels.
std::shared_ptr<EditorState> _renderSnapshot(const EditorState& state);

// The export dialog's Export: writes `path` and reports "Exported W×H FMT", or what failed. The
// picture is rendered and encoded from a snapshot of the layers as a background task.
void doExport(EditorState& state, const ExportOptions& options, const QString& path);
// Renders and encodes on a worker from a snapshot of the layers, writes `path` atomically, then
// reports `done` or what failed.
void exportInBackground(EditorState& state, const QString& path, std::function<Result<QByteArray>(EditorState&)> encode,
                        QString done);
// A PNG at the document's size; reports "Exported: " + the file's name.
void quickExport(EditorState& state, const QString& path);

// The smallest rectangle holding every pixel with alpha > 0; empty when there is none.
QRect _opaqueBounds(const Surface& surface);
// The surface cropped to _opaqueBounds; null when nothing is opaque.
Surface _trimTransparent(const Surface& surface);
// One layer (the active one when no index is given) as a trimmed PNG: its mask, quick-effect
// scale, rotation and tone applied; opacity, blend mode, outline, shadow, styles and clipping
// not. Refuses group headers, missing and empty layers.
bool exportLayer(EditorState& state, std::optional<int> index, const QString& path);
// The two halves of exportLayer, so that refusals come before the file is chosen: the trimmed
// PNG, or nothing after telling the user why; then the write and its message.
std::optional<QByteArray> encodeLayerExport(EditorState& state, std::optional<int> index);
bool saveLayerExport(EditorState& state, const QString& layerName, const QByteArray& png, const QString& path);

} // namespace tc
