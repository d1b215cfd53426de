/*
 * Writes project JSON and keeps the process-wide state around it: the codec hooks other libraries
 * install, guarded by one mutex and copied out on each read, and a bounded least-recently-used
 * cache of PNG encodings keyed by surface content. writeProjectJson writes the document header,
 * then each layer through writeLayer. writeLayer serialises a layer's small fields with
 * QJsonDocument and streams its images through an ImageValueWriter straight to the device.
 * writeDataUrlValue is the writer for project files; it takes PNG bytes from encodePngCached, so
 * unchanged pixels are not encoded again. Any failed write returns false at once, and the path
 * overload hands the whole write to saveFileAtomically.
 */
#include "io/project_file.h"

#include "io/save_file.h"

#include "core/editor_state.h"
#include "core/pending_edit.h"
#include "core/tabs.h"
#include "io/image_codec.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <mutex>

namespace tc {
namespace {

constexpr const char* kBadProject = kErrorLoadingProject;

TextDataCodec g_textCodec;
LayerStylesCodec g_stylesCodec;
NonDestructiveCodec g_ndCodec;
// Guards all three codecs, not only the text one.
std::mutex g_textCodecMutex;

// ---- encoded image cache ----

class EncodedImageCache {
public:
    // A hit moves the key to the front of the use order and returns a copy of the entry.
    std::optional<EncodedImage> find(const Surface::ContentKey& key)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        // splice moves the list node in constant time and keeps the stored iterator valid.
        m_order.splice(m_order.begin(), m_order, it->second.lru);
        ++m_stats.hits;
        return it->second.image;
    }

    // `encoded` counts a fresh encode in the stats even when the image is too large to keep.
    void insert(const Surface::ContentKey& key, const EncodedImage& image, bool encoded)
    {
        std::lock_guard lock(m_mutex);
        if (encoded)
            ++m_stats.encodes;
        // An image larger than the whole budget would evict everything and still not fit, so it is
        // not kept.
        if (size_t(image.png.size()) > m_budget)
            return;
        // A replaced entry is removed first, so its bytes are not counted twice.
        if (const auto it = m_entries.find(key); it != m_entries.end()) {
            m_bytes -= size_t(it->second.image.png.size());
            m_order.erase(it->second.lru);
            m_entries.erase(it);
        }
        m_order.push_front(key);
        m_entries[key] = Entry{image, m_order.begin()};
        m_bytes += size_t(image.png.size());
        shrinkTo(m_budget);
    }

    void setBudget(size_t bytes)
    {
        std::lock_guard lock(m_mutex);
        m_budget = bytes;
        // Lowering the budget evicts at once; a budget of 0 empties the cache.
        shrinkTo(bytes);
    }
    size_t budget()
    {
        std::lock_guard lock(m_mutex);
        return m_budget;
    }

    EncodedImageCacheStats stats()
    {
        std::lock_guard lock(m_mutex);
        return m_stats;
    }

private:
    void shrinkTo(size_t budget)
    {
        // Evicts from the back, the least recently used entry, until the total fits.
        while (m_bytes > budget && !m_order.empty()) {
            const auto last = m_entries.find(m_order.back());
            m_bytes -= size_t(last->second.image.png.size());
            m_entries.erase(last);
            m_order.pop_back();
        }
    }

