/*
 * Imports images as documents or layers and exports the document or a single layer. Each import
 * decodes on a worker through a BackgroundTask whose work lambda fills shared storage and whose
 * finish lambda applies the result to EditorState. Decoded images either replace the document
 * through _openDecodedImage or become layers through placeLayer, which scales any image larger
 * than the document to 80 % of the fitting size and centres it. Exports take a render snapshot of
 * the state, draw it with renderAt and resample it in renderExport, encode it through writeImage
 * or encodeImage, and save the file atomically on the worker. Layer export instead encodes one
 * layer's effects-applied pixels, trimmed to their non-transparent bounds.
 */
#include "io/image_commands.h"

#include "io/save_file.h"

#include "core/before_after.h"
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/background_task.h"
#include "core/parallel.h"
#include "io/codec_support.h"
#include "io/format_codecs.h"
#include "io/image_codec.h"
#include "io/psd_commands.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace tc {
namespace {

using Kind = DocumentChange::Kind;

// Halves round up, as the positions of placed images are defined.
int roundHalfUp(double v)
{
    // Halves go up even for negatives: 2.5 gives 3 and -2.5 gives -2.
    return int(std::floor(v + 0.5));
}

QString quoted(const QString& name)
{
    return '"' + name + '"';
}

// A file read and decoded on a worker, or why it did not open.
struct Opened {
    // The file's display name, not its full path; used in messages and layer names.
    QString name;
    // Either the decoded picture or the user-worded reason it failed.
    Result<Surface> image;
};

Opened decodeData(const ImageFileData& file)
{
    return {file.name, decodeImageFileData(file.bytes, file.name)};
}

Opened decodePath(const QString& path)
{
    return {QFileInfo(path).fileName(), decodeImageFile(path)};
}

// `Cannot open "a.txt": Not an image file`, or for several files each with its reason.
QString cannotOpenMessage(const std::vector<const Opened*>& failed)
{
    if (failed.size() == 1)
        return "Cannot open " + quoted(failed[0]->name) + ": " + QString::fromStdString(failed[0]->image.error().message);
    // Several failures read `Cannot open "a.png" (reason), "b.gif" (reason)`.
    QStringList parts;
    for (const Opened* f : failed)
        parts << quoted(f->name) + " (" + QString::fromStdString(f->image.error().message) + ")";
    return "Cannot open " + parts.join(", ");
}

// Decodes on a worker, then hands the images that opened to `apply` and reports the others:
// with `apply`'s own message when it gives one.
void decodeThenApply(EditorState& state, const QString& label, std::function<std::vector<Opened>(TaskProgress&)> decode,
                     std::function<QString(std::vector<Opened>& opened)> apply)
{
    // Shared between the worker's work lambda, which fills it, and the finish lambda, which reads
    // it after the work is done.
    auto decoded = std::make_shared<std::vector<Opened>>();
    BackgroundTask task;
    task.label = label;
    task.work = [decoded, decode = std::move(decode)](TaskProgress& progress) { *decoded = decode(progress); };
    task.finish = [&state, decoded, apply = std::move(apply)] {
        std::vector<Opened> good;
        std::vector<const Opened*> failed;
        // Successes are moved out. Failures are kept as pointers into *decoded, which the captured
        // shared_ptr keeps alive while the message is built.
        for (Opened& o : *decoded) {
            if (o.image)
                good.push_back(std::move(o));
            else
                failed.push_back(&o);
        }
        // apply runs only when at least one image opened, which lets the apply lambdas use
        // opened[0] or names.front() without checking.
        QString message = good.empty() ? QString() : apply(good);
        if (!failed.empty())
            message = message.isEmpty() ? cannotOpenMessage(failed) : message + " \u2014 " + cannotOpenMessage(failed);
        if (!message.isEmpty())
            toast(state, message);
    };
    runTask(state, std::move(task));
}

template <class Source>
std::function<std::vector<Opened>(TaskProgress&)> decodeEach(std::vector<Source> sources, Opened (*decodeOne)(const Source&))
{
    // Cancellation is checked before each file; files after it are left out, so they are neither
    // applied nor reported as failures.
    return [sources = std::move(sources), decodeOne](TaskProgress& progress) {
        std::vector<Opened> out;
        for (const Source& source : sources) {
            if (progress.cancelled())
                break;
            out.push_back(decodeOne(source));
            // Progress is the fraction of files done: after 2 of 4 it is 0.5.
            progress.set(double(out.size()) / sources.size());
        }
        return out;
    };
}

QString openingLabel(const QStringList& names)
{
    // Gives "Opening a.png…" for one file and "Opening 3 images…" for several.
    return "Opening " + (names.size() == 1 ? names[0] : QString::number(names.size()) + " images") + "\u2026";
}

QStringList namesOf(const std::vector<ImageFileData>& files)
{
    QStringList names;
    for (const ImageFileData& f : files)
        names << f.name;
    return names;
}

QStringList namesOf(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names;
}

// Larger than the document in either direction: 80 % of the size that fits.
QSize placedSize(QSize image, int docW, int docH)
{
    // An image that fits in both directions, even exactly, is kept at its own size.
    if (image.width() <= docW && image.height() <= docH)
        return image;
    // Example: a 4000×2000 image in a 1000×1000 document gives s = min(0.25, 0.5) × 0.8 = 0.2, so
    // 800×400.
    const double s = std::min(double(docW) / image.width(), double(docH) / image.height()) * 0.8;
    // The max of 1 keeps a very thin image from rounding to zero pixels in one direction.
    return QSize(std::max(1, roundHalfUp(image.width() * s)), std::max(1, roundHalfUp(image.height() * s)));
}

QPoint centredIn(QSize size, int docW, int docH)
{
    // An odd difference rounds the offset up: 1000 − 799 = 201, halved 100.5, gives 101.
    return QPoint(roundHalfUp((docW - size.width()) / 2.0), roundHalfUp((docH - size.height()) / 2.0));
}

Surface scaledTo(const Surface& image, QSize size)
{
    // Same size returns the image without resampling, so a fitting image keeps its exact pixels.
    if (image.size() == size)
        return image;
    Surface out(size.width(), size.height());
    // A surface that cannot be allocated is returned null as it is, without drawing.
    if (out.isNull())
        return out;
    Canvas2D c(out);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    c.drawImage(image, 0, 0, size.width(), size.height());
    return out;
}

// A placed image on top of the stack, active and the only selected layer. Returns its name.
QString placeLayer(EditorState& state, const QString& fileName, const Surface& image)
{
    Layer layer;
    // Only the last extension goes: "photo.final.png" becomes "photo.final".
    layer.name = QFileInfo(fileName).completeBaseName();
    layer.canvas = scaledTo(image, placedSize(image.size(), state.docW, state.docH));
    const QPoint at = centredIn(layer.canvas.size(), state.docW, state.docH);
    layer.x = at.x();
    layer.y = at.y();
    // Copied because the layer is moved into the stack on the next line.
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
    // At scale 1, a picture from _soleLayerPicture is used directly, unless a white background is
    // wanted and it is not fully opaque.
    if (r == 1) {
        Surface sole = _soleLayerPicture(state);
        if (!sole.isNull() && (background == ExportBackground::Transparent || sole.isOpaque()))
            return sole;
    }
    // Each side is the document's side times r, rounded half up; an invalid size gives a null
    // surface, which renderExport treats as a cue to retry at the output scale.
    const int w = roundHalfUp(state.docW * r), h = roundHalfUp(state.docH * r);
    if (!isValidSurfaceSize(w, h))
        return Surface();
    Surface out(w, h);
    if (out.isNull())
        return out;
    // Filled before the layers are drawn, so they composite over white.
    if (background == ExportBackground::White)
        out.fill(0xffffffff);
    Canvas2D c(out);
    c.setImageSmoothingEnabled(true);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    // Layers are drawn in document coordinates, and the scale maps them onto the r-times-larger
    // surface.
    c.scale(r, r);
    _drawLayers(state, c, false);
    return out;
}

// The layer's pixels with its mask, quick-effect transform and tone; null when nothing is left.
Result<Surface> layerExportPixels(const Layer& layer)
{
    // A null result goes back as a success; _trimTransparent then yields a null surface and the
    // caller reports "Layer is empty".
    Surface pixels = maskedLayerPixels(layer);
    if (pixels.isNull())
        return pixels;
    const LayerFx& fx = layer.fx;
    if (fx.isTransformed()) {
        // fx.scale is a percentage, so 150 draws at 1.5 times the pixel size.
        const double k = fx.scale / 100.0, dw = pixels.width() * k, dh = pixels.height() * k;
        const double a = fx.rotate * std::numbers::pi / 180.0;
        // Absolute values give the bounding box for a turn in any quadrant: a 100×50 layer at 90°
        // gets w = 50 and h = 100.
        const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
        // The bounding box of the turned rectangle; the epsilon keeps a right angle's rounding
        // noise from adding a row.
        const double w = std::ceil(dw * c + dh * s - 1e-9), h = std::ceil(dw * s + dh * c - 1e-9);
        if (w < 1 || h < 1)
            return Surface();
        // The size is checked before the surface is allocated, so a huge scale fails with a
        // message instead of an allocation.
        if (!isValidSurfaceSize(llround(w), llround(h)))
            return Error{"Layer too large to export"};
        Surface turned{int(w), int(h)};
        Canvas2D cv(turned);
        cv.setImageSmoothingQuality(SmoothingQuality::High);
        // Moving the origin to the box centre before rotating turns the image about its own
        // centre; it is then drawn centred on that origin.
        cv.translate(w / 2, h / 2);
        cv.rotate(a);
        cv.drawImage(pixels, -dw / 2, -dh / 2, dw, dh);
        pixels = turned;
    }
    if (fx.hasTone()) {
        Surface toned(pixels.width(), pixels.height());
        Canvas2D cv(toned);
        // Brightness, contrast and saturation go through the canvas filter string after any
        // transform, so they also affect the edges the resampling softened.
        cv.setFilter(toneFilterString(fx.brightness, fx.contrast, fx.saturation));
        cv.drawImage(pixels, 0, 0);
        pixels = toned;
    }
    return pixels;
}

bool report(EditorState& state, const Error& error)
{
    toast(state, QString::fromStdString(error.message));
    // Always false, so callers can write `return report(...)` where they signal failure.
    return false;
}

} // namespace

