#include "io/project_file.h"

#include "io/save_file.h"

#include "core/editor_state.h"
#include "core/parallel.h"
#include "core/tabs.h"
#include "io/data_url.h"
#include "io/image_codec.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <map>
#include <mutex>

namespace tc {
namespace {

constexpr const char* kBadProject = "Error loading project";
// Positions and effect values beyond this are no picture anyone made; they would only overflow
// the pixel arithmetic downstream.
constexpr double kMaxCoordinate = 1e7;
constexpr qint64 kMaxProjectFileBytes = qint64(4) << 30;

TextDataCodec g_textCodec;
std::mutex g_textCodecMutex;

TextDataCodec textCodec()
{
    std::lock_guard lock(g_textCodecMutex);
    return g_textCodec;
}

// ---- encoded image cache ----

class EncodedImageCache {
public:
    std::optional<EncodedImage> find(const Surface::ContentKey& key)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, it->second.lru);
        ++m_stats.hits;
        return it->second.image;
    }

    void insert(const Surface::ContentKey& key, const EncodedImage& image, bool encoded)
    {
        std::lock_guard lock(m_mutex);
        if (encoded)
            ++m_stats.encodes;
        if (const auto it = m_entries.find(key); it != m_entries.end()) {
            m_bytes -= size_t(it->second.image.png.size());
            m_order.erase(it->second.lru);
            m_entries.erase(it);
        }
        m_order.push_front(key);
        m_entries[key] = Entry{image, m_order.begin()};
        m_bytes += size_t(image.png.size());
        while (m_bytes > kBudget && m_order.size() > 1) {
            const auto last = m_entries.find(m_order.back());
            m_bytes -= size_t(last->second.image.png.size());
            m_entries.erase(last);
            m_order.pop_back();
        }
    }

    EncodedImageCacheStats stats()
    {
        std::lock_guard lock(m_mutex);
        return m_stats;
    }

private:
    static constexpr size_t kBudget = size_t(256) << 20;
    struct Entry {
        EncodedImage image;
        std::list<Surface::ContentKey>::iterator lru;
    };
    std::mutex m_mutex;
    std::map<Surface::ContentKey, Entry> m_entries;
    std::list<Surface::ContentKey> m_order; // most recently used first
    size_t m_bytes = 0;
    EncodedImageCacheStats m_stats;
};

EncodedImageCache& encodedImages()
{
    static EncodedImageCache cache;
    return cache;
}

// ---- writing ----

const Surface& transparentPixel()
{
    static const Surface pixel(1, 1);
    return pixel;
}

double finiteOrZero(double v)
{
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

bool writeAll(QIODevice& out, const QByteArray& bytes)
{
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
    // The small fields go through Qt's serialiser; the images are streamed after them.
    QByteArray head = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    head.chop(1);
    if (!writeAll(out, head) || !writeAll(out, ",\"data\":"))
        return false;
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
        if (!writeAll(out, QByteArray::fromRawData(png.constData() + at, n).toBase64()))
            return false;
    }
    return writeAll(out, "\"");
}

// ---- reading ----

// Reads typed fields: missing or null gives the default, a wrong type or an out-of-range number
// fails the whole read.
class Fields {
public:
    Fields(const QJsonObject& object, bool& ok) : m_o(object), m_ok(ok) {}

    double number(const char* key, double fallback, double min = -kMaxCoordinate, double max = kMaxCoordinate)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || !std::isfinite(d) || d < min || d > max) {
            m_ok = false;
            return fallback;
        }
        return d;
    }
    bool boolean(const char* key, bool fallback)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isBool())
            m_ok = false;
        return v.toBool(fallback);
    }
    QString string(const char* key, const QString& fallback)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isString())
            m_ok = false;
        return v.toString(fallback);
    }

private:
    const QJsonObject& m_o;
    bool& m_ok;
};

LayerFx fxFromJson(const QJsonObject& o, bool& ok)
{
    Fields f(o, ok);
    LayerFx fx;
    fx.scale = f.number("scale", fx.scale);
    fx.rotate = f.number("rotate", fx.rotate);
    fx.brightness = f.number("brightness", fx.brightness);
    fx.contrast = f.number("contrast", fx.contrast);
    fx.saturation = f.number("saturation", fx.saturation);
    fx.shadowBlur = f.number("shadowBlur", fx.shadowBlur);
    fx.shadowOpacity = f.number("shadowOpacity", fx.shadowOpacity);
    fx.shadowX = f.number("shadowX", fx.shadowX);
    fx.shadowY = f.number("shadowY", fx.shadowY);
    fx.shadowColor = f.string("shadowColor", fx.shadowColor);
    fx.outlineSize = f.number("outlineSize", fx.outlineSize);
    fx.outlineColor = f.string("outlineColor", fx.outlineColor);
    fx.colorTint = f.string("colorTint", fx.colorTint);
    fx.colorTintStrength = f.number("colorTintStrength", fx.colorTintStrength);
    fx.edgeSoftness = f.number("edgeSoftness", fx.edgeSoftness);
    fx.defringe = f.number("defringe", fx.defringe);
    fx.innerGlow = f.number("innerGlow", fx.innerGlow);
    fx.innerGlowColor = f.string("innerGlowColor", fx.innerGlowColor);
    return fx;
}

