#pragma once

#include "core/layer.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tc {

struct EditorState;

// Where the generators hand their pictures: a document of its own in a new tab, a layer of the
// open document, a file. Interface thread only.

// Whether there is an open document to add a layer to.
bool generatorHasDocument(const EditorState& state);
// `prefix` followed by the tab counter's next value, as opening the tab will count it.
QString nextGeneratorTabName(const EditorState& state, const QString& prefix);
// The picture as a one-layer document of its size in a new active tab (the live document parked
// in its own tab first); history starts with `historyLabel`.
void openGeneratedDocument(EditorState& state, const Surface& picture, const QString& layerName,
                           const QString& tabName, const QString& historyLabel);
// Adds `layer` at the bottom of the stack, makes it the active and only selected layer and
// records `historyLabel`.
void addGeneratedLayer(EditorState& state, Layer layer, const QString& historyLabel);
// Writes `bytes` to `path`, replacing the file only once all is written; a failure is told to the
// user. True when written.
bool writeGeneratedFile(EditorState& state, const QString& path, const QByteArray& bytes);
// The picture as PNG bytes at `path`; as writeGeneratedFile.
bool writeGeneratedPng(EditorState& state, const QString& path, const Surface& picture);

// The picture scaled so that its longer side is at most `maxSide` (sizes rounded); unchanged when
// already within it or when `maxSide` is 0.
QImage reducedPicture(const QImage& picture, int maxSide);
// The centred slice of a picture that covers a cell of the given size (scaled to fill it, the
// overflow cropped equally on both sides).
QRectF coverSlice(QSizeF picture, QSizeF cell);
// The file's name without its folder and last extension.
QString pictureBaseName(const QString& path);
struct LoadedPicture {
    QImage image; // null when the file did not decode
    QSize size;   // the decoded picture's own size
    QString error; // the decoder's words when it did not decode
};
// Decodes picture files on a worker, through the decoders' size limits, each reduced to `maxSide`,
// then hands them to `done` on the interface thread in the order given.
void loadGeneratorPictures(EditorState& state, const QStringList& paths, int maxSide,
                           std::function<void(std::vector<LoadedPicture>)> done);

} // namespace tc