void openImage(EditorState& state, ImageFileData file, OpenInNewTab openInNewTab)
{
    const QString label = openingLabel({file.name});
    decodeThenApply(state, label, decodeEach<ImageFileData>({std::move(file)}, decodeData),
                    [&state, openInNewTab = std::move(openInNewTab)](std::vector<Opened>& opened) {
                        // opened holds exactly one image here, since one file was decoded and
                        // apply runs only on success.
                        _openDecodedImage(state, opened[0].name, std::move(*opened[0].image), openInNewTab);
                        return QString();
                    });
}

void openImageFile(EditorState& state, const QString& path, OpenInNewTab openInNewTab)
{
    // Only the extension sends a file to importPsdFile. A PSD with another suffix goes through
    // decodeImageFile and opens as its merged image.
    if (QFileInfo(path).suffix().compare("psd", Qt::CaseInsensitive) == 0) {
        importPsdFile(state, path, std::move(openInNewTab));
        return;
    }
    decodeThenApply(state, openingLabel(namesOf({path})), decodeEach<QString>({path}, decodePath),
                    [&state, openInNewTab = std::move(openInNewTab)](std::vector<Opened>& opened) {
                        _openDecodedImage(state, opened[0].name, std::move(*opened[0].image), openInNewTab);
                        return QString();
                    });
}

