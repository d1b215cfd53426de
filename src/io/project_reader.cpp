// Reading project files and stored project records: a streaming JSON walk on the calling thread,
// layer images decoded on workers as they are met.

#include "io/project_file.h"

#include "core/parallel.h"
#include "io/data_url.h"
#include "io/format_codecs.h"
#include "io/image_codec.h"
#include "io/image_pipeline.h"
#include "io/json_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tc {
namespace {

constexpr qint64 kMaxProjectFileBytes = qint64(4) << 30;
constexpr const char* kNotALayerImage = "Layer data is not a PNG, JPEG or WebP image";
// A layer placed further out than this is nowhere anything of it can be drawn.
constexpr double kMaxLayerOffset = 4.0 * kMaxSurfaceSide;
// Quick-effect scale: the 5000 % one Scale Layer step can give, or more where a small layer
// needs it to span this many pixels, as a drag of the move tool's corner can make it.
constexpr double kMaxScalePercent = 5000;
constexpr double kMaxScaledSide = 4.0 * kMaxSurfaceSide;
// Text records may hold an image fill; larger is no record anyone made.
constexpr qint64 kMaxTextRecordBytes = qint64(256) << 20;
constexpr qint64 kMaxStylesRecordBytes = qint64(64) << 10;
constexpr qint64 kMaxNonDestructiveBytes = qint64(1) << 20; // adjParams, ndFilters
// Enough UTF-8 for kMaxLayerNameLength characters; the rest of a longer name is read and dropped.
constexpr qsizetype kMaxNameBytes = 4 * kMaxLayerNameLength;
constexpr qsizetype kMaxShortText = 64; // blend-mode names, colours
constexpr qsizetype kMaxImageReferenceBytes = 4096;

// The widest range any part of the editor writes into each quick-effect number: the Layer
// Effects panel's sliders, the hero-shot wizard's shadow (blur up to 60, offset down to 60) and
// Scale Layer. Fields nothing edits keep to 0..100.
struct FxNumber {
    const char* key;
    double LayerFx::*field;
    double min, max;
};
constexpr FxNumber kFxNumbers[] = {
    {"scale", &LayerFx::scale, 1, 100 * kMaxScaledSide}, // and by the layer's size once known
    {"rotate", &LayerFx::rotate, -180, 180},         // wrapped into the range, not cut
    {"brightness", &LayerFx::brightness, -100, 100},
    {"contrast", &LayerFx::contrast, -100, 100},
    {"saturation", &LayerFx::saturation, -100, 100},
    {"shadowBlur", &LayerFx::shadowBlur, 0, 60},
    {"shadowOpacity", &LayerFx::shadowOpacity, 0, 100},
    {"shadowX", &LayerFx::shadowX, -50, 50},
    {"shadowY", &LayerFx::shadowY, -50, 60},
    {"outlineSize", &LayerFx::outlineSize, 0, 20},
    {"colorTintStrength", &LayerFx::colorTintStrength, 0, 100},
    {"edgeSoftness", &LayerFx::edgeSoftness, 0, 100},
    {"defringe", &LayerFx::defringe, 0, 100},
    {"innerGlow", &LayerFx::innerGlow, 0, 100},
};
struct FxColour {
    const char* key;
    QString LayerFx::*field;
};
constexpr FxColour kFxColours[] = {
    {"shadowColor", &LayerFx::shadowColor},
    {"outlineColor", &LayerFx::outlineColor},
    {"colorTint", &LayerFx::colorTint},
    {"innerGlowColor", &LayerFx::innerGlowColor},
};

double limited(double v, double min, double max)
{
    return std::clamp(v, min, max); // infinities land on the ends
}

// An angle outside -180..180 is the same turn as one inside.
double wrappedDegrees(double v)
{
    if (!std::isfinite(v))
        return 0;
    return v >= -180 && v <= 180 ? v : std::remainder(v, 360.0);
}

bool isHexColour(const QByteArray& s)
{
    return s.size() == 7 && s[0] == '#' &&
           std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Decoded pixels a project may hold: half the machine's memory, so a hostile file is refused
// before it takes everything.
qint64 decodedPixelBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const qint64 half = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 2 : 0;
    return std::max(half, qint64(1) << 30);
}

// ---- the walk ----

struct LayerRecord {
    Layer layer;
    int data = -1; // image slot, or -1
    int mask = -1;
    int ndOriginal = -1;
    // As read, checked once the codec has them.
    bool isAdjustment = false;
    QString adjType;
    QJsonObject adjParams;
    QJsonArray ndFilters;
};

// How image values are taken: streamed data URLs (project files) or references resolved by the
// caller (stored records).
enum class ImageValues { DataUrls, References };

class ProjectReader {
public:
    ProjectReader(JsonReader& json, ImageValues kind, const ImageValueReader& readReference, qint64 totalBytes,
                  const ReadProgress& progress, const ReadCancelled& cancelled)
        : m_json(json), m_kind(kind), m_readReference(readReference), m_total(totalBytes), m_progress(progress),
          m_cancelled(cancelled), m_codec(textDataCodec()), m_stylesCodec(layerStylesCodec()),
          m_ndCodec(nonDestructiveCodec()), m_keepEncoded(encodedImageCacheBudget() > 0),
          m_budget(decodedPixelBudget())
    {
        m_json.setBlockObserver([this](qint64 position) { return goOn(position); });
    }

