/*
 * Tests the store of saved projects and its list of recent cards through StoreFixture. The fixture
 * provides a local store, an editor state, hooks that collect toasts and can hold back worker
 * tasks, and a data directory. The tests cover id form, the cap of recent entries with the record
 * kept, the order of entries, a damaged list, age texts, and card actions addressed by id. They
 * also cover opening records into the editor (whole, unreadable, deferred, or already in a tab),
 * creating projects, the new-size fields and opening a dropped image file.
 */
#include "core/history.h"
#include "core/tabs.h"
#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "io/project_store.h"
#include "io/store_fixture.h"
#include "support/pixel_compare.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace tc {
namespace {

using test::historyLabels;

using test::Alpha;
using test::patternSurface;
using test::StoreFixture;
using test::surfacesMatch;


// Names of the recent entries in list order, newest first.
QStringList recentNames()
{
    QStringList names;
    for (const RecentEntry& e : wsRecentProjects())
        names << e.name;
    return names;
}

// The top layer is smaller than the document, sits at (5, -3) and has a mask of document size. The
// active index is 1, so a restore that ignores it shows up.
ProjectDocument twoLayerDocument()
{
    ProjectDocument doc;
    doc.docW = 64;
    doc.docH = 48;
    Layer top("Top", 30, 20);
    top.canvas = patternSurface(30, 20, Alpha::Varying);
    top.x = 5;
    top.y = -3;
    top.mask = patternSurface(64, 48, Alpha::Opaque);
    Layer bottom("Bottom", 64, 48);
    bottom.canvas = patternSurface(64, 48, Alpha::Opaque);
    doc.layers = {top, bottom};
    doc.activeIdx = 1;
    return doc;
}

// Checks names, positions, pixels and only whether each layer has a mask. Opacity, effects and
// mask pixels are not compared. It takes a layer list, so both a loaded record and the editor's
// state.layers can be checked.
void expectSameDocument(const std::vector<Layer>& actual, const ProjectDocument& expected)
{
    ASSERT_EQ(actual.size(), expected.layers.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected.layers[i].name);
        EXPECT_EQ(QPointF(actual[i].x, actual[i].y), QPointF(expected.layers[i].x, expected.layers[i].y));
        EXPECT_TRUE(surfacesMatch(actual[i].canvas, expected.layers[i].canvas));
        EXPECT_EQ(actual[i].mask.has_value(), expected.layers[i].mask.has_value());
    }
}

class ProjectStore : public StoreFixture {};

TEST_F(ProjectStore, ProjectIdsHaveTheirFormAndDoNotRepeat)
{
    // Each id is "proj_", then 13 digits, "_", and 6 lower-case letters or digits.
    const QRegularExpression form("^proj_[0-9]{13}_[0-9a-z]{6}$");
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = newProjectId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // 200 ids made back to back, all distinct.
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(ProjectStore, ThirtyOneProjectsDropTheOldestEntryButKeepItsRecord)
{
    const ProjectDocument doc = twoLayerDocument();
    std::vector<QString> ids;
    for (int i = 0; i < 31; ++i) {
        ids.push_back(newProjectId());
        ASSERT_TRUE(wsSaveProjectData(ids.back(), doc));
        ASSERT_TRUE(wsAddRecent("P" + QString::number(i), 64, 48, "", ids.back()));
    }
    const auto list = wsRecentProjects();
    // The 31st entry pushes out the first one added: the newest, ids[30], heads the list and
    // ids[1] is now last.
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list.front().id, ids[30]);
    EXPECT_EQ(list.back().id, ids[1]);
    const auto oldest = wsLoadProjectData(ids[0]);
    ASSERT_TRUE(oldest);
    // The outer result is a successful read; the inner optional holds the record. The record of
    // the dropped entry is still there.
    EXPECT_TRUE(oldest->has_value());
}

