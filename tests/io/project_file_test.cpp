/*
 * Tests the project file format through writeProjectFile, readProjectFile and readProjectBytes. It
 * also tests the editor operations built on them (saveProject, loadProject, loadProjectBytes,
 * openProjectInNewTab and projectFileName), run on an EditorFixture whose hooks collect toasts,
 * timer flushes and deferred background tasks. A rich document must round-trip every carried field
 * and be written as compact JSON of a fixed shape. Each entry in a table of broken files must be
 * refused with one toast, leaving the open document, its history, tab name and live project id as
 * they were. The rest covers file naming, saves that succeed or fail, write errors at any byte,
 * and loading in place: it flushes a pending auto-save first, is remembered per tab and can be
 * cancelled.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/tabs.h"
#include "io/codec_fixtures.h"
#include "io/data_url.h"
#include "io/image_codec.h"
#include "io/project_commands.h"
#include "io/project_file.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::historyLabels;

using test::Alpha;
using test::EditorFixture;
using test::patternSurface;
using test::surfacesMatch;


// Every field the file carries set away from its default, a layer larger than the document,
// a group header, and records the file does not carry.
ProjectDocument richDocument()
{
    ProjectDocument doc;
    doc.docW = 200;
    doc.docH = 150;
    // A 300 × 260 layer on a 200 × 150 document, moved to negative coordinates, so sizes and
    // positions must be stored independently of the document.
    Layer big("Big", 300, 260);
    big.canvas = patternSurface(300, 260, Alpha::Varying);
    big.x = -50;
    // A fractional position; the JSON check below expects -60.5 verbatim.
    big.y = -60.5;
    big.visible = false;
    big.opacity = 0.4;
    big.blendMode = CompositeOp::Multiply;
    // The mask has the document's size, not the layer's.
    big.mask = patternSurface(200, 150, Alpha::Opaque);
    big.fx.scale = 150;
    big.fx.rotate = -12.5;
    big.fx.shadowOpacity = 60;
    big.fx.shadowColor = "#123456";
    big.fx.innerGlowColor = "#abcdef";
    big.clippedTo = true;
    // The smart-object fields are not carried, so they must come back unset.
    big.isSmartObject = true;
    big._smartOriginal = Surface(10, 10);
    // A group header with no canvas of its own.
    Layer group;
    group.name = "Group 1";
    group.isGroup = true;
    Layer bottom("Bottom", 200, 150);
    bottom.canvas = patternSurface(200, 150, Alpha::Translucent);
    doc.layers = {big, group, bottom};
    // Points at "Bottom", the third layer.
    doc.activeIdx = 2;
    return doc;
}

QByteArray fileBytes(const ProjectDocument& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(writeProjectFile(buffer, doc));
    return bytes;
}

TEST(ProjectFile, EveryCarriedFieldSurvivesSaveAndLoad)
{
    const ProjectDocument doc = richDocument();
    QTemporaryDir dir;
    const QString path = dir.filePath("rich.tcm");
    ASSERT_TRUE(writeProjectFile(path, doc));
    const auto loaded = readProjectFile(path);
    ASSERT_TRUE(loaded) << loaded.error().message;

    EXPECT_EQ(loaded->docW, 200);
    EXPECT_EQ(loaded->docH, 150);
    EXPECT_EQ(loaded->activeIdx, 2);
    ASSERT_EQ(loaded->layers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Layer& a = loaded->layers[i];
        const Layer& e = doc.layers[i];
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(a.name, e.name);
        EXPECT_EQ(a.visible, e.visible);
        EXPECT_EQ(a.opacity, e.opacity);
        EXPECT_EQ(a.blendMode, e.blendMode);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.isGroup, e.isGroup);
        // The effects are compared as a whole through LayerFx's equality.
        EXPECT_EQ(a.fx, e.fx);
        EXPECT_EQ(a.mask.has_value(), e.mask.has_value());
        // The group's canvas is null in the source, so there is nothing to compare.
        if (!e.isGroup) {
            EXPECT_TRUE(surfacesMatch(a.canvas, e.canvas, 0, "project-" + e.name.toStdString()));
        }
        EXPECT_EQ(a.clippedTo, e.clippedTo);
        // Records the file does not carry come back as a plain layer.
        EXPECT_FALSE(a.isSmartObject);
        EXPECT_FALSE(a._smartOriginal);
        EXPECT_FALSE(a.textData);
    }
    // The mask's pixels must match exactly.
    EXPECT_TRUE(surfacesMatch(*loaded->layers[0].mask, *doc.layers[0].mask));
    // The group comes back with a null canvas, although the file stores an image for it.
    EXPECT_TRUE(loaded->layers[1].canvas.isNull());
}

TEST(ProjectFile, IsWrittenInThePublishedForm)
{
    const QByteArray bytes = fileBytes(richDocument());
    // Compact form: no newlines, and no space after a colon.
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(": "));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(root.value("version"), 3);
    EXPECT_EQ(root.value("docW"), 200);
    EXPECT_EQ(root.value("docH"), 150);
    EXPECT_EQ(root.value("activeIdx"), 2);
    const QJsonArray layers = root.value("layers").toArray();
    ASSERT_EQ(layers.size(), 3);
    for (const QJsonValue& v : layers) {
        const QJsonObject layer = v.toObject();
        EXPECT_TRUE(layer.value("name").isString());
        EXPECT_TRUE(layer.value("visible").isBool());
        EXPECT_TRUE(layer.value("opacity").isDouble());
        EXPECT_TRUE(layer.value("blendMode").isString());
        EXPECT_TRUE(layer.value("x").isDouble());
        EXPECT_TRUE(layer.value("y").isDouble());
        EXPECT_TRUE(layer.value("isGroup").isBool());
        // Each layer's fx object has 18 keys, even for the group and bottom layers with default
        // effects, so every effect field is written.
        EXPECT_EQ(layer.value("fx").toObject().size(), 18);
        EXPECT_TRUE(layer.value("mask").isNull() || layer.value("mask").toString().startsWith("data:image/png;base64,"));
        EXPECT_TRUE(layer.value("textData").isNull());
        // Every layer has an image, a group header too, so that every reader finds one.
        const QString data = layer.value("data").toString();
        EXPECT_TRUE(data.startsWith("data:image/png;base64,")) << data.left(40).toStdString();
        EXPECT_TRUE(decodeDataUrl(data));
    }
    // Blend modes are written as lowercase names.
    EXPECT_EQ(layers[0].toObject().value("blendMode"), "multiply");
    EXPECT_EQ(layers[0].toObject().value("y"), -60.5);
    // A layer without a mask writes null, not an empty string.
    EXPECT_EQ(layers[2].toObject().value("mask"), QJsonValue::Null);
}

QString pngDataUrl(int w = 4, int h = 3)
{
    return encodeDataUrl(patternSurface(w, h, Alpha::Opaque), ImageFormat::Png);
}

TEST(ProjectFile, MissingOptionalFieldsTakeTheirDefaults)
{
    // The first layer sets only its pixels and one effect field; the second also carries a text
    // record.
    const QByteArray json = QStringLiteral(R"({"docW":20,"docH":10,"layers":[{"data":"%1","fx":{"scale":50}},)"
                                           R"({"data":"%1","textData":{"text":"hi"}}]})")
                                .replace("%1", pngDataUrl())
                                .toUtf8();
    const auto loaded = readProjectBytes(json);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->activeIdx, 0);
    ASSERT_EQ(loaded->layers.size(), 2u);
    const Layer& l = loaded->layers[0];
    // The first layer's missing name becomes "Layer 1".
    EXPECT_EQ(l.name, "Layer 1");
    EXPECT_TRUE(l.visible);
    EXPECT_EQ(l.opacity, 1);
    EXPECT_EQ(l.blendMode, CompositeOp::SourceOver);
    EXPECT_EQ(QPointF(l.x, l.y), QPointF(0, 0));
    EXPECT_FALSE(l.isGroup);
    LayerFx expectedFx;
    expectedFx.scale = 50;
    // The other effect fields keep the LayerFx defaults.
    EXPECT_EQ(l.fx, expectedFx);
    EXPECT_FALSE(l.mask);
    // The canvas takes the PNG's 4 × 3 size, not the document's 20 × 10.
    EXPECT_EQ(l.canvas.size(), QSize(4, 3));
    // No text library has registered its records yet: the text is ignored, the pixels stay.
    EXPECT_FALSE(loaded->layers[1].textData);
    EXPECT_EQ(loaded->layers[1].canvas.size(), QSize(4, 3));
}

struct BadFile {
    const char* name;
    const char* json; // %1 stands for a valid PNG data URL
};

// gtest prints a parameter through PrintTo, so failures name the case instead of dumping its
// bytes.
void PrintTo(const BadFile& f, std::ostream* os)
{
    *os << f.name;
}

// A 64 × 64 PNG cut to its first half, built once and reused by every case.
const QString& truncatedPngUrl()
{
    static const QString url = [] {
        // Varying alpha makes this an RGBA image.
        const QByteArray png = *encodeImage(patternSurface(64, 64, Alpha::Varying), ImageFormat::Png);
        return toDataUrl("image/png", png.left(png.size() / 2));
    }();
    return url;
}

// %2 stands for the cut-short PNG and %3 for a PNG header claiming 20000 × 20000 with no pixel
// data.
const BadFile kBadFiles[] = {
    {"empty", ""},
    {"not JSON", "{\"docW\":"},
    {"not an object", "[1,2,3]"},
    {"no size", R"({"layers":[{"data":"%1"}]})"},
    {"size as text", R"({"docW":"20","docH":10,"layers":[{"data":"%1"}]})"},
    {"zero width", R"({"docW":0,"docH":10,"layers":[{"data":"%1"}]})"},
    {"negative height", R"({"docW":20,"docH":-10,"layers":[{"data":"%1"}]})"},
    {"absurd size", R"({"docW":1e12,"docH":10,"layers":[{"data":"%1"}]})"},
    {"just too wide", R"({"docW":16001,"docH":10,"layers":[{"data":"%1"}]})"},
    {"no layers", R"({"docW":20,"docH":10})"},
    {"layers not a list", R"({"docW":20,"docH":10,"layers":{"data":"%1"}})"},
    {"empty layer list", R"({"docW":20,"docH":10,"layers":[]})"},
    {"layer not an object", R"({"docW":20,"docH":10,"layers":[7]})"},
    {"no pixels", R"({"docW":20,"docH":10,"layers":[{"name":"L"}]})"},
    {"pixels as a number", R"({"docW":20,"docH":10,"layers":[{"data":42}]})"},
    {"pixels not a data URL", R"({"docW":20,"docH":10,"layers":[{"data":"hello"}]})"},
    {"pixels not an image", R"({"docW":20,"docH":10,"layers":[{"data":"data:text/plain;base64,aGVsbG8="}]})"},
    {"pixels bad base64", R"({"docW":20,"docH":10,"layers":[{"data":"data:image/png;base64,@@@@"}]})"},
    {"pixels empty", R"({"docW":20,"docH":10,"layers":[{"data":"data:,"}]})"},
    {"pixels cut short", R"({"docW":20,"docH":10,"layers":[{"data":"%2"}]})"},
    {"pixels absurdly large", R"({"docW":20,"docH":10,"layers":[{"data":"%3"}]})"},
    {"one bad layer of several", R"({"docW":20,"docH":10,"layers":[{"data":"%1"},{"data":"%2"},{"data":"%1"}]})"},
    {"mask undecodable", R"({"docW":20,"docH":10,"layers":[{"data":"%1","mask":"data:image/png;base64,AAAA"}]})"},
    {"mask a number", R"({"docW":20,"docH":10,"layers":[{"data":"%1","mask":7}]})"},
    {"name a number", R"({"docW":20,"docH":10,"layers":[{"data":"%1","name":5}]})"},
    {"visible as text", R"({"docW":20,"docH":10,"layers":[{"data":"%1","visible":"yes"}]})"},
    {"opacity as text", R"({"docW":20,"docH":10,"layers":[{"data":"%1","opacity":"half"}]})"},
    {"fx a list", R"({"docW":20,"docH":10,"layers":[{"data":"%1","fx":[]}]})"},
    {"fx field as text", R"({"docW":20,"docH":10,"layers":[{"data":"%1","fx":{"scale":"big"}}]})"},
    {"text record a number", R"({"docW":20,"docH":10,"layers":[{"data":"%1","textData":3}]})"},
    {"active layer as text", R"({"docW":20,"docH":10,"layers":[{"data":"%1"}],"activeIdx":"0"})"},
    {"pixels as SVG", R"({"docW":20,"docH":10,"layers":[{"data":"data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdpZHRoPSI0IiBoZWlnaHQ9IjQiLz4="}]})"},
    {"pixels cut inside the string", R"({"docW":20,"docH":10,"layers":[{"data":"data:image/png;base64,iVBORw0KGgo)"},
    {"garbage after the document", R"({"docW":20,"docH":10,"layers":[{"data":"%1"}]}{})"},
    {"layers cut short", R"({"docW":20,"docH":10,"layers":[{"data":"%1"},)"},
};

class BrokenProjectFile : public EditorFixture, public testing::WithParamInterface<BadFile> {};

TEST_P(BrokenProjectFile, IsRefusedAndTheOpenDocumentStays)
{
    makeDocument(30, 20, {solidLayer("Keep", 30, 20, 0xff336699)});
    renameTab(state, 0, "Mine");
    _setLiveProjectId(state, "proj_keep");
    // Cleared so that only the load's own toast is counted.
    hooks.toasts.clear();
    const LayerId kept = state.layers[0].id;

    const QString absurd = toDataUrl("image/png", test::pngHeaderOnly(20000, 20000));
    // Placeholders missing from a case's text are simply left unreplaced.
    const QByteArray json = QString::fromUtf8(GetParam().json)
                                .replace("%1", pngDataUrl())
                                .replace("%2", truncatedPngUrl())
                                .replace("%3", absurd)
                                .toUtf8();
    loadProjectBytes(state, json);

    // Exactly one toast, even when several layers are bad.
    ASSERT_EQ(hooks.toasts.size(), 1);
    EXPECT_TRUE(hooks.toasts[0].startsWith("Error loading project")) << hooks.toasts[0].toStdString();
    EXPECT_EQ(state.docW, 30);
    EXPECT_EQ(state.docH, 20);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].id, kept);
    // History still holds only "New Document": a refused load adds no entry.
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"});
    EXPECT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(state.projects[0].name, "Mine");
    // The live project id is kept, so auto-save still writes to the same record.
    EXPECT_EQ(_liveProjectId(state), "proj_keep");
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenProjectFile, testing::ValuesIn(kBadFiles));

class ProjectOperations : public EditorFixture {
protected:
    QTemporaryDir dir;
};

TEST_F(ProjectOperations, TheFileNameKeepsOnlySafeCharacters)
{
    struct Case {
        const char* tab;
        const char* file;
    };
    // '#', slash, backslash, colon, '?', '*' and non-ASCII letters are dropped. Spaces, dots,
    // underscores and hyphens stay, and a name with nothing left becomes "project".
    const Case cases[] = {
        {"My Photo #1", "My Photo 1.tcm"},
        {"Untitled", "Untitled.tcm"},
        {"a/b\\c:d?*", "abcd.tcm"},
        {"\u00dcn\u00efc\u00f6de", "ncde.tcm"},
        {"#\u25c8#", "project.tcm"},
        {"v1.2_final-cut", "v1.2_final-cut.tcm"},
    };
    EXPECT_EQ(projectFileName(state), "project.tcm"); // no tab yet
    makeDocument(10, 10, {solidLayer("L", 10, 10, 0xff000000)});
    for (const Case& c : cases) {
        state.projects[0].name = QString::fromUtf8(c.tab);
        EXPECT_EQ(projectFileName(state), c.file) << c.tab;
    }
}

TEST_F(ProjectOperations, SavingReportsTheFileAndMarksTheDocumentClean)
{
    makeDocument(40, 30, {solidLayer("L", 40, 30, 0xff00ff00)});
    renameTab(state, 0, "My Photo #1");
    // Renaming the tab marks the document dirty.
    ASSERT_TRUE(state._isDirty);
    const QString path = dir.filePath(projectFileName(state));
    saveProject(state, path);
    // The toast names the file alone, without its folder.
    EXPECT_EQ(hooks.toasts, QStringList{"Project saved: My Photo 1.tcm"});
    EXPECT_FALSE(state._isDirty);
    // Hidden files are listed too, so a leftover temporary file would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"My Photo 1.tcm"});
    EXPECT_TRUE(readProjectFile(path));
}

TEST_F(ProjectOperations, AFailedSaveKeepsTheOldFileAndTheDirtyFlag)
{
    makeDocument(40, 30, {solidLayer("L", 40, 30, 0xff00ff00)});
    const QString path = dir.filePath("kept.tcm");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // The target folder does not exist, so this save fails.
    saveProject(state, dir.filePath("missing/folder/new.tcm"));
    ASSERT_EQ(hooks.toasts.size(), 1);
    EXPECT_TRUE(hooks.toasts[0].startsWith("Could not save new.tcm")) << hooks.toasts[0].toStdString();
    EXPECT_TRUE(state._isDirty);
    // A failed save does not adopt its path as the document's file.
    EXPECT_TRUE(state._projectFile.isEmpty());

    // Overwriting replaces the old file as a whole and leaves nothing else behind.
    saveProject(state, path);
    // Only the replaced file is in the folder; nothing else is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.tcm"});
    EXPECT_TRUE(readProjectFile(path));
}

// Accepts `limit` bytes, then fails like a full disk.
class FailingDevice : public QIODevice {
public:
    // Opens itself write-only on construction, so writeProjectFile can write to it at once.
    explicit FailingDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        // A write that would pass the limit fails as a whole with -1, as a full disk would.
        if (m_written + size > m_limit)
            return -1;
        m_written += size;
        return size;
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

TEST(ProjectFile, AWriteFailureAnywhereIsReported)
{
    const ProjectDocument doc = richDocument();
    const qint64 size = fileBytes(doc).size();
    // Failing at the first byte, early on, midway and on the very last byte.
    for (qint64 limit : {qint64(0), qint64(30), size / 2, size - 1}) {
        FailingDevice device(limit);
        EXPECT_FALSE(writeProjectFile(device, doc)) << "failing after " << limit << " bytes";
    }
    // Exactly the file's size fits, so the failures above come from the limit alone.
    FailingDevice roomy(size);
    EXPECT_TRUE(writeProjectFile(roomy, doc));
}

TEST_F(ProjectOperations, LoadingReplacesTheDocumentInTheSameTab)
{
    makeDocument(40, 30, {solidLayer("Old", 40, 30, 0xff00ff00)});
    renameTab(state, 0, "Holiday");
    _setLiveProjectId(state, "proj_old");
    hooks.toasts.clear();
    const QString path = dir.filePath("rich.tcm");
    ASSERT_TRUE(writeProjectFile(path, richDocument()));

    loadProject(state, path);
    EXPECT_EQ(hooks.toasts, QStringList{"Project loaded"});
    EXPECT_EQ(state.docW, 200);
    ASSERT_EQ(state.layers.size(), 3u);
    EXPECT_EQ(state.layers[0].name, "Big");
    EXPECT_EQ(state.activeLayerIdx, 2);
    // The history is reset to a single "Load Project" entry.
    EXPECT_EQ(historyLabels(state), QStringList{"Load Project"});
    EXPECT_EQ(state.projects.size(), 1u);
    // The tab keeps its own name, not one taken from the file.
    EXPECT_EQ(state.projects[0].name, "Holiday");
    // Another document: it must not auto-save over the record of the one it replaced.
    EXPECT_EQ(_liveProjectId(state), "");
}

// What a pending auto-save would write is handed over while the old document is still live.
TEST_F(ProjectOperations, LoadingFlushesThePendingAutoSaveFirst)
{
    makeDocument(40, 30, {solidLayer("Old", 40, 30, 0xff00ff00)});
    state.layers[0].name = "Old edited";
    pushHistory(state, "Rename");
    QStringList liveAtFlush;
    // Records the first layer's name each time the auto-save timer is flushed.
    hooks.onFlush = [&](EditorTimer t) {
        if (t == EditorTimer::AutoSave)
            liveAtFlush << state.layers.at(0).name;
    };
    const QString path = dir.filePath("rich.tcm");
    ASSERT_TRUE(writeProjectFile(path, richDocument()));
    loadProject(state, path);
    // At the flush the old, edited document was still live.
    EXPECT_EQ(liveAtFlush, QStringList{"Old edited"});
    EXPECT_EQ(state.layers.at(0).name, "Big");
}

// Save Project writes to the file a document came from or was last saved to; the file follows
// the document through its tab.
TEST_F(ProjectOperations, ADocumentRemembersItsProjectFile)
{
    const QString path = dir.filePath("rich.tcm");
    ASSERT_TRUE(writeProjectFile(path, richDocument()));
    // launchEditor opens the first tab, and openProjectInNewTab adds the second.
    launchEditor(state);
    openProjectInNewTab(state, path);
    EXPECT_EQ(state.projects.size(), 2u);
    EXPECT_EQ(state._projectFile, path);
    const QString other = dir.filePath("other.tcm");
    saveProject(state, other);
    EXPECT_EQ(state._projectFile, other);
    // _projectFile follows the active tab: empty for the first, the saved path for the second.
    switchTab(state, 0);
    EXPECT_TRUE(state._projectFile.isEmpty());
    switchTab(state, 1);
    EXPECT_EQ(state._projectFile, other);
    newTab(state);
    EXPECT_TRUE(state._projectFile.isEmpty());

    hooks.toasts.clear();
    // A missing file is reported by its name alone, with "File not found".
    loadProject(state, dir.filePath("gone.tcm"));
    EXPECT_EQ(hooks.toasts, QStringList{"Error loading project \"gone.tcm\": File not found"});
}

TEST_F(ProjectOperations, LoadingFromTheWelcomeScreenShowsTheEditor)
{
    // The fixture starts on the welcome screen, with no editor shown.
    ASSERT_FALSE(state.editorShown);
    loadProjectBytes(state, fileBytes(richDocument()));
    EXPECT_TRUE(state.editorShown);
    // Loading there creates the first tab.
    EXPECT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(state.layers.size(), 3u);
}

// Opening reports how far it has read, and a cancelled open leaves the document as it was.
TEST_F(ProjectOperations, OpeningReportsProgressAndCanBeCancelled)
{
    makeDocument(40, 30, {solidLayer("Old", 40, 30, 0xff00ff00)});
    const QString path = dir.filePath("rich.tcm");
    ASSERT_TRUE(writeProjectFile(path, richDocument()));
    // With deferTasks, loadProject queues its BackgroundTask in hooks.deferred instead of running
    // it.
    hooks.deferTasks = true;
    for (const bool cancel : {false, true}) {
        loadProject(state, path);
        ASSERT_EQ(hooks.deferred.size(), 1u);
        BackgroundTask task = std::move(hooks.deferred.front());
        hooks.deferred.clear();
        TaskProgress progress;
        if (cancel)
            progress.cancel();
        task.work(progress);
        // finish, which applies the result, is only called when the work was not cancelled, so a
        // cancelled open never touches the document.
        if (!progress.cancelled())
            task.finish();
        EXPECT_EQ(state.layers.at(0).name, cancel ? "Old" : "Big") << cancel;
        if (!cancel)
            EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
        // Rebuilds the old document for the next round.
        makeDocument(40, 30, {solidLayer("Old", 40, 30, 0xff00ff00)});
    }
}

} // namespace
} // namespace tc