void importTiffFile(EditorState& state, const QString& path, OpenInNewTab openInNewTab)
{
    // Both are filled on the worker and read in finish; head stays empty unless decoding failed
    // and the file could be opened again.
    auto opened = std::make_shared<std::optional<Opened>>();
    auto head = std::make_shared<std::optional<QByteArray>>();
    BackgroundTask task;
    task.label = openingLabel(namesOf({path}));
    task.work = [path, opened, head](TaskProgress&) {
        opened->emplace(decodePath(path));
        if ((*opened)->image)
            return;
        // Which failure it was: not a TIFF at all, or one the decoder cannot read.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            *head = file.read(2);
    };
    task.finish = [&state, opened, head, openInNewTab = std::move(openInNewTab)] {
        Opened& o = **opened;
        if (!o.image) {
            // An unreadable file has no head, so the decoder's own message is shown.
            if (!*head)
                toast(state, "TIFF decode error: " + QString::fromStdString(o.image.error().message));
            else if (**head != "II" && **head != "MM")
                toast(state, "Not a valid TIFF file");
            else
                toast(state, "Complex TIFF \u2014 try converting to PNG/JPEG first for full compatibility");
            return;
        }
        _openDecodedImage(state, o.name, std::move(*o.image), openInNewTab, "Import TIFF");
        toast(state, "TIFF imported");
    };
    runTask(state, std::move(task));
}

