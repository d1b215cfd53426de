// Adjustment layers and smart-filter stacks in project files and the project store.
#include "imaging/adjustment_layers.h"
#include "imaging/smart_filters.h"
#include "io/data_url.h"
#include "io/image_codec.h"
#include "io/project_file.h"
#include "io/project_store.h"
#include "support/pixel_compare.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

using test::surfacesMatch;

// Fills an opaque surface whose colour at each pixel is (x * 37 + y * 11) times seed, cut to 24
// bits. Different seeds give different images of the same size, which lets a test tell the canvas
// apart from the saved original.
Surface pattern(int w, int h, uint32_t seed)
{
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = 0xff000000u | ((uint32_t(x * 37 + y * 11) * seed) & 0xffffffu);
    return s;
}

// Builds a 12 by 8 document with a hue/saturation adjustment layer first and a photo second. The
// photo's canvas and its smart-filter original use different seeds, and it carries a two-entry
// filter stack.
ProjectDocument sample()
{
    ProjectDocument doc;
    doc.docW = 12;
    doc.docH = 8;
    Layer adj(QString::fromUtf8("\u2b25 Hue/Saturation"), 12, 8);
    adj.isAdjustment = true;
    adj.adjType = "huesat";
    adj.adjParams = {{"hue", 30}, {"lightness", -10}, {"saturation", 25}};
    Layer photo("Photo", 12, 8);
    photo.canvas = pattern(12, 8, 3);
    photo._ndOriginal = pattern(12, 8, 5);
    photo.ndFilters = {NDFilter{3, "blur", "Gaussian Blur", {{"radius", 7}}, false},
                       NDFilter{4, "vignette", "Vignette", {{"amount", 40}, {"size", 60}}, true}};
    doc.layers = {adj, photo};
    return doc;
}

// Writes the document into an in-memory buffer and returns the bytes, failing the current test if
// writing reports failure.
QByteArray fileBytes(const ProjectDocument& doc)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeProjectFile(out, doc));
    return bytes;
}

