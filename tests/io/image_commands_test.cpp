/*
 * Exercises the commands that bring image files into the editor and write them out again: opening
 * into the first or a new tab, PSD, TIFF and SVG import, placing, dropping, system paste, file
 * naming, and whole-document and single-layer export. Each test builds a document through
 * EditorFixture, calls one command on its shared state, then checks layers, tabs, history labels
 * and the messages gathered in hooks.toasts. Open and import commands take a callback in place of
 * creating a new tab, so tests can see when it runs and what the document holds at that moment.
 * Files to read and write live in a per-fixture temporary directory.
 */
#include "io/image_commands.h"

#include "core/document.h"
#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;
using test::rgbaAt;

constexpr uint32_t kRed = 0xffff0000;

// Encodes a surface of the given size, filled with one colour, as PNG bytes; the result is
// dereferenced unchecked, so a failing encoder would stop the test here.
QByteArray pngOf(int w, int h, uint32_t argb = kRed)
{
    Surface s(w, h);
    s.fill(argb);
    return *encodeImage(s, ImageFormat::Png);
}

// Content no format detection should accept, used for the "Not an image file" paths.
const QByteArray kNotAnImage = "just some notes";
// A PNG signature followed only by text, so it passes detection and then fails to decode.
const QByteArray kBrokenPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + "truncated";

class ImageCommands : public EditorFixture {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Reads back a file an export command wrote by decoding it like any other image, so tests
    // check the pixels actually on disk.
    Result<Surface> written(const QString& name) const { return decodeImageFile(path(name)); }

    // gtest builds a new fixture per test, so every test starts with its own empty directory and
    // files never carry over.
    QTemporaryDir dir;
};

// ---- open ----

TEST_F(ImageCommands, TheFirstOpenedImageTakesTheFirstTab)
{
    // The name has two dots so the test can tell which suffix the tab name loses.
    QFile file(path("holiday.v2.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf(30, 20));
    file.close();
    // A selection is set so the test can see that opening clears it.
    state.selection = Selection{};
    int newTabs = 0;

    // With no document shown yet, the image loads into the current tab and the new-tab callback is
    // never used; the tab takes the file name minus its last suffix while the layer keeps the full
    // name.
    openImageFile(state, file.fileName(), [&](EditorState&, const QString&) { ++newTabs; });
    EXPECT_EQ(newTabs, 0);
    EXPECT_TRUE(state.editorShown);
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(30, 20));
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "holiday.v2.png");
    // The bottom-right pixel shows the whole 30 x 20 image arrived, not a cropped part.
    EXPECT_EQ(rgbaAt(state.layers[0].canvas, 29, 19), (std::array<int, 4>{255, 0, 0, 255}));
    ASSERT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(state.activeTabIdx, 0);
    EXPECT_EQ(state.projects[0].name, "holiday.v2");
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history[0].label, "Open Image");
    EXPECT_FALSE(state.selection);
}

TEST_F(ImageCommands, LaterImagesOpenInANewTabWhileTheOldDocumentIsStillLive)
{
    // An existing document makes the next open go through the new-tab callback.
    makeDocument(10, 10, {solidLayer("Old", 10, 10, 0xff00ff00)});
    QStringList calls, liveAtCall;
    // Does what a real new-tab handler must: appends a tab and makes it active, so the open
    // command then fills that tab.
    const OpenInNewTab fakeNewTab = [&](EditorState& s, const QString& name) {
        calls << name;
        // Recording the first layer's name at call time shows the callback runs before the old
        // document is replaced.
        liveAtCall << s.layers[0].name;
        ProjectTab tab;
        tab.name = name;
        s.projects.push_back(tab);
        s.activeTabIdx = int(s.projects.size()) - 1;
    };

    openImage(state, {"beach.jpg.png", pngOf(40, 30)}, fakeNewTab);
    // Only the last suffix is stripped, so "beach.jpg.png" gives a tab called "beach.jpg".
    EXPECT_EQ(calls, QStringList{"beach.jpg"});
    EXPECT_EQ(liveAtCall, QStringList{"Old"});
    EXPECT_EQ(state.projects.size(), 2u);
    EXPECT_EQ(state.activeTabIdx, 1);
    EXPECT_EQ(state.layers[0].name, "beach.jpg.png");
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history[0].label, "Open Image");
}

