#include "io/image_commands.h"

#include "io/save_file.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/parallel.h"
#include "io/codec_support.h"
#include "io/image_codec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

constexpr qint64 kMaxReadBytes = qint64(3) << 30;

// Halves round up, as the positions of placed images are defined.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

QString quoted(const QString& name)
{
    return '"' + name + '"';
}

// The decoded image; nothing for a file that is not an image or does not decode. An image that
// decodes but cannot be held is refused with the decoder's message rather than ignored.
std::optional<Surface> decodeImageData(EditorState& state, const ImageFileData& file)
{
    auto format = sniffImageFormat(file.bytes);
    if (!format)
        format = imageFormatFromExtension(QFileInfo(file.name).suffix());
    if (!format)
        return std::nullopt;
    auto decoded = decodeImage(file.bytes, *format);
    if (!decoded) {
        const std::string& message = decoded.error().message;
        if (message == codec::kTooLarge || message == codec::kOutOfMemory)
            toast(state, QString::fromStdString(message));
        return std::nullopt;
    }
    return std::move(decoded).value();
}

// Larger than the document in either direction: 80 % of the size that fits.
QSize placedSize(QSize image, int docW, int docH)
{
    if (image.width() <= docW && image.height() <= docH)
        return image;
    const double s = std::min(double(docW) / image.width(), double(docH) / image.height()) * 0.8;
    return QSize(std::max(1, roundHalfUp(image.width() * s)), std::max(1, roundHalfUp(image.height() * s)));
}

QPoint centredIn(QSize size, int docW, int docH)
{
    return QPoint(roundHalfUp((docW - size.width()) / 2.0), roundHalfUp((docH - size.height()) / 2.0));
}

Surface scaledTo(const Surface& image, QSize size)
{
    if (image.size() == size)
        return image;
    Surface out(size.width(), size.height());
    if (out.isNull())
        return out;
    Canvas2D c(out);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    c.drawImage(image, 0, 0, size.width(), size.height());
    return out;
}

// A placed image on top of the stack, active and the only selected layer. Returns its name.
QString placeLayer(EditorState& state, const ImageFileData& file, const Surface& image)
{
    Layer layer;
    layer.name = QFileInfo(file.name).completeBaseName();
    layer.canvas = scaledTo(image, placedSize(image.size(), state.docW, state.docH));
    const QPoint at = centredIn(layer.canvas.size(), state.docW, state.docH);
    layer.x = at.x();
    layer.y = at.y();
    const QString name = layer.name;
    insertLayerOnTop(state, std::move(layer));
    return name;
}

QString placeLabel(const QString& layerName)
{
    return "Place " + quoted(layerName);
}

Surface renderAt(EditorState& state, double r, ExportBackground background)
{
    if (r == 1) {
        Surface sole = _soleLayerPicture(state);
        if (!sole.isNull() && (background == ExportBackground::Transparent || sole.isOpaque()))
            return sole;
    }
    const int w = roundHalfUp(state.docW * r), h = roundHalfUp(state.docH * r);
    if (!isValidSurfaceSize(w, h))
        return Surface();
    Surface out(w, h);
    if (out.isNull())
        return out;
    if (background == ExportBackground::White)
        out.fill(0xffffffff);
    Canvas2D c(out);
    c.setImageSmoothingEnabled(true);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    c.scale(r, r);
    _drawLayers(state, c, false);
    return out;
}