void _openDecodedImage(EditorState& state, const QString& fileName, Surface image, const OpenInNewTab& openInNewTab,
                       const QString& historyLabel)
{
    // A PSD names its layer and tab without its first ".psd"; other images name the layer after
    // the whole file name and the tab without the last extension.
    const bool psd = fileName.endsWith(".psd", Qt::CaseInsensitive);
    // Used only when the name ends in ".psd": "art.psd" becomes "art", and "x.psd.psd" becomes
    // "x.psd".
    const QString psdName = QString(fileName).remove(fileName.indexOf(".psd", 0, Qt::CaseInsensitive), 4);
    // A plain image names its tab without its last extension but its layer with the full name:
    // "photo.png" gives tab "photo" and layer "photo.png".
    const QString tabName = psd ? psdName : QFileInfo(fileName).completeBaseName();
    // Read before the document is replaced. With no tabs, openInNewTab is skipped and tab 0 is set
    // up below instead.
    const bool hadTabs = !state.projects.empty();
    // The helper parks the live document, so it runs while that document is still live.
    if (hadTabs && openInNewTab)
        openInNewTab(state, tabName);

    Layer layer;
    layer.name = psd ? psdName : fileName;
    layer.canvas = std::move(image);
    const QSize size = layer.canvas.size();
    DocumentReplacement replacement;
    // The new document takes the image's own size.
    replacement.docW = layer.width();
    replacement.docH = layer.height();
    replacement.layers.push_back(std::move(layer));
    replacement.clearSelection = true;
    // The caller's label wins, then "Import PSD" for a PSD name, then "Open Image".
    replacement.historyLabel = !historyLabel.isEmpty() ? historyLabel : psd ? "Import PSD" : "Open Image";
    replaceDocument(state, std::move(replacement));
    // Taken after the replacement, so it records the newly opened image.
    _saveBeforeSnapshot(state);

    if (!hadTabs) {
        // The first document takes the tab the editor made when it was first shown.
        if (state.projects.empty())
            state.projects.push_back(ProjectTab{});
        state.activeTabIdx = 0;
        state.projects[0].name = tabName;
    }
    notify(state, Kind::Tabs);
    if (psd)
        toast(state, "PSD imported: " + QString::number(size.width()) + "\u00d7" + QString::number(size.height()));
}

