#pragma once

#include "core/document.h"
#include "core/layer.h"
#include "core/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace tc {

struct EditorState;

// The project file ".tcm": compact UTF-8 JSON
//   {"version":3,"docW":W,"docH":H,"layers":[layer...],"activeIdx":N}
// with each layer {"name","visible","opacity","blendMode","x","y","isGroup","fx","data","mask",
// "textData"}, "data" and "mask" being PNG data URLs (mask and textData may be null). Every
// field is always written, so that every version of the program reads what this one writes;
// the optional "styles" and "clippedTo" only when the layer has them, and likewise
// "isAdjustment", "adjType" and "adjParams" for an adjustment layer, "ndFilters" and
// "ndOriginal" (a PNG data URL of the pixels the stack renders from) for a smart-filter stack.
// The project store keeps the same JSON with image references instead of data URLs.

// The version this program writes; a file of a later one opens with a warning.
inline constexpr int kProjectVersion = 3;
inline constexpr const char* kErrorLoadingProject = "Error loading project";
inline constexpr const char* kLoadingCancelled = "Loading cancelled";

// A document as a project file or a stored record holds it, complete and valid.
struct ProjectDocument {
    int docW = 0, docH = 0;
    std::vector<Layer> layers; // index 0 on top
    int activeIdx = 0;
    // Something the user should be told about a document that did open (a file written by a
    // newer version); empty otherwise.
    QString warning;
};

// The live document, sharing pixels with it (O(layers)).
ProjectDocument projectDocumentOf(const EditorState& state);
DocumentReplacement toReplacement(ProjectDocument document, const QString& historyLabel);

// How text records travel in the JSON; set by the text library. Both must be reentrant (the
// auto-save writes on a worker thread). Until set, layers are written with "textData": null and
// a file's textData is ignored. A record `fromJson` refuses (nullptr) leaves a plain layer.
struct TextDataCodec {
    QJsonValue (*toJson)(const TextData& text) = nullptr;
    std::shared_ptr<const TextData> (*fromJson)(const QJsonObject& json) = nullptr;
};
void setTextDataCodec(const TextDataCodec& codec);
TextDataCodec textDataCodec();

// How layer styles travel, set by the styles library (reentrant, as above). A layer's "styles"
// key is written only when it has styles and "clippedTo" only when true; until set, styles are
// neither written nor read.
struct LayerStylesCodec {
    QJsonValue (*toJson)(const LayerStyles& styles) = nullptr;
    std::shared_ptr<const LayerStyles> (*fromJson)(const QJsonObject& json) = nullptr;
};
void setLayerStylesCodec(const LayerStylesCodec& codec);
LayerStylesCodec layerStylesCodec();

// How adjustment layers and smart-filter stacks are checked as they are read, set by the imaging
// library (reentrant, as above). Until set, their keys are neither written nor read. A stack
// whose saved pixels are missing or not of the layer's size is dropped; the layer's pixels load
// as stored either way, with no re-render.
struct NonDestructiveCodec {
    // Makes `layer` the adjustment of `type` with `params` clamped to its ranges (defaults for
    // missing or non-finite values); false for an unknown type, which leaves an ordinary layer.
    bool (*readAdjustment)(const QString& type, const QJsonObject& params, Layer& layer) = nullptr;
    // The records of a stack that are well formed, of known types, with parameters as above.
    std::vector<NDFilter> (*readFilters)(const QJsonArray& records) = nullptr;
};
void setNonDestructiveCodec(const NonDestructiveCodec& codec);
NonDestructiveCodec nonDestructiveCodec();

// ---- encoded layer images ----

// Which images an image value may hold: a layer's pixels and mask come as PNG, JPEG or WebP, a
// smart-filter stack's saved pixels only as PNG.
enum class ImageKinds { Layer, PngOnly };