// A PSD's merged image opens as one layer named, with its tab, without the first ".psd".
TEST_F(ImageCommands, APsdOpensAsOneLayerInANewTab)
{
    makeDocument(10, 10, {solidLayer("Old", 10, 10, 0xff00ff00)});
    QStringList tabs;
    openImage(state, {"scan.psd.psd", test::readTestFile("psd/rgb.psd")},
              [&](EditorState&, const QString& name) { tabs << name; });
    // Exactly one ".psd" is removed from "scan.psd.psd".
    EXPECT_EQ(tabs, QStringList{"scan.psd"});
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(9, 6));
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "scan.psd");
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history[0].label, "Import PSD");
    // The message reports the merged image's width and height, here 9 x 6.
    EXPECT_EQ(hooks.toasts, QStringList{"PSD imported: 9\u00d76"});
}

// Import TIFF records its own entry and message, and says why a file would not open.
TEST_F(ImageCommands, ImportTiffOpensInANewTabOrSaysWhyNot)
{
    makeDocument(10, 10, {solidLayer("Old", 10, 10, 0xff00ff00)});
    // Writes the bytes into the temporary directory and returns the path; f closes when it goes
    // out of scope, before the command reads the file.
    const auto file = [&](const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    };
    struct Case {
        QString path;
        const char* message;
    };
    // Three ways to fail: content that is not TIFF, a TIFF-looking header whose body cannot be
    // decoded, and a path that is never written.
    const Case refused[] = {
        {file("notes.tif", kNotAnImage), "Not a valid TIFF file"},
        {file("odd.tif", QByteArray("MM\0*", 4) + "not really"), "Complex TIFF \u2014 try converting to PNG/JPEG first for full compatibility"},
        {path("gone.tif"), "TIFF decode error: File not found"},
    };
    for (const Case& c : refused) {
        hooks.toasts.clear();
        importTiffFile(state, c.path, {});
        EXPECT_EQ(hooks.toasts, QStringList{QString::fromUtf8(c.message)}) << c.path.toStdString();
        // A refused import must leave the old document in place.
        EXPECT_EQ(state.layers.at(0).name, "Old");
    }

    hooks.toasts.clear();
    QStringList tabs;
    importTiffFile(state, file("scan.tif", test::readTestFile("tiff/libtiff-lzw-single-strip.tiff")),
                   [&](EditorState&, const QString& name) { tabs << name; });
    // The tab drops the ".tif" suffix while the layer keeps the full file name.
    EXPECT_EQ(tabs, QStringList{"scan"});
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "scan.tif");
    EXPECT_EQ(state.history.back().label, "Import TIFF");
    EXPECT_EQ(hooks.toasts, QStringList{"TIFF imported"});
}