    Result<ProjectDocument> read()
    {
        const bool walked = walkRoot();
        const bool ok = walked && m_workers.waitAll([this] { return goOn(m_json.position()); });
        if (!ok) {
            // Nothing more will be read: decoders waiting for bytes, or still holding some, give
            // up, and are waited for before their results are looked at.
            for (const auto& channel : m_channels) {
                channel->close(false);
                channel->abandon();
            }
            m_workers.waitAll([] { return true; });
        }
        if (m_cancelled && m_cancelled())
            return Error{kLoadingCancelled};
        if (m_unacceptedType)
            return Error{kNotALayerImage};
        // A file that breaks off inside an image is a broken file, not a broken image.
        if (!walked && !m_stoppedForImage)
            return Error{kErrorLoadingProject};
        if (auto error = firstImageError())
            return *error;
        if (!ok || !m_sizeSeen)
            return Error{kErrorLoadingProject};
        return assemble();
    }

private:
    struct Slot {
        std::optional<Result<Surface>> image;
        // A failure leaves out what the image belongs to rather than failing the whole read.
        bool optional = false;
    };

    // Progress, and whether to go on: not when cancelled or when an image failed.
    bool goOn(qint64 position)
    {
        if (m_progress) {
            const double input = m_total > 0 ? std::min(1.0, double(position) / double(m_total)) : 1.0;
            const int started = int(m_slots.size());
            const double decoded = started > 0 ? double(m_finished.load()) / started : 0.0;
            m_reported = std::max(m_reported, input * (0.5 + 0.5 * decoded));
            m_progress(std::min(m_reported, 0.99));
        }
        if (m_imageFailed.load())
            m_stoppedForImage = true;
        return !(m_cancelled && m_cancelled()) && !m_stoppedForImage;
    }

    std::optional<Error> firstImageError() const
    {
        if (!m_imageFailed)
            return std::nullopt;
        for (const Slot& slot : m_slots) {
            if (slot.image && !*slot.image && !slot.optional)
                return slot.image->error();
        }
        return std::nullopt;
    }