    struct Entry {
        EncodedImage image;
        // Points at the key's node in m_order, so a hit can move it without searching the list.
        std::list<Surface::ContentKey>::iterator lru;
    };
    std::mutex m_mutex;
    std::map<Surface::ContentKey, Entry> m_entries;
    std::list<Surface::ContentKey> m_order; // most recently used first
    size_t m_bytes = 0;
    // 256 << 20 = 268435456 bytes.
    size_t m_budget = size_t(256) << 20;
    EncodedImageCacheStats m_stats;
};

EncodedImageCache& encodedImages()
{
    // A function-local static is created on first use, and its initialisation is thread-safe.
    static EncodedImageCache cache;
    return cache;
}

// ---- writing ----

const Surface& transparentPixel()
{
    // Stands in for a group header's missing pixels.
    static const Surface pixel(1, 1);
    return pixel;
}

double finiteOrZero(double v)
{
    // JSON has no NaN or Infinity, so those values are written as 0.
    return std::isfinite(v) ? v : 0.0;
}

QJsonObject fxToJson(const LayerFx& fx)
{
    return QJsonObject{
        {"scale", finiteOrZero(fx.scale)},
        {"rotate", finiteOrZero(fx.rotate)},
        {"brightness", finiteOrZero(fx.brightness)},
        {"contrast", finiteOrZero(fx.contrast)},
        {"saturation", finiteOrZero(fx.saturation)},
        {"shadowBlur", finiteOrZero(fx.shadowBlur)},
        {"shadowOpacity", finiteOrZero(fx.shadowOpacity)},
        {"shadowX", finiteOrZero(fx.shadowX)},
        {"shadowY", finiteOrZero(fx.shadowY)},
        {"shadowColor", fx.shadowColor},
        {"outlineSize", finiteOrZero(fx.outlineSize)},
        {"outlineColor", fx.outlineColor},
        {"colorTint", fx.colorTint},
        {"colorTintStrength", finiteOrZero(fx.colorTintStrength)},
        {"edgeSoftness", finiteOrZero(fx.edgeSoftness)},
        {"defringe", finiteOrZero(fx.defringe)},
        {"innerGlow", finiteOrZero(fx.innerGlow)},
        {"innerGlowColor", fx.innerGlowColor},
    };
}

QJsonObject paramsToJson(const Params& params)
{
    QJsonObject out;
    for (const auto& [key, value] : params)
        out.insert(QString::fromStdString(key), finiteOrZero(value));
    return out;
}

bool writeAll(QIODevice& out, const QByteArray& bytes)
{
    // A short write counts as a failure.
    return out.write(bytes) == bytes.size();
}

bool writeLayer(QIODevice& out, const Layer& layer, const ImageValueWriter& writeImage, const TextDataCodec& codec)
{
    const std::string_view blend = compositeOpName(layer.blendMode);
    const QString blendName = QString::fromLatin1(blend.data(), qsizetype(blend.size()));
    QJsonObject fields{
        {"name", layer.name},
        {"visible", layer.visible},
        {"opacity", std::clamp(finiteOrZero(layer.opacity), 0.0, 1.0)},
        {"blendMode", blendName},
        {"x", finiteOrZero(layer.x)},
        {"y", finiteOrZero(layer.y)},
        {"isGroup", layer.isGroup},
        {"fx", fxToJson(layer.fx)},
        {"textData", codec.toJson && layer.textData ? codec.toJson(*layer.textData) : QJsonValue(QJsonValue::Null)},
    };
    if (const LayerStylesCodec styles = layerStylesCodec(); styles.toJson && layer.styles)
        fields.insert("styles", styles.toJson(*layer.styles));
    if (layer.clippedTo)
        fields.insert("clippedTo", true);
    // The non-destructive keys are written only when the codec is set, matching what the reader
    // accepts.
    const bool nonDestructive = nonDestructiveCodec().readAdjustment != nullptr;
    if (nonDestructive && layer.isAdjustment) {
        fields.insert("isAdjustment", true);
        fields.insert("adjType", QString::fromStdString(layer.adjType));
        fields.insert("adjParams", paramsToJson(layer.adjParams));
    }
    const bool hasStack = nonDestructive && layer._ndOriginal && !layer._ndOriginal->isNull();
    if (hasStack) {
        QJsonArray records;
        for (const NDFilter& f : layer.ndFilters)
            records.append(QJsonObject{{"id", f.id}, {"type", QString::fromStdString(f.type)}, {"name", f.name},
                                       {"params", paramsToJson(f.params)}, {"enabled", f.enabled}});
        fields.insert("ndFilters", records);
    }
    // The small fields go through Qt's serialiser; the images are streamed after them.
    QByteArray head = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    head.chop(1);
    if (!writeAll(out, head) || !writeAll(out, ",\"data\":"))
        return false;
    // A layer with a null canvas is written with the 1 x 1 transparent pixel.
    if (!writeImage(out, layer.canvas.isNull() ? transparentPixel() : layer.canvas))
        return false;
    if (!writeAll(out, ",\"mask\":"))
        return false;
    if (layer.mask && !layer.mask->isNull()) {
        if (!writeImage(out, *layer.mask))
            return false;
    } else if (!writeAll(out, "null")) {
        return false;
    }
    // The saved pixels are written only for a stack that was described above, so "ndFilters" and
    // "ndOriginal" always appear together.
    if (hasStack && !(writeAll(out, ",\"ndOriginal\":") && writeImage(out, *layer._ndOriginal)))
        return false;
    return writeAll(out, "}");
}

bool writeDataUrlValue(QIODevice& out, const Surface& image)
{
    const auto encoded = encodePngCached(image);
    if (!encoded)
        return false;
    if (!writeAll(out, "\"data:image/png;base64,"))
        return false;
    // Whole groups of three bytes per chunk, so the chunks' base64 texts join without padding.
    constexpr qsizetype kChunk = 3 << 20;
    const QByteArray& png = encoded->png;
    for (qsizetype at = 0; at < png.size(); at += kChunk) {
        const qsizetype n = std::min(kChunk, png.size() - at);
        // fromRawData wraps the existing bytes without copying them; only the base64 text is
        // allocated per chunk.
        if (!writeAll(out, QByteArray::fromRawData(png.constData() + at, n).toBase64()))
            return false;
    }
    return writeAll(out, "\"");
}

} // namespace

// ---- document values ----

