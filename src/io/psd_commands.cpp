/*
 * Exports the document as a PSD file and imports a PSD file's merged image, each as a background
 * task. For export, planLayers picks the non-group layers bottom first and decides, for each
 * clipped one, whether the file's clipping flag is kept or the clip is drawn into its pixels.
 * writePsdExport then fills a codec::PsdSource with one record per plan, plus callbacks that the
 * codec calls to render each layer and bands of the merged image. Import runs two tasks in turn:
 * the header is read and reported first, then the merged image is decoded and opened.
 */
#include "io/psd_commands.h"

#include "core/background_task.h"
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/effect_reach.h"
#include "core/layer.h"
#include "io/codec_support.h"
#include "io/format_codecs.h"
#include "io/image_commands.h"
#include "io/save_file.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>

namespace tc {
namespace {

// Shown for any export failure; the detailed message goes to stderr.
constexpr const char* kExportFailed = "PSD export failed \u2014 check console";

// Drawn as exactly its own pixels at its position: what a PSD clip takes from its base.
bool drawsOwnPixels(const Layer& layer)
{
    // A mask, style, transform, tone or non-null effect reach each makes the drawn result differ
    // from the raw canvas, so any one of them fails the test.
    return layer.isPixelLayer() && !layer.clippedTo && !layer.mask && !layer.styles && !layer.fx.isTransformed() &&
           !layer.fx.hasTone() && layerEffectReach(layer).isNull();
}

// How one exported layer is drawn.
struct Plan {
    int index;      // in state.layers
    int base = -1;  // the layer a clipped layer is clipped to
    // True when the clip is written as the file's clipping flag; false with base >= 0 means
    // renderClipped bakes the clip in.
    bool clipFlag = false;
};

// Walks from the last index (the bottom) up to 0, so plans come out bottom first and groups get
// none. Example: layers [A clipped, B, C] give plans for C, B, A; A gets base 1, and the flag only
// if B's plan was pushed just before and B drawsOwnPixels.
std::vector<Plan> planLayers(const EditorState& state)
{
    std::vector<Plan> plans;
    const int n = int(state.layers.size());
    for (int i = n - 1; i >= 0; --i) {
        const Layer& layer = state.layers[size_t(i)];
        if (layer.isGroup)
            continue;
        Plan plan{i};
        // As the compositing draws it: clipped to the layer directly below, unless it is the bottom.
        if (layer.clippedTo && i != n - 1) {
            // When the layer below is a group it has no plan, so plans.back() is not it and the
            // clip is baked.
            plan.base = i + 1;
            // The layer below in the file must be that base, drawn as its own pixels.
            plan.clipFlag = !plans.empty() && plans.back().index == i + 1 && drawsOwnPixels(state.layers[size_t(i) + 1]);
        }
        plans.push_back(plan);
    }
    return plans;
}

QRect documentRect(const EditorState& state)
{
    return QRect(0, 0, state.docW, state.docH);
}

Error notEnoughMemory(const Layer& layer)
{
    // Error holds a std::string, so the QString message is converted.
    return Error{("layer \"" + layer.name + "\" could not be rendered: not enough memory").toStdString()};
}

// A clipped layer shows its raw pixels (no mask or effects), where its base has pixels when the
// clip is baked in.
Result<codec::PsdLayerPixels> renderClipped(const EditorState& state, const Plan& plan)
{
    const Layer& layer = state.layers[size_t(plan.index)];
    // The layer's bounds, rounded outward to whole pixels and cut to the document; a layer wholly
    // outside gives a default PsdLayerPixels with no surface.
    const QRect box = QRectF(layer.x, layer.y, layer.width(), layer.height()).toAlignedRect() & documentRect(state);
    if (box.isEmpty())
        return codec::PsdLayerPixels{};
    Surface pixels(box.width(), box.height());
    if (pixels.isNull())
        return notEnoughMemory(layer);
    Canvas2D c(pixels);
    c.drawImage(layer.canvas, layer.x - box.x(), layer.y - box.y());
    // Without the flag, DestinationIn keeps the layer only where the base canvas has coverage. For
    // example, a base pixel of alpha 128 halves the layer's alpha there.
    if (!plan.clipFlag) {
        const Layer& base = state.layers[size_t(plan.base)];
        c.setGlobalCompositeOperation(CompositeOp::DestinationIn);
        c.drawImage(base.canvas, base.x - box.x(), base.y - box.y());
    }
    return codec::PsdLayerPixels{std::move(pixels), box.topLeft()};
}

// The layer alone, visible, at opacity 1 and Normal: mask, quick effects and styles drawn in.
Result<codec::PsdLayerPixels> renderAlone(EditorState& solo, const Layer& layer, QRect doc)
{
    // A copy, so the document's layer is untouched. Opacity and blend mode are carried by the
    // record, so they are neutralised here rather than drawn in as well.
    Layer alone = layer;
    alone.visible = true;
    alone.opacity = 1;
    alone.blendMode = CompositeOp::SourceOver;
    alone.clippedTo = false;
    // layerRedrawRect includes what effects add beyond the canvas, so the box can be larger than
    // the canvas before it is cut to the document.
    const QRect box = layerRedrawRect(alone, alone.canvas.rect()) & doc;
    if (box.isEmpty() || !alone.isPixelLayer())
        return codec::PsdLayerPixels{};
    Surface pixels(box.width(), box.height());
    if (pixels.isNull())
        return notEnoughMemory(layer);
    // solo holds only this layer while drawing and is emptied afterwards for the next call.
    solo.layers = {std::move(alone)};
    Canvas2D c(pixels);
    c.translate(-box.x(), -box.y());
    _drawLayers(solo, c, false);
    solo.layers.clear();
    return codec::PsdLayerPixels{std::move(pixels), box.topLeft()};
}

} // namespace

std::array<char, 4> psdBlendKey(CompositeOp op)
{
    for (const PsdBlendKeyInfo& info : kPsdBlendKeys)
        if (info.op == op)
            return info.key;
    // A mode with no entry in the table falls back to the first entry's key.
    return kPsdBlendKeys[0].key;
}

Result<int> writePsdExport(EditorState& state, QIODevice& out, const std::function<void(double)>& progress)
{
    const std::vector<Plan> plans = planLayers(state);
    codec::PsdSource source;
    source.size = QSize(state.docW, state.docH);
    for (const Plan& plan : plans) {
        const Layer& layer = state.layers[size_t(plan.index)];
        codec::PsdLayerRecord record;
        record.name = layer.name.isEmpty() ? QString("Layer") : layer.name;
        record.blendKey = psdBlendKey(layer.blendMode);
        // Clamped to 0..1 and then rounded: 0.5 gives 127.5, which becomes 128.
        record.opacity = uint8_t(std::lround(std::clamp(layer.opacity, 0.0, 1.0) * 255));
        // A baked clip hides with its base, as it does on the canvas.
        record.hidden = !layer.visible || (plan.base >= 0 && !plan.clipFlag && !state.layers[size_t(plan.base)].visible);
        record.clipped = plan.clipFlag;
        source.layers.push_back(std::move(record));
    }
    // One state holding the layer being rendered, so that its temporary surfaces are reused.
    EditorState solo;
    solo.docW = state.docW;
    solo.docH = state.docH;
    solo._renderScale = state._renderScale;
    // i indexes plans, which are in the same order as source.layers, so pixels match record i.
    source.layerPixels = [&](int i) -> Result<codec::PsdLayerPixels> {
        const Plan& plan = plans[size_t(i)];
        if (plan.base >= 0)
            return renderClipped(state, plan);
        return renderAlone(solo, state.layers[size_t(plan.index)], documentRect(state));
    };
    // Each requested band renders the whole stack from the original state, shifted so that the
    // band's top-left corner lands at the surface's origin.
    source.mergedBand = [&](QRect band) -> Result<Surface> {
        Surface pixels(band.width(), band.height());
        if (pixels.isNull())
            return Error{"the merged image could not be rendered: not enough memory"};
        Canvas2D c(pixels);
        c.translate(-band.x(), -band.y());
        _drawLayers(state, c, false);
        return pixels;
    };
    source.progress = progress;
    if (auto written = codec::writePsd(source, out); !written)
        return written.error();
    // The count of exported layers: one per plan, so groups are not counted.
    return int(plans.size());
}

void exportAsPSD(EditorState& state, const QString& path)
{
    toast(state, "Preparing PSD\u2026");
    // The worker gets the snapshot, never state itself.
    auto snapshot = _renderSnapshot(state);
    // Shared by work and finish; work overwrites the initial 0 with the layer count or an error.
    auto outcome = std::make_shared<Result<int>>(0);
    BackgroundTask task;
    task.label = "Exporting " + QFileInfo(path).fileName() + "\u2026";
    task.cancellable = false;
    task.work = [snapshot, outcome, path](TaskProgress& progress) {
        std::optional<Error> failure;
        const auto saved = saveFileAtomically(path, [&](QIODevice& out) {
            auto written = writePsdExport(*snapshot, out, [&progress](double f) { progress.set(f); });
            if (!written)
                failure = written.error();
            else
                *outcome = *written;
            return bool(written);
        });
        // An error from the writer is kept in preference to the save's own error.
        if (failure)
            *outcome = *failure;
        else if (!saved)
            *outcome = saved.error();
        // The snapshot's pixels are released here, not on the interface thread.
        snapshot->layers.clear();
    };
    task.finish = [&state, outcome] {
        if (!*outcome) {
            // The full message goes to stderr; the toast stays generic.
            std::fprintf(stderr, "tinctora: %s\n", outcome->error().message.c_str());
            toast(state, kExportFailed);
            return;
        }
        const int count = **outcome;
        // "1 layer", but "3 layers".
        toast(state, "PSD exported \u2014 " + QString::number(count) + " layer" + (count == 1 ? "" : "s"));
    };
    runTask(state, std::move(task));
}

namespace {

// The reader's refusals are worded for the user; running out of memory is said to be why the
// import failed.
QString importFailure(const Error& error)
{
    const QString message = QString::fromStdString(error.message);
    // Only the out-of-memory error gets the prefix; the reader's other messages are already
    // complete sentences for the user.
    return error.message == codec::kOutOfMemory ? "PSD import failed: " + message : message;
}

struct Opening {
    QString path;
    // Each result is set on the worker and read in finish; it stays empty until its stage runs.
    std::optional<Result<codec::PsdInfo>> header;
    std::optional<Result<Surface>> image;
};

// Reads the file with `read` on a worker; `done` runs on the interface thread with its result.
template <class Read, class Done>
void onWorker(EditorState& state, const QString& label, std::shared_ptr<Opening> opening, Read read, Done done)
{
    BackgroundTask task;
    task.label = label;
    task.work = [opening, read](TaskProgress& progress) {
        QFile file(opening->path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Tells a missing path apart from a file that exists but cannot be opened.
            const QString why = QFileInfo(opening->path).isFile() ? file.errorString() : QString("File not found");
            read(*opening, Error{("PSD import failed: " + why).toStdString()}, progress);
            return;
        }
        // The input reads through file, which lives only inside this lambda, so read has to finish
        // with it before returning.
        read(*opening, codec::psdInputOf(file), progress);
    };
    task.finish = [opening, done] { done(*opening); };
    runTask(state, std::move(task));
}

} // namespace

void importPsdFile(EditorState& state, const QString& path, OpenInNewTab openInNewTab)
{
    const QString loading = "Loading PSD file\u2026";
    toast(state, loading);
    auto opening = std::make_shared<Opening>();
    opening->path = path;
    // The first stage reads only the header, so the size and channel count are shown before the
    // longer decode.
    const auto readHeader = [](Opening& o, Result<codec::PsdInput> in, TaskProgress&) {
        o.header = in ? codec::readPsdHeader(*in) : Result<codec::PsdInfo>(in.error());
    };
    onWorker(state, loading, opening, readHeader, [&state, openInNewTab](Opening& o) {
        if (!*o.header) {
            toast(state, importFailure(o.header->error()));
            return;
        }
        const codec::PsdInfo info = **o.header;
        const QString reading = QString("PSD: %1\u00d7%2, %3ch \u2014 reading composite image\u2026")
                                    .arg(info.width)
                                    .arg(info.height)
                                    .arg(info.channels);
        toast(state, reading);
        const auto readImage = [](Opening& o, Result<codec::PsdInput> in, TaskProgress& progress) {
            o.image = in ? codec::decodePsd(*in, [&progress](double f) { progress.set(f); }) : Result<Surface>(in.error());
        };
        // The second stage gets its own Opening holding only the path, and its task opens the file
        // again.
        auto next = std::make_shared<Opening>(Opening{o.path, {}, {}});
        onWorker(state, reading, next, readImage, [&state, openInNewTab](Opening& o) {
            if (!*o.image) {
                toast(state, importFailure(o.image->error()));
                return;
            }
            // The image opens named after the file, extension included.
            _openDecodedImage(state, QFileInfo(o.path).fileName(), std::move(**o.image), openInNewTab);
        });
    });
}

} // namespace tc
