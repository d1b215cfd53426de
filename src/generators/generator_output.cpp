/*
 * Hands generator results to the editor as a one-layer document in a new tab, a layer appended to
 * the open document, or a file written in one step, reporting every failure as a toast. The
 * picture helpers size images for display and decoding: reducedPicture bounds the longer side, and
 * coverSlice picks the centred crop a cell shows. loadGeneratorPictures decodes on a background
 * task into a vector shared with its finish step, which passes the results to the caller's
 * callback in path order.
 */
#include "generators/generator_output.h"

#include "core/background_task.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/tabs.h"
#include "io/image_codec.h"
#include "io/save_file.h"

#include <QFileInfo>

#include <cmath>
#include <memory>

namespace tc {

bool generatorHasDocument(const EditorState& state)
{
    // Counts as a document only when the editor is shown and holds at least one layer.
    return state.editorShown && !state.layers.empty();
}

QString nextGeneratorTabName(const EditorState& state, const QString& prefix)
{
    // Predicts the number that opening the tab will assign, so it must be called before the tab is
    // opened.
    return prefix + QString::number(state._tabCounter + 1);
}

void openGeneratedDocument(EditorState& state, const Surface& picture, const QString& layerName,
                           const QString& tabName, const QString& historyLabel)
{
    // The document takes the picture's exact size, with the picture as its single layer at the
    // origin.
    DocumentReplacement doc;
    doc.docW = picture.width();
    doc.docH = picture.height();
    Layer layer(layerName, 0, 0);
    layer.canvas = picture;
    doc.layers.push_back(std::move(layer));
    doc.historyLabel = historyLabel;
    openDocumentInNewTab(state, std::move(doc), tabName);
}

void addGeneratedLayer(EditorState& state, Layer layer, const QString& historyLabel)
{
    state.layers.push_back(std::move(layer));
    // The new layer is last in the list, so its index is size − 1.
    state.activeLayerIdx = int(state.layers.size()) - 1;
    state.selectedLayerIdxs = {state.activeLayerIdx};
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    // History is pushed last, after the layer has been added, the panel told and the picture
    // composited.
    pushHistory(state, historyLabel);
}

bool writeGeneratedFile(EditorState& state, const QString& path, const QByteArray& bytes)
{
    if (const auto saved = saveFileAtomically(path, bytes); !saved) {
        toast(state, QString::fromStdString(saved.error().message));
        return false;
    }
    return true;
}

bool writeGeneratedPng(EditorState& state, const QString& path, const Surface& picture)
{
    // An encoding failure is toasted and nothing is written.
    const auto png = encodeImage(picture, ImageFormat::Png);
    if (!png) {
        toast(state, QString::fromStdString(png.error().message));
        return false;
    }
    return writeGeneratedFile(state, path, *png);
}

QImage reducedPicture(const QImage& picture, int maxSide)
{
    const int longer = std::max(picture.width(), picture.height());
    // A maxSide of 0 or below means no limit. Otherwise, for example, 4000×3000 at 1000 scales by
    // 0.25 to 1000×750.
    if (maxSide <= 0 || longer <= maxSide)
        return picture;
    const double scale = double(maxSide) / longer;
    // Clamping to 1 keeps a thin picture from rounding to nothing: 5000×2 at 1000 gives 1000×1
    // rather than 1000×0.
    const QSize size(std::max(1, int(std::lround(picture.width() * scale))),
                     std::max(1, int(std::lround(picture.height() * scale))));
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRectF coverSlice(QSizeF picture, QSizeF cell)
{
    const double w = picture.width(), h = picture.height();
    // A picture wider than the cell keeps its full height and loses width equally at both sides:
    // 4000×3000 in a square cell gives the slice x 500, 3000×3000. Otherwise the full width stays
    // and the height is cropped.
    if (w / h > cell.width() / cell.height()) {
        const double sw = h * cell.width() / cell.height();
        return {(w - sw) / 2, 0, sw, h};
    }
    const double sh = w * cell.height() / cell.width();
    return {0, (h - sh) / 2, w, sh};
}

QString pictureBaseName(const QString& path)
{
    // Only the last extension goes: "a.b.png" gives "a.b".
    return QFileInfo(path).completeBaseName();
}

void loadGeneratorPictures(EditorState& state, const QStringList& paths, int maxSide,
                           std::function<void(std::vector<LoadedPicture>)> done)
{
    // Sized to the paths up front, so each result keeps its path's index; shared between the
    // worker and the finish step.
    auto pictures = std::make_shared<std::vector<LoadedPicture>>(size_t(paths.size()));
    BackgroundTask task;
    task.label = paths.size() == 1 ? QStringLiteral("Opening %1\u2026").arg(QFileInfo(paths.front()).fileName())
                                   : QStringLiteral("Opening %1 pictures\u2026").arg(paths.size());
    task.work = [paths, maxSide, pictures](TaskProgress& progress) {
        // After a cancel, the remaining entries keep a null image and an empty error.
        for (qsizetype i = 0; i < paths.size() && !progress.cancelled(); ++i) {
            if (auto decoded = decodeImageFile(paths[i]))
                (*pictures)[size_t(i)] = {reducedPicture(decoded->image(), maxSide), decoded->size(), {}};
            else
                (*pictures)[size_t(i)].error = QString::fromStdString(decoded.error().message);
            progress.set(double(i + 1) / paths.size());
        }
    };
    // The vector is moved into `done`, so this finish step hands the results over only once.
    task.finish = [pictures, done = std::move(done)] { done(std::move(*pictures)); };
    runTask(state, std::move(task));
}

} // namespace tc