ProjectDocument projectDocumentOf(const EditorState& state)
{
    ProjectDocument doc{state.docW, state.docH, state.layers, state.activeLayerIdx, {}};
    // A live preview is not saved: the layer goes out as it is outside it.
    if (const auto pending = pendingEdit(state))
        for (Layer& layer : doc.layers)
            if (layer.id == pending->layer)
                layer.canvas = pending->original;
    return doc;
}

DocumentReplacement toReplacement(ProjectDocument document, const QString& historyLabel)
{
    DocumentReplacement r;
    r.docW = document.docW;
    r.docH = document.docH;
    r.layers = std::move(document.layers);
    r.activeLayerIdx = document.activeIdx;
    // The selection of the old document has no meaning for the new one.
    r.clearSelection = true;
    r.historyLabel = historyLabel;
    return r;
}

void setTextDataCodec(const TextDataCodec& codec)
{
    std::lock_guard lock(g_textCodecMutex);
    g_textCodec = codec;
}

TextDataCodec textDataCodec()
{
    std::lock_guard lock(g_textCodecMutex);
    return g_textCodec;
}

void setLayerStylesCodec(const LayerStylesCodec& codec)
{
    std::lock_guard lock(g_textCodecMutex);
    g_stylesCodec = codec;
}

LayerStylesCodec layerStylesCodec()
{
    std::lock_guard lock(g_textCodecMutex);
    return g_stylesCodec;
}

void setNonDestructiveCodec(const NonDestructiveCodec& codec)
{
    std::lock_guard lock(g_textCodecMutex);
    g_ndCodec = codec;
}

NonDestructiveCodec nonDestructiveCodec()
{
    std::lock_guard lock(g_textCodecMutex);
    return g_ndCodec;
}

// ---- encoded images ----

QByteArray imageHash(const QByteArray& png)
{
    // toHex gives lower-case hexadecimal.
    return QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex();
}

Result<EncodedImage> encodePngCached(const Surface& surface)
{
    // A null surface fails before the cache is consulted.
    if (surface.isNull())
        return Error{"Could not encode the image"};
    const Surface::ContentKey key = surface.contentKey();
    if (auto hit = encodedImages().find(key))
        return std::move(*hit);
    auto png = encodeImage(surface, ImageFormat::Png);
    if (!png)
        return png.error();
    // The hash is computed once per encode and then kept with the bytes in the cache.
    EncodedImage image{std::move(*png), {}};
    image.hash = imageHash(image.png);
    encodedImages().insert(key, image, true);
    return image;
}

void rememberEncodedImage(const Surface& surface, const QByteArray& png, const QByteArray& hash)
{
    if (surface.isNull() || png.isEmpty())
        return;
    // Passes false, so bytes from decoding do not count as an encode; a missing hash is computed
    // here.
    encodedImages().insert(surface.contentKey(), EncodedImage{png, hash.isEmpty() ? imageHash(png) : hash}, false);
}

EncodedImageCacheStats encodedImageCacheStats()
{
    return encodedImages().stats();
}

void setEncodedImageCacheBudget(size_t bytes)
{
    encodedImages().setBudget(bytes);
}

size_t encodedImageCacheBudget()
{
    return encodedImages().budget();
}

// ---- JSON ----

bool writeProjectJson(QIODevice& out, const ProjectDocument& document, const ImageValueWriter& writeImage)
{
    const TextDataCodec codec = textDataCodec();
    // The header is written before the layers; the streamed layers then follow inside the array.
    QByteArray head = "{\"version\":" + QByteArray::number(kProjectVersion) + ",\"docW\":" + QByteArray::number(document.docW) +
                      ",\"docH\":" + QByteArray::number(document.docH) + ",\"layers\":[";
    if (!writeAll(out, head))
        return false;
    for (size_t i = 0; i < document.layers.size(); ++i) {
        // A comma goes before every layer but the first.
        if (i > 0 && !writeAll(out, ","))
            return false;
        if (!writeLayer(out, document.layers[i], writeImage, codec))
            return false;
    }
    // Closes the layer array and the root object after the last layer.
    return writeAll(out, "],\"activeIdx\":" + QByteArray::number(document.activeIdx) + "}");
}

bool writeProjectFile(QIODevice& out, const ProjectDocument& document)
{
    return writeProjectJson(out, document, writeDataUrlValue);
}

Result<void> writeProjectFile(const QString& path, const ProjectDocument& document)
{
    return saveFileAtomically(path, [&](QIODevice& out) { return writeProjectFile(out, document); });
}

Result<ProjectDocument> readProjectBytes(const QByteArray& bytes)
{
    // Empty progress and cancellation callbacks: the read reports nothing and runs to the end.
    return readProjectBytes(bytes, {});
}

Result<ProjectDocument> readProjectFile(const QString& path)
{
    return readProjectFile(path, {});
}

} // namespace tc