// Sized before it is drawn: no size of its own gives 400; larger than the document, 80 % of the
// fitting size, centred. An image it refers to by file: is never read.
TEST_F(ImageCommands, ImportedSvgsAreSizedThenPlacedCentred)
{
    // The SVG in the third case links to this PNG; it is also passed to importSvgFile at the end
    // to show that non-SVG content is refused.
    const QString red = path("red.png");
    {
        QFile f(red);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngOf(10, 10));
    }
    const QString ns = "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    struct Case {
        const char* file;
        QString svg;
        QRect placed;
        std::array<int, 4> centre;
    };
    // Worked placements on the 1000 x 800 document: with no size the SVG is 400 x 400, centred at
    // ((1000-400)/2, (800-400)/2) = (300, 200); 100000 x 50000 fits at scale 0.01 to 1000 x 500,
    // and 80 % of that is 800 x 400 at (100, 200); the 10 x 10 linked SVG keeps its size at (495,
    // 395), with a fully transparent centre because the linked file is not drawn.
    const Case cases[] = {
        {"plain.svg", "<svg " + ns + "><rect width=\"100%\" height=\"100%\" fill=\"#00f\"/></svg>", {300, 200, 400, 400},
         {0, 0, 255, 255}},
        {"huge.svg", "<svg " + ns + " width=\"100000\" height=\"50000\"><rect width=\"100%\" height=\"100%\" fill=\"#0f0\"/></svg>",
         {100, 200, 800, 400}, {0, 255, 0, 255}},
        {"linked.v1.svg", "<svg " + ns + " width=\"10\" height=\"10\"><image xlink:href=\"file://" + red +
                              "\" width=\"10\" height=\"10\"/></svg>",
         {495, 395, 10, 10}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh document per case, so each import becomes layer 0 above a single base layer.
        makeDocument(1000, 800, {solidLayer("Base", 1000, 800, 0xffffffff)});
        hooks.toasts.clear();
        QFile f(path(c.file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.svg.toUtf8());
        f.close();
        importSvgFile(state, f.fileName());
        ASSERT_EQ(state.layers.size(), 2u) << c.file;
        const Layer& l = state.layers[0];
        // completeBaseName drops only the last suffix, so "linked.v1.svg" gives "linked.v1".
        EXPECT_EQ(l.name, QFileInfo(c.file).completeBaseName()) << c.file;
        EXPECT_EQ(QRect(int(l.x), int(l.y), l.width(), l.height()), c.placed) << c.file;
        EXPECT_EQ(rgbaAt(l.canvas, l.width() / 2, l.height() / 2), c.centre) << c.file;
        EXPECT_EQ(state.history.back().label, "Import SVG") << c.file;
        EXPECT_EQ(hooks.toasts, QStringList{"SVG imported as layer"}) << c.file;
    }
    hooks.toasts.clear();
    importSvgFile(state, path("red.png"));
    EXPECT_EQ(hooks.toasts, QStringList{"Failed to load SVG"});
}

// Every way in says which file did not open and why, and changes nothing.
TEST_F(ImageCommands, FilesThatDoNotOpenSayWhichAndWhy)
{
    makeDocument(10, 10, {solidLayer("Old", 10, 10, 0xff00ff00)});
    struct Case {
        ImageFileData file;
        const char* message;
    };
    // Empty bytes count as unrecognised content, while a valid signature over a bad body gets the
    // decode message instead.
    const Case cases[] = {
        {{"notes.txt", kNotAnImage}, "Cannot open \"notes.txt\": Not an image file"},
        {{"broken.png", kBrokenPng}, "Cannot open \"broken.png\": Unsupported or corrupt image"},
        {{"empty.jpg", {}}, "Cannot open \"empty.jpg\": Not an image file"},
    };
    bool called = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.name.toStdString());
        hooks.toasts.clear();
        // All three entry points get the same file and each must report it on its own, hence three
        // identical toasts per case.
        openImage(state, c.file, [&](EditorState&, const QString&) { called = true; });
        placeImages(state, {c.file});
        dropImages(state, {c.file});
        EXPECT_EQ(hooks.toasts, QStringList(3, c.message));
    }
    hooks.toasts.clear();
    // Reading from disk adds the missing-file reason; this path is never created.
    openImageFile(state, path("gone.png"), {});
    EXPECT_EQ(hooks.toasts, QStringList{"Cannot open \"gone.png\": File not found"});
    // The new-tab callback must not run for any file that failed.
    EXPECT_FALSE(called);
    EXPECT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.docW, 10);
    // Only the entry from makeDocument remains.
    EXPECT_EQ(state.history.size(), 1u);
}

// Reading and decoding happen on a worker; the document changes when the task finishes.
TEST_F(ImageCommands, DecodingRunsAsABackgroundTask)
{
    makeDocument(10, 10, {solidLayer("Old", 10, 10, 0xff00ff00)});
    // Tasks are queued rather than run, so the state can be inspected between starting and
    // finishing.
    hooks.deferTasks = true;
    openImage(state, {"big.png", pngOf(40, 30)}, {});
    // Several files make a single task labelled with their count rather than one task per file.
    placeImageFiles(state, {path("a.png"), path("b.png")});
    ASSERT_EQ(hooks.deferred.size(), 2u);
    EXPECT_EQ(hooks.deferred[0].label, QString::fromUtf8("Opening big.png\u2026"));
    EXPECT_EQ(hooks.deferred[1].label, QString::fromUtf8("Opening 2 images\u2026"));
    // Queued work has not touched the document yet.
    EXPECT_EQ(state.layers[0].name, "Old");
    hooks.runDeferredTasks();
    EXPECT_EQ(state.layers[0].name, "big.png");
}

// ---- place, drop, system paste ----