    // A value that may be null (standing for the default): its kind, or nothing for null.
    std::optional<JsonReader::Kind> valueKind()
    {
        const auto kind = m_json.peek();
        if (kind == JsonReader::Kind::Null) {
            m_json.readNull();
            return std::nullopt;
        }
        return kind;
    }
    // A value of the expected kind; nothing for null, or for another kind, which fails the reading.
    template <class Read>
    auto scalar(JsonReader::Kind expected, Read read) -> decltype(read())
    {
        const auto kind = valueKind();
        if (kind && *kind != expected)
            m_json.fail();
        if (kind != expected)
            return std::nullopt;
        return read();
    }
    std::optional<double> number()
    {
        return scalar(JsonReader::Kind::Number, [this] { return m_json.readNumber(); });
    }
    std::optional<bool> boolean()
    {
        return scalar(JsonReader::Kind::Bool, [this] { return m_json.readBool(); });
    }
    std::optional<QByteArray> string(qsizetype maxBytes)
    {
        return scalar(JsonReader::Kind::String, [&] { return m_json.readString(maxBytes); });
    }

    bool walkRoot()
    {
        if (!m_json.enterObject())
            return false;
        QByteArray key;
        while (m_json.nextMember(key)) {
            if (key == "docW" || key == "docH") {
                // The size is required and must be a number: there is no default for it.
                if (m_json.peek() != JsonReader::Kind::Number)
                    return false;
                (key == "docW" ? m_docW : m_docH) = *m_json.readNumber();
            } else if (key == "version" && m_json.peek() == JsonReader::Kind::Number) {
                m_version = *m_json.readNumber();
            } else if (key == "activeIdx") {
                if (const auto v = number())
                    m_activeIdx = *v;
            } else if (key == "layers") {
                if (!walkLayers())
                    return false;
            } else {
                m_json.skipValue();
            }
            if (m_json.failed())
                return false;
        }
        m_sizeSeen = !std::isnan(m_docW) && !std::isnan(m_docH);
        return !m_json.failed() && m_json.atEnd();
    }

    bool walkLayers()
    {
        if (!m_json.enterArray())
            return false;
        while (m_json.nextElement()) {
            if (m_json.peek() != JsonReader::Kind::Object)
                return false;
            m_layers.emplace_back();
            if (!walkLayer(m_layers.back(), int(m_layers.size())))
                return false;
        }
        m_layersSeen = true;
        return !m_json.failed();
    }

    bool walkLayer(LayerRecord& record, int ordinal)
    {
        Layer& layer = record.layer;
        layer.name = "Layer " + QString::number(ordinal);
        m_json.enterObject();
        QByteArray key;
        while (m_json.nextMember(key)) {
            if (key == "name") {
                if (const auto v = string(kMaxNameBytes))
                    layer.name = cappedLayerName(QString::fromUtf8(*v));
            } else if (key == "visible") {
                if (const auto v = boolean())
                    layer.visible = *v;
            } else if (key == "opacity") {
                if (const auto v = number())
                    layer.opacity = limited(*v, 0, 1);
            } else if (key == "blendMode") {
                if (const auto v = string(kMaxShortText))
                    layer.blendMode = blendModeFromName(v->toStdString()).value_or(CompositeOp::SourceOver);
            } else if (key == "x" || key == "y") {
                if (const auto v = number())
                    (key == "x" ? layer.x : layer.y) = limited(*v, -kMaxLayerOffset, kMaxLayerOffset);
            } else if (key == "isGroup") {
                if (const auto v = boolean())
                    layer.isGroup = *v;
            } else if (key == "fx") {
                if (const auto kind = valueKind(); kind && (*kind != JsonReader::Kind::Object || !walkFx(layer.fx)))
                    m_json.fail();
            } else if (key == "textData") {
                if (const auto kind = valueKind())
                    readTextData(*kind, layer);
            } else if (key == "styles") {
                if (const auto kind = valueKind())
                    readStyles(*kind, layer);
            } else if (key == "clippedTo") {
                // Optional: anything but true or false reads as not clipped.
                if (m_json.peek() == JsonReader::Kind::Bool)
                    layer.clippedTo = m_json.readBool().value_or(false);
                else
                    m_json.skipValue();
            } else if (key == "isAdjustment" || key == "adjType" || key == "adjParams" || key == "ndFilters" ||
                       key == "ndOriginal") {
                readNonDestructive(key, record);
            } else if (key == "data" || key == "mask") {
                int& slot = key == "data" ? record.data : record.mask;
                if (const auto kind = valueKind()) {
                    if (*kind != JsonReader::Kind::String)
                        m_json.fail();
                    else if (key == "data" && layer.isGroup) // a header's stand-in pixel is not needed
                        m_json.skipValue();
                    else
                        slot = takeImage();
                }
            } else {
                m_json.skipValue();
            }
            if (m_json.failed())
                return false;
        }
        return !m_json.failed();
    }

