#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "io/format_codecs.h"
#include "io/psd_commands.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

// psd-tools' reading of a file: every layer bottom first, and the merged image, pixels as
// straight RGBA bytes in base64.
const char* kReadWithPsdTools = R"(
import base64, json, sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
def rgba(image):
    return base64.b64encode(image.convert('RGBA').tobytes()).decode() if image else ''
layers = [{'name': l.name, 'key': l.blend_mode.value.decode('latin-1'), 'opacity': l.opacity,
           'visible': l.visible, 'bbox': list(l.bbox), 'clipping': l.clipping_layer, 'pixels': rgba(l.topil())}
          for l in psd]
print(json.dumps({'size': list(psd.size), 'merged': rgba(psd.topil()), 'layers': layers}))
)";

QJsonObject readWithPsdTools(const QString& path)
{
    QProcess python;
    python.start("/usr/bin/python3", {"-c", kReadWithPsdTools, path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "psd-tools could not read the file: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Straight RGBA of `s` inside `box`; colour is left out where alpha is 0.
QByteArray straightRgba(const Surface& s, QRect box)
{
    QByteArray out;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            uint8_t p[4];
            unpremultiply(s.pixel(x, y), p);
            if (p[3] == 0)
                p[0] = p[1] = p[2] = 0;
            out.append(reinterpret_cast<const char*>(p), 4);
        }
    return out;
}

QByteArray withoutHiddenColour(QByteArray rgba)
{
    for (qsizetype i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i + 3] == 0)
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    return rgba;
}

// The layer drawn alone on a document-size surface, visible, opaque and Normal.
Surface aloneOnDocument(const EditorState& state, Layer layer)
{
    EditorState solo;
    solo.docW = state.docW;
    solo.docH = state.docH;
    layer.visible = true;
    layer.opacity = 1;
    layer.blendMode = CompositeOp::SourceOver;
    solo.layers = {std::move(layer)};
    Surface out(state.docW, state.docH);
    Canvas2D c(out);
    _drawLayers(solo, c, false);
    return out;
}

class PsdExport : public test::EditorFixture {
protected:
    QString exportTo(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const auto written = writePsdExport(state, file);
        EXPECT_TRUE(written) << written.error().message;
        return path;
    }
    QTemporaryDir dir;
};

// Every record as psd-tools reads it back: name (Unicode), blend key, opacity byte, visibility,
// bounds (the effects' reach included), clipping, and the pixels we draw for the layer.
TEST_F(PsdExport, LayersReadBackByPsdToolsAreOurs)
{
    Layer background = solidLayer("", 80, 60, 0xffe0e0e0);
    Layer hidden = solidLayer("hidden", 20, 10, 0xff2040c0, 5, 5);
    hidden.visible = false;
    // Half-transparent red: the opacity and the mode stay in the record, not in the pixels.
    Layer multiply = solidLayer(QString::fromUtf8("Ünïcode 名前 — ×"), 30, 20, 0x80800000, 30, 2);
    multiply.blendMode = CompositeOp::Multiply;
    multiply.opacity = 0.5;
    Layer shadowed = solidLayer("shadow", 10, 10, 0xff00ff00, 20, 40);
    shadowed.fx.shadowOpacity = 100;
    shadowed.fx.shadowBlur = 2;
    shadowed.fx.shadowX = 30;
    shadowed.fx.shadowY = 5;
    // Clipped to a plain layer: flagged. Clipped to a masked one: the clip is in the pixels, made
    // from the base's own pixels as the canvas does.
    Layer plainBase = solidLayer("plain base", 20, 20, 0xffff0000, 10, 5);
    Layer clipFlagged = solidLayer("clip flagged", 40, 20, 0xffffff00, 0, 0);
    clipFlagged.clippedTo = true;
    Layer maskedBase = solidLayer("masked base", 20, 20, 0xff0000ff, 50, 30);
    maskedBase.mask = Surface(20, 20);
    maskedBase.mask->fill(0xffffffff);
    Layer clipBaked = solidLayer("clip baked", 30, 30, 0xff00ffff, 40, 20);
    clipBaked.clippedTo = true;
    Layer group = solidLayer("Group", 1, 1, 0);
    group.isGroup = true;
    makeDocument(80, 60, {group, clipBaked, maskedBase, clipFlagged, plainBase, shadowed, multiply, hidden, background});

    const QJsonObject psd = readWithPsdTools(exportTo("layers.psd"));
    const QJsonArray layers = psd["layers"].toArray();
    ASSERT_EQ(layers.size(), 8);
    struct Expected {
        const char* name;
        const char* key;
        int opacity;
        bool visible, clipping;
        QRect bounds;
    };
    const QRect shadowBox = _opaqueBounds(aloneOnDocument(state, shadowed));
    const Expected expected[] = {
        {"Layer", "norm", 255, true, false, QRect(0, 0, 80, 60)},
        {"hidden", "norm", 255, false, false, QRect(5, 5, 20, 10)},
        {"Ünïcode 名前 — ×", "mul ", 128, true, false, QRect(30, 2, 30, 20)},
        {"shadow", "norm", 255, true, false, shadowBox},
        {"plain base", "norm", 255, true, false, QRect(10, 5, 20, 20)},
        {"clip flagged", "norm", 255, true, true, QRect(0, 0, 40, 20)},
        {"masked base", "norm", 255, true, false, QRect(50, 30, 20, 20)},
        {"clip baked", "norm", 255, true, false, QRect(50, 30, 20, 20)},
    };
    // The shadow lies 30 px right of the layer: the record reaches it.
    EXPECT_GE(shadowBox.right(), 20 + 10 + 30 - 1);
    for (int i = 0; i < 8; ++i) {
        const QJsonObject l = layers[i].toObject();
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(l["name"].toString(), QString::fromUtf8(e.name));
        EXPECT_EQ(l["key"].toString(), e.key);
        EXPECT_EQ(l["opacity"].toInt(), e.opacity);
        EXPECT_EQ(l["visible"].toBool(), e.visible);
        EXPECT_EQ(l["clipping"].toBool(), e.clipping);
        const QJsonArray b = l["bbox"].toArray();
        EXPECT_EQ(QRect(QPoint(b[0].toInt(), b[1].toInt()), QPoint(b[2].toInt() - 1, b[3].toInt() - 1)), e.bounds);
    }

    // Pixels: each layer as drawn alone; a clipped layer as its raw pixels, cut by its base's
    // pixels when baked.
    const int n = int(state.layers.size());
    for (int i = 0; i < 8; ++i) {
        const Layer& layer = state.layers[size_t(n - 1 - i)];
        SCOPED_TRACE(layer.name.toStdString());
        Surface ours;
        if (layer.clippedTo) {
            ours = Surface(80, 60);
            Canvas2D c(ours);
            c.drawImage(layer.canvas, layer.x, layer.y);
        } else {
            ours = aloneOnDocument(state, layer);
        }
        if (layer.name == "clip baked")
            ours = aloneOnDocument(state, solidLayer("", 20, 20, 0xff00ffff, 50, 30));
        const QByteArray theirs = withoutHiddenColour(QByteArray::fromBase64(layers[i].toObject()["pixels"].toString().toLatin1()));
        EXPECT_EQ(theirs, straightRgba(ours, expected[i].bounds));
    }

    // The merged image: the document over white, with its transparency.
    const Surface picture = fullRender();
    Surface onWhite(80, 60);
    onWhite.fill(0xffffffff);
    Canvas2D(onWhite).drawImage(picture, 0, 0);
    const QByteArray merged = QByteArray::fromBase64(psd["merged"].toString().toLatin1());
    const QByteArray white = straightRgba(onWhite, picture.rect());
    ASSERT_EQ(merged.size(), white.size());
    for (qsizetype i = 0; i < merged.size(); i += 4)
        ASSERT_EQ(merged.mid(i, 3), white.mid(i, 3)) << "pixel " << i / 4;
}

// The Part's three layers, one hidden and one multiply at 50 %: the pixels are neither darkened
// nor faded, and the group header is not a layer. The export reads back through our own reader.
TEST_F(PsdExport, ExportsThroughTheMenuCommandAndReadsBack)
{
    Layer top = solidLayer("top", 40, 30, 0xff336699);
    top.blendMode = CompositeOp::Multiply;
    top.opacity = 0.5;
    Layer hidden = solidLayer("hidden", 40, 30, 0xffff0000);
    hidden.visible = false;
    Layer group = solidLayer("Group", 1, 1, 0);
    group.isGroup = true;
    makeDocument(40, 30, {top, group, hidden, solidLayer("Background", 40, 30, 0xffffffff)});
    const QString path = dir.filePath("three.psd");
    exportAsPSD(state, path);
    EXPECT_EQ(hooks.toasts, (QStringList{"Preparing PSD\u2026", "PSD exported \u2014 3 layers"}));
    const QJsonArray layers = readWithPsdTools(path)["layers"].toArray();
    ASSERT_EQ(layers.size(), 3);
    const QByteArray topPixels = QByteArray::fromBase64(layers[2].toObject()["pixels"].toString().toLatin1());
    EXPECT_EQ(topPixels.left(4), QByteArray("\x33\x66\x99\xff", 4));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto merged = codec::decodePsd(codec::psdInputOf(file));
    ASSERT_TRUE(merged) << merged.error().message;
    EXPECT_TRUE(test::surfacesMatch(*merged, fullRender(), 0, "psd-merged"));
}

// A layer that cannot be drawn stops the whole file: the writer gives the reason and the
// command writes nothing.
TEST(PsdWriter, ALayerThatFailsStopsTheWrite)
{
    codec::PsdSource source;
    source.size = QSize(4, 4);
    source.layers.resize(2);
    int rendered = 0;
    source.layerPixels = [&](int i) -> Result<codec::PsdLayerPixels> {
        ++rendered;
        if (i == 1)
            return Error{"layer \"b\" could not be rendered"};
        Surface s(4, 4);
        s.fill(0xff000000);
        return codec::PsdLayerPixels{s, QPoint()};
    };
    source.mergedBand = [](QRect band) -> Result<Surface> { return Surface(band.width(), band.height()); };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const auto written = codec::writePsd(source, buffer);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "layer \"b\" could not be rendered");
    EXPECT_EQ(rendered, 2);

    source.size = QSize(30001, 4);
    EXPECT_FALSE(codec::writePsd(source, buffer));
}