TEST_F(ImageCommands, PlacedImagesShrinkToFitAndAreCentred)
{
    struct Case {
        QSize doc, image, size;
        QPoint at;
    };
    // Worked fit: 4000 x 3000 in 1200 x 800 scales by min(1200/4000, 800/3000) = 0.2667 to 1066.7
    // x 800, then 80 % gives 853 x 640 at ((1200-853)/2, (800-640)/2) = (173.5 rounded up to 174,
    // 80); 300 x 200 already fits and keeps its size; 101 x 50 in 100 x 100 scales by 100/101 and
    // then to 80 % as 80 x 40 at (10, 30).
    const Case cases[] = {
        {{1200, 800}, {4000, 3000}, {853, 640}, {174, 80}},
        {{1200, 800}, {300, 200}, {300, 200}, {450, 300}},
        {{1200, 800}, {1000, 2000}, {320, 640}, {440, 80}},
        {{100, 100}, {101, 50}, {80, 40}, {10, 30}}, // one side too large is enough
        {{101, 101}, {50, 50}, {50, 50}, {26, 26}},  // halves round up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        makeDocument(c.doc.width(), c.doc.height(), {solidLayer("Background", c.doc.width(), c.doc.height(), 0xffffffff)});
        // A stale multi-selection, including an index that does not exist yet, must be replaced by
        // just the placed layer.
        state.selectedLayerIdxs = {0, 1};
        placeImages(state, {{"holiday photo.jpeg.png", pngOf(c.image.width(), c.image.height())}});
        ASSERT_EQ(state.layers.size(), 2u);
        const Layer& placed = state.layers[0];
        // Only ".png" is removed; the earlier dot and the space stay.
        EXPECT_EQ(placed.name, "holiday photo.jpeg");
        EXPECT_EQ(placed.canvas.size(), c.size);
        EXPECT_EQ(QPointF(placed.x, placed.y), QPointF(c.at));
        // The centre pixel proves the scaled canvas holds the image's colour rather than empty
        // space.
        EXPECT_EQ(rgbaAt(placed.canvas, c.size.width() / 2, c.size.height() / 2), (std::array<int, 4>{255, 0, 0, 255}));
        EXPECT_EQ(state.activeLayerIdx, 0);
        EXPECT_EQ(state.selectedLayerIdxs, std::vector<int>{0});
        ASSERT_EQ(state.history.size(), 2u);
        EXPECT_EQ(state.history.back().label, "Place \"holiday photo.jpeg\"");
    }
}

TEST_F(ImageCommands, PlacingSeveralFilesRecordsOneEntryPerImage)
{
    makeDocument(50, 50, {solidLayer("Background", 50, 50, 0xffffffff)});
    // The non-image in the middle is reported but does not stop the file after it.
    placeImages(state, {{"a.png", pngOf(5, 5)}, {"notes.txt", kNotAnImage}, {"b.png", pngOf(6, 6)}});
    ASSERT_EQ(state.history.size(), 3u);
    EXPECT_EQ(state.history[1].label, "Place \"a\"");
    EXPECT_EQ(state.history[2].label, "Place \"b\"");
    // The last placed file ends up on top at index 0.
    EXPECT_EQ(state.layers[0].name, "b");
    EXPECT_EQ(hooks.toasts, QStringList{"Cannot open \"notes.txt\": Not an image file"});
}