    bool walkFx(LayerFx& fx)
    {
        m_json.enterObject();
        QByteArray key;
        while (m_json.nextMember(key)) {
            const auto numeric = std::find_if(std::begin(kFxNumbers), std::end(kFxNumbers), [&](const FxNumber& f) { return key == f.key; });
            const auto colour = std::find_if(std::begin(kFxColours), std::end(kFxColours), [&](const FxColour& f) { return key == f.key; });
            if (numeric != std::end(kFxNumbers)) {
                if (const auto v = number())
                    fx.*numeric->field = numeric->field == &LayerFx::rotate ? wrappedDegrees(*v) : limited(*v, numeric->min, numeric->max);
            } else if (colour != std::end(kFxColours)) {
                if (const auto v = string(kMaxShortText); v && isHexColour(*v))
                    fx.*colour->field = QString::fromLatin1(*v);
            } else {
                m_json.skipValue();
            }
            if (m_json.failed())
                return false;
        }
        return !m_json.failed();
    }

    void readTextData(JsonReader::Kind kind, Layer& layer)
    {
        if (kind != JsonReader::Kind::Object) {
            m_json.fail();
            return;
        }
        if (!m_codec.fromJson) {
            m_json.skipValue(); // no text library to read it: a plain layer
            return;
        }
        const auto value = m_json.readValue(kMaxTextRecordBytes);
        if (value)
            layer.textData = m_codec.fromJson(value->toObject());
    }

    // Optional keys: a value of another kind reads as absent.
    void readNonDestructive(const QByteArray& key, LayerRecord& record)
    {
        const auto kind = m_json.peek();
        const bool wanted = m_ndCodec.readAdjustment != nullptr;
        if (wanted && key == "isAdjustment" && kind == JsonReader::Kind::Bool) {
            record.isAdjustment = m_json.readBool().value_or(false);
        } else if (wanted && key == "adjType" && kind == JsonReader::Kind::String) {
            record.adjType = QString::fromUtf8(m_json.readString(kMaxShortText).value_or(QByteArray()));
        } else if (wanted && key == "adjParams" && kind == JsonReader::Kind::Object) {
            if (const auto value = m_json.readValue(kMaxNonDestructiveBytes))
                record.adjParams = value->toObject();
        } else if (wanted && key == "ndFilters" && kind == JsonReader::Kind::Array) {
            if (const auto value = m_json.readValue(kMaxNonDestructiveBytes))
                record.ndFilters = value->toArray();
        } else if (wanted && key == "ndOriginal" && kind == JsonReader::Kind::String) {
            record.ndOriginal = takeImage(ImageKinds::PngOnly);
        } else {
            m_json.skipValue();
        }
    }

    // The adjustment and the smart-filter stack as read, checked; a stack without its saved
    // pixels, or with saved pixels of another size than the layer's, is dropped.
    void settleNonDestructive(LayerRecord& record)
    {
        Layer& layer = record.layer;
        if (!m_ndCodec.readAdjustment || layer.isGroup)
            return;
        if (record.isAdjustment)
            m_ndCodec.readAdjustment(record.adjType, record.adjParams, layer);
        if (record.ndOriginal < 0 || layer.isAdjustment)
            return;
        Result<Surface> original = std::move(*m_slots[size_t(record.ndOriginal)].image);
        if (!original || original->size() != layer.canvas.size())
            return;
        layer._ndOriginal = std::move(*original);
        layer.ndFilters = m_ndCodec.readFilters(record.ndFilters);
    }