// An image still to decode into `target`.
struct ImageJob {
    QString value;
    Surface* target;
};

// Decoded pixels a project may hold: half the machine's memory, so a hostile file is refused
// before it takes everything.
qint64 decodedPixelBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const qint64 half = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 2 : 0;
    return std::max(half, qint64(1) << 30);
}

std::optional<Error> decodeAll(std::vector<ImageJob>& jobs, const ImageValueReader& readImage)
{
    std::atomic<bool> failed{false};
    std::atomic<qint64> bytes{0};
    const qint64 budget = decodedPixelBudget();
    std::mutex errorMutex;
    std::optional<Error> firstError;
    parallelFor(0, int(jobs.size()), [&](int b, int e) {
        for (int i = b; i < e && !failed.load(); ++i) {
            auto decoded = readImage(jobs[i].value);
            std::optional<Error> error;
            if (!decoded)
                error = decoded.error();
            else if (decoded->isNull())
                error = Error{"Empty layer image"};
            else if (bytes.fetch_add(qint64(decoded->byteCount())) + qint64(decoded->byteCount()) > budget)
                error = Error{"Project too large for memory"};
            if (error) {
                failed = true;
                std::lock_guard lock(errorMutex);
                if (!firstError)
                    firstError = std::move(error);
                return;
            }
            *jobs[i].target = std::move(*decoded);
            jobs[i].value = QString();
        }
    }, 1);
    if (failed)
        return firstError.value_or(Error{kBadProject});
    return std::nullopt;
}

int toSide(double v)
{
    return int(std::trunc(v));
}

// The layers keep their place in `doc`, so the jobs' targets stay valid when this moves.
struct ParsedProject {
    ProjectDocument doc;
    std::vector<ImageJob> jobs;

    ParsedProject() = default;
    ParsedProject(ParsedProject&&) = default;
    ParsedProject& operator=(ParsedProject&&) = default;
    // A copy would leave the jobs pointing into the original's layers.
    ParsedProject(const ParsedProject&) = delete;
    ParsedProject& operator=(const ParsedProject&) = delete;
};

// Everything but the pixels, with the image values still to decode. The parsed JSON is gone
// once this returns, so that it and the decoded pixels are never in memory together.
Result<ParsedProject> parseProject(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !parsed.isObject())
        return Error{kBadProject};
    const QJsonObject root = parsed.object();
    bool ok = true;
    Fields f(root, ok);
    ParsedProject parsedProject;
    ProjectDocument& doc = parsedProject.doc;
    std::vector<ImageJob>& jobs = parsedProject.jobs;
    const QJsonValue w = root.value("docW"), h = root.value("docH");
    if (!w.isDouble() || !h.isDouble())
        return Error{kBadProject};
    doc.docW = toSide(f.number("docW", 0, 1, kMaxSurfaceSide));
    doc.docH = toSide(f.number("docH", 0, 1, kMaxSurfaceSide));
    doc.activeIdx = int(f.number("activeIdx", 0, -1e9, 1e9));
    const QJsonValue layersValue = root.value("layers");
    if (!ok || !isValidSurfaceSize(doc.docW, doc.docH) || !layersValue.isArray())
        return Error{kBadProject};
    const QJsonArray layers = layersValue.toArray();
    if (layers.isEmpty())
        return Error{kBadProject};

    const TextDataCodec codec = textCodec();
    // Filled in place, so the jobs' targets stay put.
    doc.layers.resize(size_t(layers.size()));
    for (qsizetype i = 0; i < layers.size(); ++i) {
        if (!layers[i].isObject())
            return Error{kBadProject};
        const QJsonObject o = layers[i].toObject();
        Fields lf(o, ok);
        Layer& layer = doc.layers[size_t(i)];
        layer.name = lf.string("name", "Layer " + QString::number(i + 1));
        layer.visible = lf.boolean("visible", true);
        layer.opacity = std::clamp(lf.number("opacity", 1, -1e9, 1e9), 0.0, 1.0);
        layer.blendMode = blendModeFromName(lf.string("blendMode", "source-over").toStdString()).value_or(CompositeOp::SourceOver);
        layer.x = lf.number("x", 0);
        layer.y = lf.number("y", 0);
        layer.isGroup = lf.boolean("isGroup", false);
        if (const QJsonValue fx = o.value("fx"); fx.isObject())
            layer.fx = fxFromJson(fx.toObject(), ok);
        else if (!fx.isUndefined() && !fx.isNull())
            return Error{kBadProject};
        if (const QJsonValue text = o.value("textData"); text.isObject()) {
            if (codec.fromJson)
                layer.textData = codec.fromJson(text.toObject());
        } else if (!text.isUndefined() && !text.isNull()) {
            return Error{kBadProject};
        }
        const QJsonValue data = o.value("data");
        if (data.isString() && !layer.isGroup)
            jobs.push_back({data.toString(), &layer.canvas});
        else if (!layer.isGroup || (!data.isUndefined() && !data.isNull() && !data.isString()))
            return Error{kBadProject}; // every layer but a group header needs its pixels
        const QJsonValue mask = o.value("mask");
        if (mask.isString()) {
            layer.mask.emplace();
            jobs.push_back({mask.toString(), &*layer.mask});
        } else if (!mask.isUndefined() && !mask.isNull()) {
            return Error{kBadProject};
        }
        if (!ok)
            return Error{kBadProject};
    }
    return parsedProject;
}

} // namespace