// The layer's pixels with its mask, quick-effect transform and tone; null when nothing is left.
Result<Surface> layerExportPixels(const Layer& layer)
{
    Surface pixels = maskedLayerPixels(layer);
    if (pixels.isNull())
        return pixels;
    const LayerFx& fx = layer.fx;
    if (fx.isTransformed()) {
        const double k = fx.scale / 100.0, dw = pixels.width() * k, dh = pixels.height() * k;
        const double a = fx.rotate * std::numbers::pi / 180.0;
        const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
        // The bounding box of the turned rectangle; the epsilon keeps a right angle's rounding
        // noise from adding a row.
        const double w = std::ceil(dw * c + dh * s - 1e-9), h = std::ceil(dw * s + dh * c - 1e-9);
        if (w < 1 || h < 1)
            return Surface();
        if (!isValidSurfaceSize(llround(w), llround(h)))
            return Error{"Layer too large to export"};
        Surface turned{int(w), int(h)};
        Canvas2D cv(turned);
        cv.setImageSmoothingQuality(SmoothingQuality::High);
        cv.translate(w / 2, h / 2);
        cv.rotate(a);
        cv.drawImage(pixels, -dw / 2, -dh / 2, dw, dh);
        pixels = turned;
    }
    if (fx.hasTone()) {
        Surface toned(pixels.width(), pixels.height());
        Canvas2D cv(toned);
        cv.setFilter(toneFilterString(fx.brightness, fx.contrast, fx.saturation));
        cv.drawImage(pixels, 0, 0);
        pixels = toned;
    }
    return pixels;
}

bool report(EditorState& state, const Error& error)
{
    toast(state, QString::fromStdString(error.message));
    return false;
}

} // namespace

std::vector<ImageFileData> readImageFiles(const QStringList& paths)
{
    std::vector<ImageFileData> files;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReadBytes)
            continue;
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        files.push_back({QFileInfo(path).fileName(), std::move(bytes)});
    }
    return files;
}

bool openImage(EditorState& state, const ImageFileData& file, const OpenInNewTab& openInNewTab)
{
    auto image = decodeImageData(state, file);
    if (!image)
        return false;
    const QString tabName = QFileInfo(file.name).completeBaseName();
    const bool hadTabs = !state.projects.empty();
    // The helper parks the live document, so it runs while that document is still live.
    if (hadTabs && openInNewTab)
        openInNewTab(state, tabName);

    Layer layer;
    layer.name = file.name;
    layer.canvas = std::move(*image);
    DocumentReplacement replacement;
    replacement.docW = layer.width();
    replacement.docH = layer.height();
    replacement.layers.push_back(std::move(layer));
    replacement.clearSelection = true;
    replacement.historyLabel = "Open Image";
    replaceDocument(state, std::move(replacement));

    if (!hadTabs) {
        // The first document takes the tab the editor made when it was first shown.
        if (state.projects.empty())
            state.projects.push_back(ProjectTab{});
        state.activeTabIdx = 0;
        state.projects[0].name = tabName;
    }
    notify(state, Kind::Tabs);
    return true;
}

bool openImageFile(EditorState& state, const QString& path, const OpenInNewTab& openInNewTab)
{
    const auto files = readImageFiles({path});
    return !files.empty() && openImage(state, files.front(), openInNewTab);
}

int placeImages(EditorState& state, const std::vector<ImageFileData>& files)
{
    int placed = 0;
    for (const ImageFileData& file : files) {
        const auto image = decodeImageData(state, file);
        if (!image)
            continue;
        pushHistory(state, placeLabel(placeLayer(state, file, *image)));
        ++placed;
    }
    return placed;
}

int dropImages(EditorState& state, const std::vector<ImageFileData>& files)
{
    QStringList names;
    for (const ImageFileData& file : files) {
        if (const auto image = decodeImageData(state, file))
            names << placeLayer(state, file, *image);
    }
    if (names.size() > 1) {
        pushHistory(state, "Drop " + QString::number(names.size()) + " Images");
        toast(state, QString::number(names.size()) + " images added as layers");
    } else if (names.size() == 1) {
        pushHistory(state, placeLabel(names.front()));
        toast(state, quoted(names.front()) + " added as layer");
    }
    return int(names.size());
}

void pasteSystemImage(EditorState& state, const QImage& image)
{
    if (!state.editorShown || image.isNull())
        return;
    const QSize size = placedSize(image.size(), state.docW, state.docH);
    Surface source = Surface::fromImage(image);
    // Beyond what a surface holds, Qt reduces it first.
    if (source.isNull())
        source = Surface::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    Layer layer("Pasted Image", state.docW, state.docH);
    if (source.isNull() || layer.canvas.isNull())
        return;
    const QPoint at = centredIn(size, state.docW, state.docH);
    {
        Canvas2D c(layer.canvas);
        c.setImageSmoothingQuality(SmoothingQuality::High);
        c.drawImage(source, at.x(), at.y(), size.width(), size.height());
    }
    insertLayerOnTop(state, std::move(layer));
    state.selection.reset();
    notify(state, Kind::Selection);
    pushHistory(state, "Paste Image");
    toast(state, "Image pasted as new layer");
}

