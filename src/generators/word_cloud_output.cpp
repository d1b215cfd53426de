/*
 * Turns a finished layout into output in one of three ways: a PNG drawn at twice the canvas size
 * and saved atomically, a new tab whose single layer is the preview, or a layer added to the open
 * document. Adding falls back to the new tab when there is no document, and an encoding or saving
 * error ends the export with its message as the toast.
 */
#include "generators/word_cloud_output.h"

#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/compositing.h"
#include "core/tabs.h"
#include "generators/generator_output.h"
#include "generators/word_cloud.h"
#include "io/image_codec.h"
#include "io/save_file.h"

#include <QPainter>

namespace tc {

void _wcExport(EditorState& state, const WcLayout& layout, const WcStyle& style, const QString& path)
{
    const auto png = encodeImage(Surface::fromImage(_wcRender(layout, style, 2)), ImageFormat::Png);
    if (!png) {
        toast(state, QString::fromStdString(png.error().message));
        return;
    }
    if (const auto saved = saveFileAtomically(path, *png); !saved) {
        toast(state, QString::fromStdString(saved.error().message));
        return;
    }
    toast(state, QStringLiteral("Word cloud exported (2\u00d7 scale)"));
}

void _wcNewDoc(EditorState& state, const QImage& preview)
{
    DocumentReplacement doc;
    doc.docW = preview.width();
    doc.docH = preview.height();
    Layer layer("Word Cloud", doc.docW, doc.docH);
    layer.canvas = Surface::fromImage(preview);
    doc.layers.push_back(std::move(layer));
    doc.historyLabel = QStringLiteral("Word Cloud (new doc)");
    // The tab counter's next value, as _openTabForNextDocument will count it.
    const int next = state._tabCounter + 1;
    openDocumentInNewTab(state, std::move(doc), "WordCloud " + QString::number(next));
    toast(state, QStringLiteral("New document \u2014 %1\u00d7%2").arg(preview.width()).arg(preview.height()));
}

void _wcAddLayer(EditorState& state, const QImage& preview)
{
    if (!generatorHasDocument(state)) {
        _wcNewDoc(state, preview);
        return;
    }
    Layer layer("Word Cloud", state.docW, state.docH);
    // Scales the preview down to fit, never up, and centres it. A 1600 x 1600 preview on an 800 x
    // 600 document gets f 0.375, is drawn 600 x 600 and starts 100 px from the left.
    const double f = std::min({1.0, double(state.docW) / preview.width(), double(state.docH) / preview.height()});
    const QSizeF drawn(preview.width() * f, preview.height() * f);
    {
        QPainter p(&layer.canvas.image());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF((state.docW - drawn.width()) / 2, (state.docH - drawn.height()) / 2), drawn), preview);
    }
    // The layer goes on top as the active and only selected layer before the panels, the composite
    // and the history hear of it.
    state.layers.push_back(std::move(layer));
    state.activeLayerIdx = int(state.layers.size()) - 1;
    state.selectedLayerIdxs = {state.activeLayerIdx};
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    pushHistory(state, QStringLiteral("Word Cloud"));
    toast(state, QStringLiteral("Added word cloud as layer"));
}

} // namespace tc