// A surface's PNG and the hash (lower-case hexadecimal SHA-256) of those bytes.
struct EncodedImage {
    QByteArray png;
    QByteArray hash;
};
// PNG of a surface, remembered against its content key so that pixels that did not change are
// not encoded again (a bounded, least-recently-used cache shared by every thread).
Result<EncodedImage> encodePngCached(const Surface& surface);
// Tells the cache that `png` encodes `surface` (just decoded from it), so that saving the
// unchanged pixels reuses those bytes.
void rememberEncodedImage(const Surface& surface, const QByteArray& png, const QByteArray& hash = {});
QByteArray imageHash(const QByteArray& png);
struct EncodedImageCacheStats {
    long long encodes = 0, hits = 0;
};
EncodedImageCacheStats encodedImageCacheStats();
// How many bytes of PNG the cache keeps (256 MB unless changed). A program that never saves a
// project, such as a command-line export, sets 0 and keeps none.
void setEncodedImageCacheBudget(size_t bytes);
size_t encodedImageCacheBudget();

// Layer images come only as PNG, JPEG or WebP: these decode, anything else is refused whatever
// it claims to be (an SVG is not rendered, HTML is not read as an image).
bool isLayerImageType(const QString& mimeType);
Result<Surface> decodeLayerImage(const QByteArray& bytes, ImageKinds kinds = ImageKinds::Layer);

// ---- writing and reading the JSON ----

// Writes one image as a JSON string value (with its quotes) to `out`.
using ImageValueWriter = std::function<bool(QIODevice& out, const Surface& image)>;
// Resolves one image value of a layer ("data", "mask" or "ndOriginal"), remembering what it
// decoded. Called on worker threads, several at once.
using ImageValueReader = std::function<Result<Surface>(const QString& value, ImageKinds kinds)>;

// Reading runs on whatever thread calls it (a worker, to keep the window responsive) and touches
// no editor state. `progress` is told the fraction done (0..1, never decreasing) and
// `cancelled` is asked whether to stop, both on the calling thread, often enough for a progress
// bar; a cancelled read fails with kLoadingCancelled.
using ReadProgress = std::function<void(double fraction)>;
using ReadCancelled = std::function<bool()>;
// readProjectBytes and readProjectFile (below) with progress and cancellation.
Result<ProjectDocument> readProjectBytes(const QByteArray& bytes, const ReadProgress& progress, const ReadCancelled& cancelled = {});
Result<ProjectDocument> readProjectFile(const QString& path, const ReadProgress& progress, const ReadCancelled& cancelled = {});

// Streams the JSON to `out`. A group header without pixels is written as a 1 x 1 transparent
// image, as readers expect an image in every layer.
bool writeProjectJson(QIODevice& out, const ProjectDocument& document, const ImageValueWriter& writeImage);
// Validates everything before anything of the document is kept: the JSON, every field's type,
// the sizes (document within 1..kMaxSurfaceSide per side, decoded pixels within the memory
// budget), a non-empty layer list and every layer image. Missing optional fields take their
// defaults; numbers beyond what the editor itself writes are brought within it (an opacity to
// 0..1, a shadow blur to at most 60, ...), names are cut to kMaxLayerNameLength, colours that are
// not "#rrggbb" take their default. Images are decoded on workers as they are met.
Result<ProjectDocument> readProjectJson(const QByteArray& json, const ImageValueReader& readImage,
                                        const ReadProgress& progress = {}, const ReadCancelled& cancelled = {});

// The project file itself: images as PNG data URLs.
bool writeProjectFile(QIODevice& out, const ProjectDocument& document);
// Written through a temporary file beside `path` that replaces it only when complete.
Result<void> writeProjectFile(const QString& path, const ProjectDocument& document);
// The file is read as a stream: each layer's data URL is decoded while it is read and its image
// on a worker as soon as the first bytes arrive, so neither the file nor its images' encoded
// bytes are ever whole in memory. Layer data is taken only from PNG, JPEG and WebP data URLs.
Result<ProjectDocument> readProjectBytes(const QByteArray& bytes);
Result<ProjectDocument> readProjectFile(const QString& path);

} // namespace tc