const ExportFormatInfo* exportFormatInfo(ImageFormat format)
{
    for (const auto& info : kExportFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

QString exportBaseName(const EditorState& state)
{
    if (state.activeTabIdx < 0 || state.activeTabIdx >= int(state.projects.size()))
        return kDefaultExportName;
    const QString& tab = state.projects[state.activeTabIdx].name;
    if (tab == "Untitled" || tab.startsWith("Untitled "))
        return kDefaultExportName;
    const QString name = sanitizeFileName(tab);
    return name.isEmpty() ? QString(kDefaultExportName) : name;
}

QString exportFileName(const QString& fieldText, ImageFormat format)
{
    const ExportFormatInfo* info = exportFormatInfo(format);
    const QString extension = QString::fromUtf8(info ? info->extension : imageFormatInfo(format).extensions[0]);
    return (fieldText.isEmpty() ? QString(kDefaultExportName) : fieldText) + '.' + extension;
}

QString quickExportFileName(const EditorState& state, const QDateTime& localTime)
{
    return exportBaseName(state) + '_' + localTime.toString("MMdd-HHmm") + ".png";
}

QString layerExportFileName(const Layer& layer)
{
    if (layer.name.isEmpty())
        return "layer.png";
    QString name = layer.name;
    for (QChar& ch : name)
        if (!isAllowedInFileName(ch))
            ch = '_';
    return name + ".png";
}

QSize exportOutputSize(const EditorState& state, double scale)
{
    return QSize(roundHalfUp(state.docW * scale), roundHalfUp(state.docH * scale));
}

QString exportOutputText(const EditorState& state, double scale)
{
    const QSize size = exportOutputSize(state, scale);
    return QString("%1 \u00d7 %2 px").arg(size.width()).arg(size.height());
}

std::optional<Error> exportSizeError(const EditorState& state, double scale)
{
    const QSize out = exportOutputSize(state, scale);
    if (isValidSurfaceSize(out.width(), out.height()))
        return std::nullopt;
    return Error{"Export too large (max 16000 \u00d7 16000)"};
}

Result<Surface> renderExport(EditorState& state, double scale, ExportBackground background)
{
    if (auto error = exportSizeError(state, scale))
        return *error;
    const QSize out = exportOutputSize(state, scale);
    // Supersampling keeps layers scaled or rotated by their quick effects sharp. Anything else is
    // drawn at the output size, or at the document's own when reducing (blend modes and effects
    // then work on full pixels before the high-quality reduction), so a 1x PNG of a plain
    // document keeps its exact pixels.
    const bool supersample = std::any_of(state.layers.begin(), state.layers.end(),
                                         [](const Layer& l) { return l.visible && !l.isGroup && l.fx.isTransformed(); });
    const double r = supersample ? std::max(scale, double(state._renderScale.value_or(2))) : std::max(scale, 1.0);
    Surface render = renderAt(state, r, background);
    // Without room for the supersampled picture, the output size itself still gives a picture.
    if (render.isNull())
        render = renderAt(state, scale, background);
    if (render.isNull())
        return Error{"Not enough memory to export this image"};
    if (render.size() == out)
        return render;
    Surface result(out.width(), out.height());
    if (result.isNull())
        return Error{"Not enough memory to export this image"};
    if (background == ExportBackground::White)
        result.fill(0xffffffff);
    Canvas2D c(result);
    c.setImageSmoothingEnabled(true);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    c.drawImage(render, 0, 0, out.width(), out.height());
    return result;
}

Result<void> writeExport(EditorState& state, const ExportOptions& options, QIODevice& out)
{
    const ExportFormatInfo* info = exportFormatInfo(options.format);
    if (!info)
        return Error{"Cannot save in this format"};
    const auto render = renderExport(state, options.scale, info->lossy ? ExportBackground::White : ExportBackground::Transparent);
    if (!render)
        return render.error();
    return writeImage(*render, options.format, encoderQuality(options), out);
}

Result<QByteArray> encodeExport(EditorState& state, const ExportOptions& options)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (auto written = writeExport(state, options, buffer); !written)
        return written.error();
    return bytes;
}

double encoderQuality(const ExportOptions& options)
{
    return std::clamp(options.quality, 1, 100) / 100.0;
}

bool doExport(EditorState& state, const ExportOptions& options, const QString& path)
{
    const auto bytes = encodeExport(state, options);
    if (!bytes)
        return report(state, bytes.error());
    if (const auto saved = saveFileAtomically(path, *bytes); !saved)
        return report(state, saved.error());
    const QSize out = exportOutputSize(state, options.scale);
    toast(state, QString("Exported %1\u00d7%2 %3")
                     .arg(out.width())
                     .arg(out.height())
                     .arg(QString::fromUtf8(exportFormatInfo(options.format)->shownName)));
    return true;
}

bool quickExport(EditorState& state, const QString& path)
{
    const auto render = renderExport(state, 1);
    if (!render)
        return report(state, render.error());
    const auto bytes = encodeImage(*render, ImageFormat::Png);
    if (!bytes)
        return report(state, bytes.error());
    if (const auto saved = saveFileAtomically(path, *bytes); !saved)
        return report(state, saved.error());
    toast(state, "Exported: " + QFileInfo(path).fileName());
    return true;
}

QRect _opaqueBounds(const Surface& surface)
{
    const int w = surface.width(), h = surface.height();
    auto rowHasAlpha = [&](int y) {
        const uint32_t* row = surface.row(y);
        return std::any_of(row, row + w, [](uint32_t p) { return alphaOf(p) > 0; });
    };
    int top = 0;
    while (top < h && !rowHasAlpha(top))
        ++top;
    if (top == h)
        return {};
    int bottom = h - 1;
    while (!rowHasAlpha(bottom))
        --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint32_t* row = surface.row(y);
        for (int x = 0; x < left; ++x)
            if (alphaOf(row[x]) > 0) {
                left = x;
                break;
            }
        for (int x = w - 1; x > right; --x)
            if (alphaOf(row[x]) > 0) {
                right = x;
                break;
            }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

Surface _trimTransparent(const Surface& surface)
{
    const QRect bounds = _opaqueBounds(surface);
    if (bounds.isEmpty())
        return Surface();
    if (bounds == surface.rect())
        return surface;
    return Surface::fromImage(surface.image().copy(bounds));
}

std::optional<QByteArray> encodeLayerExport(EditorState& state, std::optional<int> index)
{
    const int i = index.value_or(state.activeLayerIdx);
    if (i < 0 || i >= int(state.layers.size()) || state.layers[i].isGroup) {
        toast(state, "Select a non-group layer to export");
        return std::nullopt;
    }
    const auto pixels = layerExportPixels(state.layers[i]);
    if (!pixels) {
        report(state, pixels.error());
        return std::nullopt;
    }
    const Surface trimmed = _trimTransparent(*pixels);
    if (trimmed.isNull()) {
        toast(state, "Layer is empty");
        return std::nullopt;
    }
    auto bytes = encodeImage(trimmed, ImageFormat::Png);
    if (!bytes) {
        report(state, bytes.error());
        return std::nullopt;
    }
    return std::move(*bytes);
}

bool saveLayerExport(EditorState& state, const QString& layerName, const QByteArray& png, const QString& path)
{
    if (const auto saved = saveFileAtomically(path, png); !saved)
        return report(state, saved.error());
    toast(state, "Exported layer: " + layerName);
    return true;
}

bool exportLayer(EditorState& state, std::optional<int> index, const QString& path)
{
    const auto png = encodeLayerExport(state, index);
    return png && saveLayerExport(state, state.layers[index.value_or(state.activeLayerIdx)].name, *png, path);
}

} // namespace tc