// The file's JSON with `edit` applied to its second layer (the photo) or first (the adjustment).
QByteArray edited(const ProjectDocument& doc, int layer, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject root = QJsonDocument::fromJson(fileBytes(doc)).object();
    QJsonArray layers = root["layers"].toArray();
    QJsonObject l = layers[layer].toObject();
    edit(l);
    // QJsonObject and QJsonArray values come out as copies. So the edited layer has to be put back
    // into the array, and the array back into the root, before serialising.
    layers[layer] = l;
    root["layers"] = layers;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

class ProjectKeys : public ::testing::Test {
protected:
    // Registers the adjustment layer types before each test; the cases below treat huesat as known
    // and levels as unknown.
    void SetUp() override { registerAdjustmentLayers(); }
};

TEST_F(ProjectKeys, FileAndStoreBringBackAdjustmentsAndStacksAsSaved)
{
    const ProjectDocument doc = sample();
    // Shared by the file and store paths. The adjustment keys and filter stack must come back
    // equal and the saved original must match exactly. The canvas must be the saved one, not one
    // recomputed from the original through the filters.
    const auto check = [&](const Result<ProjectDocument>& read, const char* how) {
        ASSERT_TRUE(read) << how;
        const Layer& adj = read->layers[0];
        EXPECT_TRUE(adj.isAdjustment) << how;
        EXPECT_EQ(adj.adjType, "huesat") << how;
        EXPECT_EQ(adj.adjParams, doc.layers[0].adjParams) << how;
        const Layer& photo = read->layers[1];
        EXPECT_FALSE(photo.isAdjustment) << how;
        EXPECT_EQ(photo.ndFilters, doc.layers[1].ndFilters) << how;
        ASSERT_TRUE(photo._ndOriginal) << how;
        EXPECT_TRUE(surfacesMatch(*photo._ndOriginal, *doc.layers[1]._ndOriginal, 0, "nd-original")) << how;
        EXPECT_TRUE(surfacesMatch(photo.canvas, doc.layers[1].canvas, 0, "nd-data")) << how << ": no re-render";
    };
    check(readProjectBytes(fileBytes(doc)), "file");
    const auto stored = storedProjectOf(doc);
    ASSERT_TRUE(stored);
    check(projectFromStored(*stored), "store");

    // A plain layer writes none of the keys.
    ProjectDocument plain = doc;
    // With the adjustment layer removed and the photo's original and stack cleared, the photo
    // becomes index 0. Its JSON object must then hold none of the five keys.
    plain.layers.erase(plain.layers.begin());
    plain.layers[0]._ndOriginal.reset();
    plain.layers[0].ndFilters.clear();
    const QJsonObject layer = QJsonDocument::fromJson(fileBytes(plain)).object()["layers"].toArray()[0].toObject();
    for (const char* key : {"isAdjustment", "adjType", "adjParams", "ndFilters", "ndOriginal"})
        EXPECT_FALSE(layer.contains(key)) << key;
}

TEST_F(ProjectKeys, KeysAreCheckedAsTheDialogsCheckThem)
{
    const ProjectDocument doc = sample();
    struct Case {
        const char* what;
        int layer;
        std::function<void(QJsonObject&)> edit;
        std::function<void(const Layer&)> expect;
    };
    // Two replacement originals: a JPEG of the right 12 by 8 size, and a PNG only 6 pixels wide.
    const QString jpeg = toDataUrl("image/jpeg", *encodeImage(pattern(12, 8, 5), ImageFormat::Jpeg, 0.9));
    const QString small = toDataUrl("image/png", *encodeImage(pattern(6, 8, 5), ImageFormat::Png));
    // Each case edits one layer of the saved JSON and checks that layer after reading. Unknown or
    // wrongly typed adjustment keys turn the layer into a plain one. Hue 999 is clamped to 180, a
    // string saturation and a missing lightness fall back to 0, and an extra key is dropped. Any
    // unusable original drops the whole stack.
    const std::vector<Case> cases = {
        {"unknown adjustment type", 0, [](QJsonObject& l) { l["adjType"] = "levels"; },
         [](const Layer& l) { EXPECT_FALSE(l.isAdjustment); }},
        {"parameters out of range or missing", 0,
         [](QJsonObject& l) { l["adjParams"] = QJsonObject{{"hue", 999}, {"saturation", "x"}, {"extra", 5}}; },
         [](const Layer& l) { EXPECT_EQ(l.adjParams, (Params{{"hue", 180}, {"lightness", 0}, {"saturation", 0}})); }},
        {"adjustment keys of the wrong kind", 0, [](QJsonObject& l) { l["isAdjustment"] = "yes"; },
         [](const Layer& l) { EXPECT_FALSE(l.isAdjustment); }},
        {"saved pixels of another size", 1, [&](QJsonObject& l) { l["ndOriginal"] = small; },
         [](const Layer& l) { EXPECT_FALSE(l.hasSmartFilters()); EXPECT_TRUE(l.ndFilters.empty()); }},
        {"saved pixels that are not PNG", 1, [&](QJsonObject& l) { l["ndOriginal"] = jpeg; },
         [](const Layer& l) { EXPECT_FALSE(l.hasSmartFilters()); }},
        {"a stack without saved pixels", 1, [](QJsonObject& l) { l.remove("ndOriginal"); },
         [](const Layer& l) { EXPECT_FALSE(l.hasSmartFilters()); EXPECT_TRUE(l.ndFilters.empty()); }},
        {"records of unknown types or without ids, parameters clamped", 1,
         [](QJsonObject& l) {
             l["ndFilters"] = QJsonArray{QJsonObject{{"id", 1}, {"type", "emboss"}},
                                         QJsonObject{{"type", "blur"}},
                                         QJsonObject{{"id", 2}, {"type", "noise"}, {"name", "<b>x</b>"},
                                                     {"params", QJsonObject{{"amount", 0}}}}};
         },
         [](const Layer& l) {
             // Only the noise record survives: emboss is an unknown type and the blur record has
             // no id. The stored name gives way to the type's own, amount 0 is raised to 1, and a
             // missing enabled flag reads as true.
             ASSERT_EQ(l.ndFilters.size(), 1u);
             EXPECT_EQ(l.ndFilters[0].name, "Add Noise");
             EXPECT_EQ(l.ndFilters[0].params, (Params{{"amount", 1}}));
             EXPECT_TRUE(l.ndFilters[0].enabled);
         }},
    };
    for (const Case& c : cases) {
        const auto read = readProjectBytes(edited(doc, c.layer, c.edit));
        ASSERT_TRUE(read) << c.what;
        c.expect(read->layers[size_t(c.layer)]);
        // Whatever is rejected, reading still succeeds and the photo keeps its saved canvas
        // exactly.
        EXPECT_TRUE(surfacesMatch(read->layers[1].canvas, doc.layers[1].canvas, 0, "nd-kept")) << c.what;
    }
}

} // namespace
} // namespace tc