namespace {

QString placeEach(EditorState& state, std::vector<Opened>& opened)
{
    for (const Opened& o : opened)
        pushHistory(state, placeLabel(placeLayer(state, o.name, *o.image)));
    return QString();
}

QString dropAll(EditorState& state, std::vector<Opened>& opened)
{
    QStringList names;
    for (const Opened& o : opened)
        names << placeLayer(state, o.name, *o.image);
    if (names.size() > 1) {
        // Several dropped images share one history entry, so a single undo removes them all.
        pushHistory(state, "Drop " + QString::number(names.size()) + " Images");
        return QString::number(names.size()) + " images added as layers";
    }
    // names is never empty here, because apply runs only when at least one image opened.
    pushHistory(state, placeLabel(names.front()));
    return quoted(names.front()) + " added as layer";
}

using Apply = QString (*)(EditorState& state, std::vector<Opened>& opened);

void applyToFiles(EditorState& state, std::vector<ImageFileData> files, Apply apply)
{
    const QString label = openingLabel(namesOf(files));
    decodeThenApply(state, label, decodeEach(std::move(files), decodeData),
                    [&state, apply](std::vector<Opened>& opened) { return apply(state, opened); });
}

void applyToPaths(EditorState& state, const QStringList& paths, Apply apply)
{
    decodeThenApply(state, openingLabel(namesOf(paths)), decodeEach(std::vector<QString>(paths.begin(), paths.end()), decodePath),
                    [&state, apply](std::vector<Opened>& opened) { return apply(state, opened); });
}

} // namespace

void importSvgFile(EditorState& state, const QString& path)
{
    // Captured up front so the worker never reads EditorState.
    const QSize doc(state.docW, state.docH);
    auto rendered = std::make_shared<std::optional<Result<Surface>>>();
    BackgroundTask task;
    task.label = openingLabel(namesOf({path}));
    // Sized before it is drawn, so that a huge SVG is rendered once at the size it is placed at.
    task.work = [rendered, path, doc](TaskProgress&) {
        // A read error and an SVG without a usable size both leave rendered empty, and both end as
        // "Failed to load SVG".
        const auto bytes = readImageFile(path);
        const auto natural = bytes ? codec::svgImportSize(*bytes) : std::nullopt;
        if (!natural)
            return;
        *rendered = codec::decodeSvg(*bytes, placedSize(*natural, doc.width(), doc.height()));
    };
    task.finish = [&state, rendered, name = QFileInfo(path).fileName()] {
        if (!*rendered || !**rendered) {
            toast(state, "Failed to load SVG");
            return;
        }
        placeLayer(state, name, ***rendered);
        pushHistory(state, "Import SVG");
        toast(state, "SVG imported as layer");
    };
    runTask(state, std::move(task));
}

void placeImages(EditorState& state, std::vector<ImageFileData> files)
{
    applyToFiles(state, std::move(files), placeEach);
}

void placeImageFiles(EditorState& state, const QStringList& paths)
{
    applyToPaths(state, paths, placeEach);
}

void dropImages(EditorState& state, std::vector<ImageFileData> files)
{
    applyToFiles(state, std::move(files), dropAll);
}

void dropImageFiles(EditorState& state, const QStringList& paths)
{
    applyToPaths(state, paths, dropAll);
}

void pasteSystemImage(EditorState& state, const QImage& image)
{
    if (!state.editorShown || image.isNull())
        return;
    const QSize size = placedSize(image.size(), state.docW, state.docH);
    // fromImage gives a null surface for an image too large to hold. The fallback lets Qt shrink
    // it to the placed size first.
    Surface source = Surface::fromImage(image);
    // Beyond what a surface holds, Qt reduces it first.
    if (source.isNull())
        source = Surface::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Unlike placeLayer, the paste goes into a document-sized layer, drawn at the centred
    // position.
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
    // The selection is cleared and that change announced before the history entry, so the entry
    // records the cleared state.
    state.selection.reset();
    notify(state, Kind::Selection);
    pushHistory(state, "Paste Image");
    toast(state, "Image pasted as new layer");
}