    void readStyles(JsonReader::Kind kind, Layer& layer)
    {
        if (kind != JsonReader::Kind::Object || !m_stylesCodec.fromJson) {
            m_json.skipValue(); // not a record, or no styles library to read it: no styles
            return;
        }
        if (const auto value = m_json.readValue(kMaxStylesRecordBytes))
            layer.styles = m_stylesCodec.fromJson(value->toObject());
    }

    // Starts decoding the image value at the reader on a worker; its slot, or -1.
    int takeImage(ImageKinds kinds = ImageKinds::Layer)
    {
        m_slots.emplace_back();
        Slot& slot = m_slots.back();
        slot.optional = kinds == ImageKinds::PngOnly;
        const int index = int(m_slots.size()) - 1;
        auto keepWaiting = [this] { return goOn(m_json.position()); };
        auto refuse = [this] {
            m_json.fail();
            return -1;
        };
        if (m_kind == ImageValues::References) {
            bool cut = false;
            const auto value = m_json.readString(kMaxImageReferenceBytes, &cut);
            if (!value || cut)
                return refuse();
            const bool started = m_workers.start([this, &slot, kinds, ref = QString::fromUtf8(*value)] {
                finish(slot, m_readReference(ref, kinds));
            }, keepWaiting);
            return started ? index : refuse();
        }
        auto channel = std::make_shared<ByteChannel>(m_pool, m_keepEncoded);
        m_channels.push_back(channel);
        if (!m_workers.start([this, &slot, channel, kinds] { finish(slot, decodeChannel(*channel, kinds)); }, keepWaiting))
            return refuse();
        DataUrlDecoder url(
            [&](QByteArrayView bytes) {
                channel->write(bytes);
                return true;
            },
            [](const QString& type) { return isLayerImageType(type); });
        const bool ok = m_json.readString([&](QByteArrayView piece) { return url.append(piece); }) && url.finish();
        channel->close(ok);
        if (!ok) {
            m_unacceptedType = !url.mimeType().isEmpty() && !isLayerImageType(url.mimeType());
            return refuse();
        }
        return index;
    }

    Result<Surface> decodeChannel(ByteChannel& channel, ImageKinds kinds)
    {
        auto format = sniffImageFormat(channel.peek(16));
        if (kinds == ImageKinds::PngOnly && format != ImageFormat::Png)
            format.reset();
        Result<Surface> image = Error{kNotALayerImage};
        if (format == ImageFormat::Png) {
            image = codec::decodePng([&](char* out, qsizetype count) { return channel.read(out, count); });
            if (image && m_keepEncoded) {
                if (const auto png = channel.whole())
                    rememberEncodedImage(*image, *png);
            }
        } else if (format == ImageFormat::Jpeg || format == ImageFormat::WebP) {
            if (const auto bytes = channel.whole())
                image = decodeImage(*bytes, *format);
        }
        channel.abandon();
        return image;
    }

    void finish(Slot& slot, Result<Surface> image)
    {
        if (image && image->isNull())
            image = Error{"Empty layer image"};
        if (image && m_decodedBytes.fetch_add(qint64(image->byteCount())) + qint64(image->byteCount()) > m_budget)
            image = Error{"Project too large for memory"};
        const bool failed = !image;
        slot.image = std::move(image);
        if (failed && !slot.optional)
            m_imageFailed = true;
        ++m_finished;
    }

    Result<Surface> imageIn(int slot)
    {
        if (slot < 0)
            return Error{kErrorLoadingProject};
        return std::move(*m_slots[size_t(slot)].image);
    }