TEST_F(ImageCommands, ADropRecordsOneEntryAndReportsWhatWasAdded)
{
    struct Case {
        std::vector<ImageFileData> files;
        int added;
        const char* label; // nullptr: nothing recorded
        const char* message;
    };
    // One file is labelled by its name; several successes share one "Drop N Images" entry, with
    // any failures appended after an em dash; when nothing is added the failures are listed
    // together and no entry is recorded.
    const Case cases[] = {
        {{{"one.png", pngOf(4, 4)}}, 1, "Place \"one\"", "\"one\" added as layer"},
        {{{"a.png", pngOf(4, 4)}, {"notes.txt", kNotAnImage}, {"b.png", pngOf(6, 3)}, {"c.png", pngOf(2, 2)}},
         3, "Drop 3 Images", "3 images added as layers \u2014 Cannot open \"notes.txt\": Not an image file"},
        {{{"notes.txt", kNotAnImage}, {"cut.png", kBrokenPng}},
         0, nullptr,
         "Cannot open \"notes.txt\" (Not an image file), \"cut.png\" (Unsupported or corrupt image)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        makeDocument(20, 20, {solidLayer("Background", 20, 20, 0xffffffff)});
        hooks.toasts.clear();
        dropImages(state, c.files);
        EXPECT_EQ(state.layers.size(), size_t(1 + c.added));
        EXPECT_EQ(hooks.toasts, QStringList{QString::fromUtf8(c.message)});
        if (!c.label) {
            EXPECT_EQ(state.history.size(), 1u);
            continue;
        }
        ASSERT_EQ(state.history.size(), 2u);
        EXPECT_EQ(state.history.back().label, c.label);
        EXPECT_EQ(state.activeLayerIdx, 0);
        // The top layer is the last file dropped, "c" in the mixed case.
        EXPECT_EQ(state.layers[0].name, QFileInfo(c.files.back().name).completeBaseName());
    }
}

TEST_F(ImageCommands, APastedSystemImageIsCentredOnADocumentSizeLayer)
{
    struct Case {
        QSize image, drawn;
        QPoint at;
    };
    // Worked fit on the 200 x 100 document: 400 x 400 scales by min(0.5, 0.25) = 0.25 to 100 x
    // 100, then 80 % gives 80 x 80 at (60, 10); 1000 x 10 scales by 0.2 to 200 x 2, and 80 % gives
    // 160 x 1.6, drawn 2 high at (20, 49); 50 x 20 fits and is centred at (75, 40).
    const Case cases[] = {
        {{400, 400}, {80, 80}, {60, 10}}, // larger than the 200 x 100 document
        {{1000, 10}, {160, 2}, {20, 49}},
        {{50, 20}, {50, 20}, {75, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        makeDocument(200, 100, {solidLayer("Background", 200, 100, 0xffffffff)});
        state.selection = Selection{};
        QImage image(c.image, QImage::Format_RGB32);
        image.fill(Qt::red);
        pasteSystemImage(state, image);
        ASSERT_EQ(state.layers.size(), 2u);
        const Layer& pasted = state.layers[0];
        EXPECT_EQ(pasted.name, "Pasted Image");
        // Unlike a placed image, the pasted layer is document sized and the image is drawn inside
        // it.
        EXPECT_EQ(pasted.canvas.size(), QSize(200, 100));
        const QRect drawn(c.at, c.drawn);
        // Alpha on the drawn rectangle's corners and just outside it pins both size and position
        // without depending on exact colour.
        EXPECT_EQ(rgbaAt(pasted.canvas, drawn.left(), drawn.top())[3], 255);
        EXPECT_EQ(rgbaAt(pasted.canvas, drawn.right(), drawn.bottom())[3], 255);
        EXPECT_EQ(rgbaAt(pasted.canvas, drawn.left() - 1, drawn.top())[3], 0);
        EXPECT_EQ(rgbaAt(pasted.canvas, drawn.right() + 1, drawn.bottom())[3], 0);
        EXPECT_EQ(rgbaAt(pasted.canvas, drawn.left(), drawn.bottom() + 1)[3], 0);
        EXPECT_FALSE(state.selection);
        EXPECT_EQ(state.history.back().label, "Paste Image");
        EXPECT_EQ(hooks.toasts, QStringList{"Image pasted as new layer"});
    }
}

TEST_F(ImageCommands, SystemPasteIsIgnoredBeforeTheEditorIsShown)
{
    // The fixture has no document yet, so nothing may be added.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    pasteSystemImage(state, image);
    EXPECT_TRUE(state.layers.empty());
    EXPECT_TRUE(state.history.empty());
}

// ---- file names ----

TEST_F(ImageCommands, ExportNamesComeFromTheActiveTab)
{
    struct Case {
        const char* tab;
        const char* base;
    };
    // "Untitled" with or without a spaced number falls back to the fixed default base, but
    // "Untitled3" is kept; "#", "/" and non-ASCII letters are dropped, and a name with nothing
    // left falls back too.
    const Case cases[] = {
        {"Untitled 3", "tinctora-export"}, {"Untitled", "tinctora-export"}, {"Untitled3", "Untitled3"},
        {"My Photo #1", "My Photo 1"},     {"café/été.v2", "caft.v2"},      {"日本", "tinctora-export"},
    };
    makeDocument(10, 10, {solidLayer("Background", 10, 10, 0xffffffff)});
    for (const Case& c : cases) {
        state.projects[state.activeTabIdx].name = QString::fromUtf8(c.tab);
        EXPECT_EQ(exportBaseName(state), c.base) << c.tab;
    }
    state.projects[state.activeTabIdx].name = "photo";
    // The file name joins the tab name with the given time's month and day, then its hours and
    // minutes.
    EXPECT_EQ(quickExportFileName(state, QDateTime(QDate(2024, 4, 1), QTime(13, 8))), "photo_0401-1308.png");
    // At export scale 0.5 the 10 x 10 document reports 5 x 5.
    EXPECT_EQ(exportOutputText(state, 0.5), "5 \u00d7 5 px");
}

// A name typed without the extension of the kind being saved gets it.
TEST(SavedNames, GetTheExtensionOfTheirKind)
{
    struct Case {
        const char* typed;
        QStringList suffixes;
        const char* saved;
    };
    // Suffixes compare without regard to case, "v1.2" still gets ".png" because "2" is not listed,
    // an empty list adds nothing, and an empty name stays empty; the suffix added is the first in
    // the list.
    const Case cases[] = {
        {"/tmp/noext", {"tcm", "json"}, "/tmp/noext.tcm"},
        {"/tmp/old.json", {"tcm", "json"}, "/tmp/old.json"},
        {"/tmp/Shout.TCM", {"tcm", "json"}, "/tmp/Shout.TCM"},
        {"/tmp/v1.2", {"png"}, "/tmp/v1.2.png"},
        {"/tmp/any", {}, "/tmp/any"},
        {"", {"png"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withDefaultSuffix(c.typed, c.suffixes), c.saved) << c.typed;
}

// The extension typed wins over the Format choice; names without one get the chosen format's.
TEST(ExportTarget, FollowsTheTypedExtensionOrAddsTheChosenOne)
{
    struct Case {
        const char* field;
        ImageFormat chosen;
        const char* file;
        ImageFormat written;
    };
    // An empty field takes the default base; a typed ".gif" is not honoured, so the chosen
    // format's extension is appended after it.
    const Case cases[] = {
        {"", ImageFormat::Jpeg, "tinctora-export.jpg", ImageFormat::Jpeg},
        {"shot", ImageFormat::WebP, "shot.webp", ImageFormat::WebP},
        {"x.png", ImageFormat::Jpeg, "x.png", ImageFormat::Png},
        {"x.JPEG", ImageFormat::Png, "x.JPEG", ImageFormat::Jpeg},
        {"holiday.v2", ImageFormat::Png, "holiday.v2.png", ImageFormat::Png},
        {"anim.gif", ImageFormat::Png, "anim.gif.png", ImageFormat::Png},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportTarget(c.field, c.chosen), (ExportTarget{c.file, c.written})) << c.field;
}

TEST_F(ImageCommands, LayerFileNamesReplaceWhatCannotStay)
{
    // Colon and slash become underscores, an empty name becomes "layer", a non-ASCII letter
    // becomes one underscore, and dots are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"Logo: v2/final", "Logo_ v2_final.png"}, {"", "layer.png"}, {"ok-name_1.x", "ok-name_1.x.png"}, {"é", "_.png"}};
    for (const auto& [name, file] : cases) {
        Layer l;
        l.name = QString::fromUtf8(name);
        EXPECT_EQ(layerExportFileName(l), file) << name;
    }
}

// ---- export ----

TEST_F(ImageCommands, LossyFormatsExportOnWhiteAndPngKeepsTransparency)
{
    struct Case {
        ImageFormat format;
        const char* file;
        const char* message;
        int alpha;
    };
    const Case cases[] = {
        {ImageFormat::Png, "out.png", "Exported 20\u00d710 PNG", 0},
        {ImageFormat::Jpeg, "out.jpg", "Exported 20\u00d710 JPG", 255},
        {ImageFormat::WebP, "out.webp", "Exported 20\u00d710 WEBP", 255},
    };
    // A fully transparent document shows whether each writer keeps alpha or flattens onto white.
    makeDocument(20, 10, {solidLayer("Transparent", 20, 10, 0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        hooks.toasts.clear();
        doExport(state, {c.format, 90, 1}, path(c.file));
        EXPECT_EQ(hooks.toasts, QStringList{QString::fromUtf8(c.message)});
        const auto image = written(c.file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(20, 10));
        const auto px = rgbaAt(*image, 10, 5);
        EXPECT_EQ(px[3], c.alpha);
        if (c.alpha == 255) {
            // Lossy output is compared with a tolerance of 2 for compression error.
            EXPECT_TRUE(test::rgbaNear(px, {255, 255, 255, 255}, 2));
        }
    }
    // Exports add nothing to history.
    EXPECT_EQ(state.history.size(), 1u);
}

TEST_F(ImageCommands, ExportRendersAtTheRenderScaleAndReducesWithHighQuality)
{
    // Columns white, black, black, white: a reduction that samples the middle of each output
    // pixel instead of averaging all of it reads black.
    Layer stripes("Stripes", 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            stripes.canvas.row(y)[x] = x % 4 == 0 || x % 4 == 3 ? 0xffffffff : 0xff000000;
    makeDocument(8, 4, {stripes});
    // The test relies on the fixture's render scale being 2; the export sizes below are still
    // relative to the 8 x 4 document.
    ASSERT_EQ(state._renderScale, 2);
    struct Case {
        double scale;
        QSize size;
    };
    // At 0.5 each output pixel covers one white and one black column, and at 0.25 all four, so
    // averaging gives grey near 128, within 24; scale 3 gives 24 x 12.
    for (const Case& c : {Case{0.5, {4, 2}}, Case{0.25, {2, 1}}, Case{1, {8, 4}}, Case{3, {24, 12}}}) {
        SCOPED_TRACE(c.scale);
        doExport(state, {ImageFormat::Png, 92, c.scale}, path("scaled.png"));
        const auto image = written("scaled.png");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.size);
        // Enlargements are only checked for size.
        if (c.scale < 1) {
            for (int x = 0; x < c.size.width(); ++x)
                EXPECT_TRUE(test::rgbaNear(rgbaAt(*image, x, 0), {128, 128, 128, 255}, 24)) << x;
        }
    }
}

TEST_F(ImageCommands, QuickExportWritesADocumentSizePng)
{
    makeDocument(12, 7, {solidLayer("Background", 12, 7, kRed)});
    // The file name is given; the message repeats just that name.
    quickExport(state, path("photo_0401-1308.png"));
    EXPECT_EQ(hooks.toasts, QStringList{"Exported: photo_0401-1308.png"});
    const auto image = written("photo_0401-1308.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(12, 7));
    EXPECT_EQ(rgbaAt(*image, 6, 3), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(ImageCommands, AFailedWriteIsReportedAndLeavesNoFile)
{
    makeDocument(4, 4, {solidLayer("Background", 4, 4, kRed)});
    // The directory "missing" is never created, so the write fails.
    quickExport(state, path("missing/out.png"));
    // The system's reason comes with the file name.
    EXPECT_EQ(hooks.toasts, QStringList{"Could not save out.png: No such file or directory"});
    EXPECT_FALSE(QFile::exists(path("missing/out.png")));
}

TEST(TrimTransparent, FindsTheSmallestRectangleWithAlpha)
{
    struct Case {
        std::vector<QPoint> opaque;
        QRect bounds;
    };
    // Empty input gives a null rectangle and a null surface; points (5, 1) and (2, 4) span x 2 to
    // 5 and y 1 to 4, so the bounds are (2, 1, 4, 4).
    const Case cases[] = {
        {{}, QRect()},
        {{{3, 2}}, QRect(3, 2, 1, 1)},
        {{{0, 0}, {7, 5}}, QRect(0, 0, 8, 6)},
        {{{5, 1}, {2, 4}}, QRect(2, 1, 4, 4)},
    };
    for (const Case& c : cases) {
        Surface s(8, 6);
        for (QPoint p : c.opaque)
            s.row(p.y())[p.x()] = 0x01010101; // the faintest alpha still counts
        EXPECT_EQ(_opaqueBounds(s), c.bounds);
        const Surface trimmed = _trimTransparent(s);
        EXPECT_EQ(trimmed.isNull(), c.opaque.empty());
        if (!trimmed.isNull()) {
            EXPECT_EQ(trimmed.size(), c.bounds.size());
            // The first opaque point, shifted by the bounds' origin, must land on the same pixel
            // in the trimmed surface.
            EXPECT_EQ(trimmed.pixel(c.opaque[0].x() - c.bounds.x(), c.opaque[0].y() - c.bounds.y()), 0x01010101u);
        }
    }
}

TEST_F(ImageCommands, ExportLayerWritesTheLayerTrimmedWithMaskAndTransform)
{
    // Opaque only in (2, 3, 5, 4) of a 30 x 20 layer placed mostly outside the 10 x 10 document.
    Layer large("Big: layer", 30, 20);
    // The offset puts most of the layer outside the document; export still uses the layer's own
    // pixels, so the result is not clipped to the document.
    large.x = -10;
    large.y = -5;
    {
        uint32_t* bits = large.canvas.bits();
        for (int y = 3; y < 7; ++y)
            for (int x = 2; x < 7; ++x)
                bits[y * large.canvas.stride() + x] = kRed;
    }
    Layer masked = large;
    // The mask is white in columns 0 to 3 and black from 4 on, leaving only columns 2 and 3 of the
    // opaque block, hence 2 x 4 below.
    masked.mask = Surface(30, 20);
    masked.mask->fill(0xffffffff);
    for (int y = 0; y < 20; ++y)
        for (int x = 4; x < 30; ++x)
            masked.mask->row(y)[x] = 0xff000000;
    Layer turned = solidLayer("Turned", 20, 10, kRed);
    // A quarter turn makes 20 x 10 into 10 x 20; scale 50 halves to 10 x 5; brightness 100 on mid
    // grey gives white.
    turned.fx.rotate = 90;
    Layer halved = solidLayer("Halved", 20, 10, kRed);
    halved.fx.scale = 50;
    Layer toned = solidLayer("Toned", 6, 6, 0xff808080);
    toned.fx.brightness = 100;

    struct Case {
        Layer layer;
        QSize size;
        std::array<int, 4> centre;
    };
    const Case cases[] = {
        {large, {5, 4}, {255, 0, 0, 255}},
        {masked, {2, 4}, {255, 0, 0, 255}},
        {turned, {10, 20}, {255, 0, 0, 255}},
        {halved, {10, 5}, {255, 0, 0, 255}},
        {toned, {6, 6}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer.name.toStdString());
        // The layer sits above a white background, which must not appear in the output.
        makeDocument(10, 10, {c.layer, solidLayer("Background", 10, 10, 0xffffffff)});
        const QString file = layerExportFileName(c.layer);
        // With no index given, the layer exported here is the case's layer at index 0, as the
        // toast below shows.
        ASSERT_TRUE(exportLayer(state, std::nullopt, path(file)));
        EXPECT_EQ(hooks.toasts, QStringList{"Exported layer: " + c.layer.name});
        const auto image = written(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.size);
        EXPECT_TRUE(test::rgbaNear(rgbaAt(*image, c.size.width() / 2, c.size.height() / 2), c.centre, 1));
    }
}

TEST_F(ImageCommands, ExportLayerRefusesGroupsMissingAndEmptyLayers)
{
    Layer group;
    group.name = "Group 1";
    group.isGroup = true;
    Layer hidden = solidLayer("Hidden", 8, 8, kRed);
    hidden.mask = Surface(8, 8);
    hidden.mask->fill(0xff000000);
    // Index 0 is a group, 1 is fully transparent and 2 is hidden everywhere by a black mask.
    makeDocument(8, 8, {group, solidLayer("Empty", 8, 8, 0), hidden});
    // Indexes out of range above and below get the same message as a group; a layer with no
    // visible pixels, whether by its own alpha or by its mask, is reported as empty.
    const std::pair<int, const char*> cases[] = {
        {0, "Select a non-group layer to export"},
        {7, "Select a non-group layer to export"},
        {-1, "Select a non-group layer to export"},
        {1, "Layer is empty"},
        {2, "Layer is empty"},
    };
    for (const auto& [index, message] : cases) {
        hooks.toasts.clear();
        EXPECT_FALSE(exportLayer(state, index, path("layer.png")));
        EXPECT_EQ(hooks.toasts, QStringList{message}) << index;
    }
    // None of the refusals writes a file.
    EXPECT_FALSE(QFile::exists(path("layer.png")));
}

} // namespace
} // namespace tc