TEST_F(ProjectStore, AnEntryAddedAgainMovesToTheHead)
{
    wsAddRecent("A", 10, 10, "", "proj_a");
    wsAddRecent("B", 10, 10, "", "proj_b");
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // Adding a known id replaces the name, size, thumbnail and date, and moves the entry to the
    // head without adding a second one.
    wsAddRecent("A renamed", 20, 30, "data:image/jpeg;base64,AA==", "proj_a");
    const auto list = wsRecentProjects();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (RecentEntry{"proj_a", "A renamed", 20, 30, "data:image/jpeg;base64,AA==", list[0].date}));
    EXPECT_GE(list[0].date, before);
    EXPECT_EQ(list[1].id, "proj_b");
}

TEST_F(ProjectStore, ABrokenRecentListReadsAsEmpty)
{
    struct Case {
        const char* json;
        size_t entries;
    };
    // A non-array reads as empty. Inside an array, only objects count, so [1,"x",{...}] gives one
    // entry, with an empty name.
    for (const Case c : {Case{"", 0}, Case{"not json", 0}, Case{"{\"id\":\"x\"}", 0}, Case{"[1,\"x\",{\"id\":\"a\"}]", 1}}) {
        ASSERT_TRUE(localStore().set(kRecentProjectsKey, c.json));
        EXPECT_EQ(wsRecentProjects().size(), c.entries) << c.json;
    }
    // Adding mends it.
    EXPECT_TRUE(wsAddRecent("A", 1, 1, "", "proj_a"));
    // The last stored list is still in place, so its nameless entry stays behind the new one.
    EXPECT_EQ(recentNames(), (QStringList{"A", ""}));
}