// ---- document values ----

ProjectDocument projectDocumentOf(const EditorState& state)
{
    return ProjectDocument{state.docW, state.docH, state.layers, state.activeLayerIdx};
}

DocumentReplacement toReplacement(ProjectDocument document, const QString& historyLabel)
{
    DocumentReplacement r;
    r.docW = document.docW;
    r.docH = document.docH;
    r.layers = std::move(document.layers);
    r.activeLayerIdx = document.activeIdx;
    r.clearSelection = true;
    r.historyLabel = historyLabel;
    return r;
}

void setTextDataCodec(const TextDataCodec& codec)
{
    std::lock_guard lock(g_textCodecMutex);
    g_textCodec = codec;
}

// ---- encoded images ----

QByteArray imageHash(const QByteArray& png)
{
    return QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex();
}

Result<EncodedImage> encodePngCached(const Surface& surface)
{
    if (surface.isNull())
        return Error{"Could not encode the image"};
    const Surface::ContentKey key = surface.contentKey();
    if (auto hit = encodedImages().find(key))
        return std::move(*hit);
    auto png = encodeImage(surface, ImageFormat::Png);
    if (!png)
        return png.error();
    EncodedImage image{std::move(*png), {}};
    image.hash = imageHash(image.png);
    encodedImages().insert(key, image, true);
    return image;
}

void rememberEncodedImage(const Surface& surface, const QByteArray& png, const QByteArray& hash)
{
    if (surface.isNull() || png.isEmpty())
        return;
    encodedImages().insert(surface.contentKey(), EncodedImage{png, hash.isEmpty() ? imageHash(png) : hash}, false);
}

EncodedImageCacheStats encodedImageCacheStats()
{
    return encodedImages().stats();
}

// ---- JSON ----

bool writeProjectJson(QIODevice& out, const ProjectDocument& document, const ImageValueWriter& writeImage)
{
    const TextDataCodec codec = textCodec();
    QByteArray head = "{\"version\":3,\"docW\":" + QByteArray::number(document.docW) +
                      ",\"docH\":" + QByteArray::number(document.docH) + ",\"layers\":[";
    if (!writeAll(out, head))
        return false;
    for (size_t i = 0; i < document.layers.size(); ++i) {
        if (i > 0 && !writeAll(out, ","))
            return false;
        if (!writeLayer(out, document.layers[i], writeImage, codec))
            return false;
    }
    return writeAll(out, "],\"activeIdx\":" + QByteArray::number(document.activeIdx) + "}");
}

Result<ProjectDocument> readProjectJson(const QByteArray& json, const ImageValueReader& readImage)
{
    auto parsed = parseProject(json);
    if (!parsed)
        return parsed.error();
    if (auto error = decodeAll(parsed->jobs, readImage))
        return *error;
    return std::move(parsed->doc);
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
    return readProjectJson(bytes, [](const QString& value) -> Result<Surface> {
        const auto url = parseDataUrl(value);
        if (!url)
            return Error{kBadProject};
        auto surface = decodeImage(url->bytes);
        if (surface && sniffImageFormat(url->bytes) == ImageFormat::Png)
            rememberEncodedImage(*surface, url->bytes);
        return surface;
    });
}

Result<ProjectDocument> readProjectFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxProjectFileBytes)
        return Error{kBadProject};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{kBadProject};
    return readProjectBytes(bytes);
}

} // namespace tc