// Reading seeks to the pieces it needs and says how far it is; a file that ends early (or
// shrinks while read) is refused as truncated.
TEST_F(PsdExport, ReadsInPiecesWithProgressAndRefusesAShrunkFile)
{
    Layer noisy("noise", 300, 200);
    uint32_t seed = 7;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            seed = seed * 1664525 + 1013904223;
            noisy.canvas.row(y)[x] = seed | 0xff000000;
        }
    Layer hiddenCopy = noisy;
    hiddenCopy.visible = false;
    makeDocument(300, 200, {hiddenCopy, noisy});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writePsdExport(state, buffer));

    int64_t readBytes = 0;
    std::vector<double> progress;
    codec::PsdInput input = codec::psdInputOf(QByteArrayView(bytes));
    const auto whole = input.read;
    input.read = [&](int64_t pos, int64_t count, char* out) {
        readBytes += count;
        return whole(pos, count, out);
    };
    const auto header = codec::readPsdHeader(input);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 300);
    EXPECT_EQ(header->channels, 4);
    const auto decoded = codec::decodePsd(input, [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_TRUE(test::surfacesMatch(*decoded, noisy.canvas, 0, "psd-pieces"));
    // The layers' own data, two thirds of the file, is skipped, not read.
    EXPECT_LT(readBytes, bytes.size() / 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // The file loses its last bytes between the header and the pixels.
    input.read = [&](int64_t pos, int64_t count, char* out) { return pos + count <= bytes.size() - 10 && whole(pos, count, out); };
    const auto shrunk = codec::decodePsd(input);
    ASSERT_FALSE(shrunk);
    EXPECT_EQ(shrunk.error().message, "PSD import failed: file is truncated");
}

// Opening a .psd goes through the messages of the import, the document replaced only at the end.
TEST_F(PsdExport, ImportShowsEachStepThenOpensTheMergedImage)
{
    makeDocument(20, 10, {solidLayer("Background", 20, 10, 0xff102030)});
    const QString path = exportTo("picture.psd");
    makeDocument(5, 5, {solidLayer("other", 5, 5, 0xffffffff)});
    hooks.toasts.clear();
    importPsdFile(state, path, {});
    EXPECT_EQ(hooks.toasts, (QStringList{"Loading PSD file\u2026", "PSD: 20\u00d710, 4ch \u2014 reading composite image\u2026",
                                         "PSD imported: 20\u00d710"}));
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "picture");
    EXPECT_EQ(test::rgbaAt(state.layers[0].canvas, 3, 3), (std::array<int, 4>{0x10, 0x20, 0x30, 255}));

    hooks.toasts.clear();
    importPsdFile(state, dir.filePath("missing.psd"), {});
    ASSERT_EQ(hooks.toasts.size(), 2);
    EXPECT_TRUE(hooks.toasts[1].startsWith("PSD import failed: ")) << hooks.toasts[1].toStdString();
    EXPECT_EQ(state.layers[0].name, "picture");
}

} // namespace
} // namespace tc