TEST_F(ProjectStore, AgesAreTheLargestWholeUnit)
{
    constexpr qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
    // A fixed "now" keeps every case independent of the clock.
    const qint64 now = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
    struct Case {
        qint64 age;
        const char* text;
    };
    // Each age is shown in the largest whole unit. Under a minute, including dates in the future,
    // reads "just now". Days run up to 29; from 30 days on, the line at 453 shows the date in the
    // system's short format.
    const Case cases[] = {
        {0, "just now"},          {59 * s, "just now"},      {-5 * s, "just now"}, {60 * s, "1m ago"},
        {59 * m + 59 * s, "59m ago"}, {61 * m, "1h ago"},    {23 * h + 59 * m, "23h ago"},
        {24 * h, "1d ago"},       {29 * d, "29d ago"},       {29 * d + 23 * h, "29d ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recentAgeText(now - c.age, now), c.text) << c.age;
    const qint64 old = now - 30 * d;
    EXPECT_EQ(recentAgeText(old, now),
              QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(old).date(), QLocale::ShortFormat));
    // A card line is "width×height · age".
    EXPECT_EQ(recentCardLine(RecentEntry{"proj_a", "A", 1920, 1080, "", now - 2 * h}, now),
              QString::fromUtf8("1920\u00d71080 \u00b7 2h ago"));
}

TEST_F(ProjectStore, CardMenuActionsFollowTheProjectId)
{
    const ProjectDocument doc = twoLayerDocument();
    ASSERT_TRUE(wsSaveProjectData("proj_saved", doc));
    wsAddRecent("Never saved", 300, 200, "", "proj_unsaved");
    wsAddRecent("Saved", 64, 48, "", "proj_saved");

    // A name of only spaces is refused; other names are trimmed.
    EXPECT_FALSE(wsRenameProject("proj_saved", "   "));
    EXPECT_TRUE(wsRenameProject("proj_saved", "  Poster  "));
    EXPECT_EQ(recentNames(), (QStringList{"Poster", "Never saved"}));

    const auto copy = wsDuplicateProject("proj_saved");
    ASSERT_TRUE(copy);
    // The copy goes right after its source, named with " Copy" added, and gets a new id that holds
    // a copy of the record.
    EXPECT_EQ(recentNames(), (QStringList{"Poster", "Poster Copy", "Never saved"}));
    EXPECT_EQ(wsRecentProjects()[1].id, *copy);
    const auto copied = wsLoadProjectData(*copy);
    ASSERT_TRUE(copied && *copied);
    expectSameDocument((*copied)->layers, doc);

    const auto blank = wsDuplicateProject("proj_unsaved");
    ASSERT_TRUE(blank);
    EXPECT_EQ(recentNames(), (QStringList{"Poster", "Poster Copy", "Never saved", "Never saved Copy"}));
    // Copying an entry that has no record gives an entry that also has no record.
    EXPECT_FALSE(*wsLoadProjectData(*blank));

    // An auto-save moves another card to the head while a menu is open: the id still names the
    // card that was clicked.
    wsAddRecent("Never saved", 300, 200, "", "proj_unsaved");
    // Deleting removes only the named entry and its record; the copy keeps its own record.
    EXPECT_TRUE(wsDeleteProject("proj_saved"));
    EXPECT_EQ(recentNames(), (QStringList{"Never saved", "Poster Copy", "Never saved Copy"}));
    EXPECT_FALSE(*wsLoadProjectData("proj_saved"));
    EXPECT_TRUE(*wsLoadProjectData(*copy));
    EXPECT_FALSE(wsRenameProject("", "Name"));
}

// Records that fell off the 30 recent cards stay reachable: listed, opened, renamed and deleted.
TEST_F(ProjectStore, EveryStoredRecordIsReachable)
{
    const auto stored = storedProjectOf(twoLayerDocument());
    ASSERT_TRUE(stored);
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 100'000;
    for (int i = 0; i <= kMaxRecentProjects; ++i) {
        const QString id = "proj_" + QString::number(i);
        // Writes each record with its entry, dated one millisecond apart in the past, so proj_30
        // is newest.
        ASSERT_TRUE(storeProjectAndRecent(localStore(), id, *stored,
                                          RecentEntry{id, "Project " + QString::number(i), 64, 48, "", start + i}));
    }
    ASSERT_EQ(wsRecentProjects().size(), size_t(kMaxRecentProjects));
    // The full list includes records whose entries fell off the recent list, newest first, each
    // with the size stored for it.
    const auto all = wsAllProjects();
    ASSERT_EQ(all.size(), size_t(kMaxRecentProjects + 1));
    EXPECT_EQ(all.front().name, "Project 30");
    EXPECT_EQ(all.back().id, "proj_0");
    EXPECT_EQ(all.back().name, "Project 0");
    EXPECT_EQ(QSize(all.back().width, all.back().height), QSize(64, 48));

    // Renaming and opening work by id even for a project no longer among the recent cards.
    EXPECT_TRUE(wsRenameProject("proj_0", "Oldest"));
    EXPECT_EQ(wsProjectEntry("proj_0")->name, "Oldest");
    wsOpenProject(state, "proj_0");
    expectSameDocument(state.layers, twoLayerDocument());
    EXPECT_EQ(state.projects.at(state.activeTabIdx).name, "Oldest");

    EXPECT_TRUE(wsDeleteProject("proj_1"));
    EXPECT_FALSE(wsProjectEntry("proj_1"));
    EXPECT_FALSE(*wsLoadProjectData("proj_1"));
    EXPECT_EQ(wsAllProjects().size(), size_t(kMaxRecentProjects));
}

TEST_F(ProjectStore, OpeningARecentProjectRestoresTheWholeDocument)
{
    const ProjectDocument doc = twoLayerDocument();
    ASSERT_TRUE(wsSaveProjectData("proj_saved", doc));
    wsAddRecent("Saved", 64, 48, "", "proj_saved");
    // A different document is current first, so the test can see that opening replaces it.
    makeDocument(10, 10, {solidLayer("Other", 10, 10, 0xff000000)});

    wsOpenProject(state, "proj_saved");
    EXPECT_EQ(state.docW, 64);
    EXPECT_EQ(state.docH, 48);
    expectSameDocument(state.layers, doc);
    EXPECT_EQ(state.activeLayerIdx, 1);
    // Restoring starts a new history with one step and replaces the tab instead of adding one. The
    // tab takes its name from the entry.
    EXPECT_EQ(historyLabels(state), QStringList{"Restore Project"});
    EXPECT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(state.projects[0].name, "Saved");
    EXPECT_EQ(_liveProjectId(state), "proj_saved");
    EXPECT_TRUE(hooks.toasts.isEmpty());
}

// A record that cannot be read is never written over: the blank stand-in gets an id of its own
// and stays out of the store until edited; the record stays until the user deletes it.
TEST_F(ProjectStore, ARecordThatCannotBeOpenedGivesABlankDocumentOfTheEntrysSize)
{
    struct Case {
        const char* name;
        std::optional<StoredProject> record;
        bool unreadable;
    };
    // "no record" is an entry that was never saved, which is not an error. The other three are
    // records that exist but cannot be read.
    const Case cases[] = {
        {"no record", std::nullopt, false},
        {"broken JSON", StoredProject{"{\"docW\":", {}}, true},
        {"image missing", StoredProject{R"({"docW":10,"docH":10,"layers":[{"data":"abcd"}]})", {}}, true},
        {"no layers", StoredProject{R"({"docW":10,"docH":10,"layers":[]})", {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = newProjectId();
        if (c.record) {
            ASSERT_TRUE(localStore().putProject(id, *c.record, 0));
        }
        // The blank document takes the entry's size, 320 x 240.
        wsAddRecent("Lost", 320, 240, "", id);
        hooks.toasts.clear();
        wsOpenProject(state, id);
        EXPECT_EQ(state.docW, 320);
        EXPECT_EQ(state.docH, 240);
        ASSERT_EQ(state.layers.size(), 1u);
        EXPECT_EQ(state.layers[0].name, "Background");
        EXPECT_EQ(state.layers[0].canvas.pixel(319, 239), 0xffffffffu);
        EXPECT_EQ(historyLabels(state), QStringList{"New Document"});
        EXPECT_EQ(state.projects.at(state.activeTabIdx).name, "Lost");
        // Only an unreadable record makes the blank document take a new id and the placeholder
        // flag. This keeps the saved record from being overwritten.
        EXPECT_EQ(_liveProjectId(state) == id, !c.unreadable);
        EXPECT_EQ(state._placeholder, c.unreadable);
        ASSERT_EQ(hooks.toasts.size(), c.unreadable ? 1 : 0);
        if (c.unreadable) {
            EXPECT_TRUE(hooks.toasts[0].startsWith("Cannot open \"Lost\"")) << hooks.toasts[0].toStdString();
            // The unreadable record is byte for byte what was put there, and its entry remains.
            EXPECT_EQ((*localStore().getProject(id))->record, c.record->record);
            EXPECT_TRUE(wsProjectEntry(id));
        }
    }
}

// The record is read and decoded on a worker; the document changes only when the task finishes.
TEST_F(ProjectStore, OpeningACardReadsTheRecordOffTheInterfaceThread)
{
    ASSERT_TRUE(wsSaveProjectData("proj_saved", twoLayerDocument()));
    wsAddRecent("Saved", 64, 48, "", "proj_saved");
    makeDocument(10, 10, {solidLayer("Other", 10, 10, 0xff000000)});
    // Holds worker tasks in hooks.deferred instead of running them, so the state can be checked
    // while the open is still pending.
    hooks.deferTasks = true;
    wsOpenProject(state, "proj_saved");
    ASSERT_EQ(hooks.deferred.size(), 1u);
    EXPECT_EQ(hooks.deferred[0].label, QString::fromUtf8("Opening Saved\u2026"));
    EXPECT_EQ(state.layers.at(0).name, "Other");
    // Only running the queued task changes the layers.
    hooks.runDeferredTasks();
    expectSameDocument(state.layers, twoLayerDocument());
}

TEST_F(ProjectStore, AProjectOpenInATabIsShownRatherThanLoadedTwice)
{
    makeDocument(10, 10, {solidLayer("Mine", 10, 10, 0xff000000)});
    _setLiveProjectId(state, "proj_mine");
    ASSERT_TRUE(wsSaveProjectData("proj_mine", twoLayerDocument()));
    wsAddRecent("Mine renamed", 10, 10, "", "proj_mine");
    // The new tab becomes active, so reaching tab 0 proves the open switched tabs.
    newTab(state);

    wsOpenProject(state, "proj_mine");
    EXPECT_EQ(state.activeTabIdx, 0);
    // The tab keeps its layers in memory instead of loading the stored two-layer record. Only its
    // name follows the entry.
    EXPECT_EQ(state.layers.at(0).name, "Mine");
    EXPECT_EQ(state.projects.size(), 2u);
    EXPECT_EQ(state.projects[0].name, "Mine renamed");
}

TEST_F(ProjectStore, CreatingAProjectAddsItsEntryAtOnce)
{
    // Creating trims the name, opens the editor with one white layer, and adds an entry at once
    // with the live id and no thumbnail.
    wsCreateProject(state, 640, 480, "  Poster ");
    EXPECT_TRUE(state.editorShown);
    EXPECT_EQ(state.docW, 640);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].canvas.pixel(0, 0), 0xffffffffu);
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"});
    EXPECT_EQ(state.projects.at(state.activeTabIdx).name, "Poster");
    const auto list = wsRecentProjects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, _liveProjectId(state));
    EXPECT_EQ(list[0].name, "Poster");
    EXPECT_EQ(QSize(list[0].width, list[0].height), QSize(640, 480));
    EXPECT_EQ(list[0].thumb, "");

    // A name of only spaces becomes "Untitled", and each creation gets a new id.
    wsCreateProject(state, 100, 100, "   ");
    EXPECT_EQ(recentNames(), (QStringList{"Untitled", "Poster"}));
    EXPECT_NE(wsRecentProjects()[0].id, list[0].id);
}

TEST_F(ProjectStore, NewProjectSizeFields)
{
    struct Case {
        const char* w;
        const char* h;
        std::optional<QSize> size; // nothing: refused, with a message naming the range
    };
    // "0", an empty field and text that is not a number fall back to 1920 or 1080. Spaces around a
    // number are ignored. Values below 1 or above 16000 are refused.
    const Case cases[] = {
        {"0", "", QSize(1920, 1080)},  {"abc", "720", QSize(1920, 720)}, {" 800 ", "600", QSize(800, 600)},
        {"-5", "10", std::nullopt},    {"16001", "10", std::nullopt},    {"16000", "1", QSize(16000, 1)},
        {"20000", "20000", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto size = wsNewProjectSize(c.w, c.h);
        ASSERT_EQ(bool(size), c.size.has_value()) << c.w << " x " << c.h;
        if (size)
            EXPECT_EQ(*size, *c.size);
        else
            EXPECT_EQ(size.error().message, "Width and height must be whole numbers from 1 to 16000 px");
    }
}

TEST_F(ProjectStore, AnImageDroppedOnTheWelcomeScreenOpensAsItsOwnProject)
{
    // The name has two dots, so the tab name, which drops only the last extension, is tested.
    const QString path = dataDir.filePath("holiday.beach.png");
    const Surface picture = patternSurface(48, 32, Alpha::Varying);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*encodeImage(picture, ImageFormat::Png));
    }
    makeDocument(10, 10, {solidLayer("Other", 10, 10, 0xff000000)});
    // A live id is set first, so the test can check that the image becomes a project of its own.
    _setLiveProjectId(state, "proj_other");

    wsOpenImageFile(state, path);
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(48, 32));
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "holiday.beach.png");
    EXPECT_TRUE(surfacesMatch(state.layers[0].canvas, picture));
    // The layer keeps the whole file name; the tab name drops the extension.
    EXPECT_EQ(state.projects.at(state.activeTabIdx).name, "holiday.beach");
    EXPECT_EQ(historyLabels(state), QStringList{"Open Image"});
    EXPECT_NE(_liveProjectId(state), "proj_other");
    EXPECT_FALSE(_liveProjectId(state).isEmpty());

    const QString junk = dataDir.filePath("junk.png");
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image");
    }
    // A file that is not an image leaves the open document as it was and only shows a toast.
    wsOpenImageFile(state, junk);
    EXPECT_EQ(state.layers[0].name, "holiday.beach.png");
    EXPECT_EQ(hooks.toasts.back(), "Cannot open \"junk.png\": Not an image file");
}

} // namespace
} // namespace tc