const ExportFormatInfo* exportFormatInfo(ImageFormat format)
{
    // A linear search of kExportFormats; nullptr marks a format that cannot be exported.
    for (const auto& info : kExportFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

QString exportBaseName(const EditorState& state)
{
    // An index outside the project list falls back to the default export name.
    if (state.activeTabIdx < 0 || state.activeTabIdx >= int(state.projects.size()))
        return kDefaultExportName;
    const QString& tab = state.projects[state.activeTabIdx].name;
    // "Untitled" and numbered untitled tabs use the default name rather than their own.
    if (tab == "Untitled" || tab.startsWith("Untitled "))
        return kDefaultExportName;
    const QString name = sanitizeFileName(tab);
    // Sanitising can leave nothing, and the default name is then used.
    return name.isEmpty() ? QString(kDefaultExportName) : name;
}

ExportTarget exportTarget(const QString& fieldText, ImageFormat format)
{
    const QString name = fieldText.trimmed().isEmpty() ? QString(kDefaultExportName) : fieldText.trimmed();
    // A name that says what it is wins over the Format choice: "x.png" is a PNG file.
    if (const auto named = imageFormatFromExtension(QFileInfo(name).suffix()); named && exportFormatInfo(*named))
        return {name, *named};
    const ExportFormatInfo* info = exportFormatInfo(format);
    // A format that is not exportable still gets its first registered extension.
    const QString extension = QString::fromUtf8(info ? info->extension : imageFormatInfo(format).extensions[0]);
    return {name + '.' + extension, format};
}

QString quickExportFileName(const EditorState& state, const QDateTime& localTime)
{
    // The base name is followed by the local month, day, hour and minute, always as PNG.
    return exportBaseName(state) + '_' + localTime.toString("MMdd-HHmm") + ".png";
}

QString layerExportFileName(const Layer& layer)
{
    // An empty layer name becomes "layer.png".
    if (layer.name.isEmpty())
        return "layer.png";
    QString name = layer.name;
    // Each character not allowed in a file name is replaced by an underscore, so the length stays
    // the same.
    for (QChar& ch : name)
        if (!isAllowedInFileName(ch))
            ch = '_';
    return name + ".png";
}

QSize exportOutputSize(const EditorState& state, double scale)
{
    // Each side is rounded half up: 333 × 0.5 = 166.5 becomes 167.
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
    // The check is against the scaled output, so a document that is valid at 1x can still be
    // refused at 4x.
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
    // Without transformed layers, scale 0.5 renders at r = 1 and is reduced afterwards. With them,
    // scale 1 renders at _renderScale, or 2 when that is unset, and is reduced to 1x.
    const double r = supersample ? std::max(scale, double(state._renderScale.value_or(2))) : std::max(scale, 1.0);
    Surface render = renderAt(state, r, background);
    // Without room for the supersampled picture, the output size itself still gives a picture.
    if (render.isNull())
        render = renderAt(state, scale, background);
    if (render.isNull())
        return Error{"Not enough memory to export this image"};
    // When the render already has the output size, it is returned without another copy.
    if (render.size() == out)
        return render;
    Surface result(out.width(), out.height());
    if (result.isNull())
        return Error{"Not enough memory to export this image"};
    // The reduced copy gets its own white base, so a white export stays white after resampling.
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
    // Lossy formats are rendered over white; the others keep transparency.
    const auto render = renderExport(state, options.scale, info->lossy ? ExportBackground::White : ExportBackground::Transparent);
    if (!render)
        return render.error();
    return writeImage(*render, options.format, encoderQuality(options), out);
}

Result<QByteArray> encodeExport(EditorState& state, const ExportOptions& options)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes into bytes, so the encoded file ends up there.
    buffer.open(QIODevice::WriteOnly);
    if (auto written = writeExport(state, options, buffer); !written)
        return written.error();
    return bytes;
}

double encoderQuality(const ExportOptions& options)
{
    // The 1..100 option becomes the 0..1 encoder quality: 85 gives 0.85, 0 gives 0.01 and 150
    // gives 1.0.
    return std::clamp(options.quality, 1, 100) / 100.0;
}

std::shared_ptr<EditorState> _renderSnapshot(const EditorState& state)
{
    // Only what rendering reads is copied, so the worker renders a fixed picture while the live
    // document keeps changing.
    auto snapshot = std::make_shared<EditorState>();
    snapshot->docW = state.docW;
    snapshot->docH = state.docH;
    snapshot->layers = state.layers;
    snapshot->editingMask = state.editingMask;
    snapshot->_renderScale = state._renderScale;
    return snapshot;
}

void exportInBackground(EditorState& state, const QString& path, std::function<Result<QByteArray>(EditorState&)> encode,
                        QString done)
{
    auto snapshot = _renderSnapshot(state);
    auto outcome = std::make_shared<std::optional<Error>>();
    BackgroundTask task;
    task.label = "Exporting " + QFileInfo(path).fileName() + "\u2026";
    // Not cancellable, so an export always runs to the end.
    task.cancellable = false;
    task.work = [snapshot, outcome, path, encode = std::move(encode)](TaskProgress&) {
        const auto bytes = encode(*snapshot);
        // The snapshot's pixels are released here, not on the interface thread.
        snapshot->layers.clear();
        if (!bytes) {
            *outcome = bytes.error();
            return;
        }
        // The file is saved on the worker, and only the outcome is reported from finish.
        if (const auto saved = saveFileAtomically(path, *bytes); !saved)
            *outcome = saved.error();
    };
    task.finish = [&state, outcome, done = std::move(done)] {
        if (*outcome)
            report(state, **outcome);
        else
            toast(state, done);
    };
    runTask(state, std::move(task));
}

void doExport(EditorState& state, const ExportOptions& options, const QString& path)
{
    const QSize out = exportOutputSize(state, options.scale);
    const ExportFormatInfo* info = exportFormatInfo(options.format);
    // The toast gives the output size and the format's shown name, which is empty for an unknown
    // format.
    const QString done = QString("Exported %1\u00d7%2 %3")
                             .arg(out.width())
                             .arg(out.height())
                             .arg(info ? QString::fromUtf8(info->shownName) : QString());
    exportInBackground(state, path, [options](EditorState& snapshot) { return encodeExport(snapshot, options); }, done);
}

void quickExport(EditorState& state, const QString& path)
{
    exportInBackground(state, path, [](EditorState& snapshot) -> Result<QByteArray> {
        // Always at the document's own size.
        const auto render = renderExport(snapshot, 1);
        if (!render)
            return render.error();
        return encodeImage(*render, ImageFormat::Png);
    }, "Exported: " + QFileInfo(path).fileName());
}

QRect _opaqueBounds(const Surface& surface)
{
    const int w = surface.width(), h = surface.height();
    // A pixel counts as opaque for any alpha above zero.
    auto rowHasAlpha = [&](int y) {
        const uint32_t* row = surface.row(y);
        return std::any_of(row, row + w, [](uint32_t p) { return alphaOf(p) > 0; });
    };
    int top = 0;
    // Rows are scanned from the top; a surface with no such pixel, including one with no rows,
    // gives an empty rect.
    while (top < h && !rowHasAlpha(top))
        ++top;
    if (top == h)
        return {};
    int bottom = h - 1;
    // Needs no bound, because row top is known to hold a pixel.
    while (!rowHasAlpha(bottom))
        --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint32_t* row = surface.row(y);
        // Each row is scanned only up to the current left (and, below, down to the current right),
        // so a row can only widen the bounds.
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
    // The corners are inclusive: a single pixel at (3, 5) gives QRect(3, 5, 1, 1).
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

Surface _trimTransparent(const Surface& surface)
{
    const QRect bounds = _opaqueBounds(surface);
    if (bounds.isEmpty())
        return Surface();
    // A layer that is non-transparent out to every edge is returned without copying.
    if (bounds == surface.rect())
        return surface;
    return Surface::fromImage(surface.image().copy(bounds));
}

std::optional<QByteArray> encodeLayerExport(EditorState& state, std::optional<int> index)
{
    // With no index given, the active layer is exported.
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
    // The name is looked up by the same index only after the PNG succeeded, which means the index
    // was already checked as valid.
    return png && saveLayerExport(state, state.layers[index.value_or(state.activeLayerIdx)].name, *png, path);
}

} // namespace tc