    Result<ProjectDocument> assemble()
    {
        const double w = std::trunc(m_docW), h = std::trunc(m_docH);
        if (!(w >= 1 && h >= 1 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide) || !m_layersSeen || m_layers.empty())
            return Error{kErrorLoadingProject};
        ProjectDocument doc;
        doc.docW = int(w);
        doc.docH = int(h);
        doc.layers.reserve(m_layers.size());
        for (LayerRecord& record : m_layers) {
            Layer& layer = record.layer;
            if (!layer.isGroup) {
                auto pixels = imageIn(record.data);
                if (!pixels)
                    return pixels.error();
                layer.canvas = std::move(*pixels);
                // As large as a scale may make the layer, and never less than Scale Layer gives.
                const double side = std::max(layer.width(), layer.height());
                layer.fx.scale = std::min(layer.fx.scale, std::max(kMaxScalePercent, 100 * kMaxScaledSide / side));
            }
            if (record.mask >= 0) {
                auto mask = imageIn(record.mask);
                if (!mask)
                    return mask.error();
                layer.mask = std::move(*mask);
            }
            settleNonDestructive(record);
            doc.layers.push_back(std::move(layer));
        }
        doc.activeIdx = int(limited(std::trunc(m_activeIdx), 0, double(doc.layers.size() - 1)));
        if (m_version > kProjectVersion)
            doc.warning = "This project was saved by a newer version of Tinctora; some of it may be lost";
        if (m_progress)
            m_progress(1.0);
        return doc;
    }

    JsonReader& m_json;
    const ImageValues m_kind;
    const ImageValueReader& m_readReference;
    const qint64 m_total;
    const ReadProgress& m_progress;
    const ReadCancelled& m_cancelled;
    const TextDataCodec m_codec;
    const LayerStylesCodec m_stylesCodec;
    const NonDestructiveCodec m_ndCodec;
    const bool m_keepEncoded;
    const qint64 m_budget;

    double m_docW = std::nan(""), m_docH = std::nan("");
    double m_version = kProjectVersion;
    double m_activeIdx = 0;
    bool m_sizeSeen = false;
    bool m_layersSeen = false;
    bool m_unacceptedType = false;
    bool m_stoppedForImage = false;
    std::vector<LayerRecord> m_layers;
    double m_reported = 0;

    // Written by the workers: each its own slot, and the counters.
    std::deque<Slot> m_slots;
    std::atomic<int> m_finished{0};
    std::atomic<bool> m_imageFailed{false};
    std::atomic<qint64> m_decodedBytes{0};
    BlockPool m_pool;
    std::vector<std::shared_ptr<ByteChannel>> m_channels;
    // Last, so that it is gone, with every job it ran, before anything those jobs touch.
    DecodeWorkers m_workers{std::max(1, parallelism())};
};

} // namespace

bool isLayerImageType(const QString& mimeType)
{
    const auto format = imageFormatFromMimeType(mimeType);
    return format == ImageFormat::Png || format == ImageFormat::Jpeg || format == ImageFormat::WebP;
}

Result<Surface> decodeLayerImage(const QByteArray& bytes, ImageKinds kinds)
{
    const auto format = sniffImageFormat(bytes);
    if (kinds == ImageKinds::PngOnly ? format != ImageFormat::Png
                                     : format != ImageFormat::Png && format != ImageFormat::Jpeg && format != ImageFormat::WebP)
        return Error{kNotALayerImage};
    return decodeImage(bytes, *format);
}

Result<ProjectDocument> readProjectJson(const QByteArray& json, const ImageValueReader& readImage,
                                        const ReadProgress& progress, const ReadCancelled& cancelled)
{
    JsonReader reader(json);
    return ProjectReader(reader, ImageValues::References, readImage, json.size(), progress, cancelled).read();
}

Result<ProjectDocument> readProjectBytes(const QByteArray& bytes, const ReadProgress& progress, const ReadCancelled& cancelled)
{
    JsonReader reader(bytes);
    return ProjectReader(reader, ImageValues::DataUrls, {}, bytes.size(), progress, cancelled).read();
}

Result<ProjectDocument> readProjectFile(const QString& path, const ReadProgress& progress, const ReadCancelled& cancelled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() > kMaxProjectFileBytes)
        return Error{kErrorLoadingProject};
    JsonReader reader(file);
    auto result = ProjectReader(reader, ImageValues::DataUrls, {}, file.size(), progress, cancelled).read();
    if (file.error() != QFileDevice::NoError)
        return Error{kErrorLoadingProject};
    return result;
}

} // namespace tc
