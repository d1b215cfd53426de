/*
 * Exercises AutoSaver against a local project store set up by StoreFixture. Each save hands the
 * editor state to the saver, waits for its background work and then delivers the result callback.
 * The tests then read back stored records, recent entries and thumbnails, and count image encodes,
 * covering per-tab records, parked tabs, gestures in progress, placeholder documents and a store
 * that cannot be opened. The last test restarts this program as a child that saves without pause,
 * kills it with SIGKILL at random moments over six rounds, then requires the store to pass its
 * integrity check with every record and recent entry readable and whole.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/tabs.h"
#include "io/auto_save.h"
#include "io/codec_fixtures.h"
#include "io/image_codec.h"
#include "io/store_fixture.h"
#include "support/pixel_compare.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <thread>

// The process environment, which spawnChild copies into the child's environment.
extern char** environ;

namespace tc {
namespace {

using test::Alpha;
using test::patternSurface;
using test::StoreFixture;
using test::surfacesMatch;

class AutoSave : public StoreFixture {
protected:
    // One save, with its result delivered as the interface thread would get it.
    void save()
    {
        saver.onAutoSaveTimer(state);
        saver.waitForIdle();
        // The result reaches `results` through a posted event, so the posted events are sent only
        // after waitForIdle has let the background save finish.
        QCoreApplication::sendPostedEvents();
    }
    std::optional<ProjectDocument> stored(const QString& id)
    {
        // A failed load and a missing record both come back as nullopt.
        auto loaded = wsLoadProjectData(id);
        return loaded ? std::move(*loaded) : std::nullopt;
    }

    std::vector<AutoSaveResult> results;
    // Collects every result in delivery order; tests clear it to look at one save alone.
    AutoSaver saver{[this](const AutoSaveResult& r) { results.push_back(r); }};
};

TEST_F(AutoSave, WritesTheLiveDocumentWithItsRecentEntry)
{
    Layer top = solidLayer("Top", 30, 20, 0xff00ff00, 10, 5);
    top.canvas = patternSurface(30, 20, Alpha::Varying);
    makeDocument(480, 240, {top, solidLayer("Bottom", 480, 240, 0xff0000ff)});
    renameTab(state, 0, "Beach");
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    save();

    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    const QString id = _liveProjectId(state);
    EXPECT_EQ(results[0].projectId, id);
    const auto doc = stored(id);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->layers.size(), 2u);
    EXPECT_TRUE(surfacesMatch(doc->layers[0].canvas, top.canvas));
    EXPECT_EQ(doc->layers[0].x, 10);

    const auto list = wsRecentProjects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], results[0].entry);
    EXPECT_EQ(list[0].name, "Beach");
    EXPECT_EQ(QSize(list[0].width, list[0].height), QSize(480, 240));
    EXPECT_GE(list[0].date, before);
    ASSERT_TRUE(list[0].thumb.startsWith("data:image/jpeg;base64,"));
    const auto thumb = decodeDataUrl(list[0].thumb);
    ASSERT_TRUE(thumb);
    // The 480 by 240 document is halved to 240 by 120. Thumbnail point (200, 100) maps to document
    // point (400, 200), outside the 30 by 20 Top layer at (10, 5), so only the blue Bottom shows,
    // within 8 to allow for JPEG loss.
    EXPECT_EQ(thumb->size(), QSize(240, 120));
    EXPECT_TRUE(test::rgbaNear(test::rgbaAt(*thumb, 200, 100), {0, 0, 255, 255}, 8));
}

TEST_F(AutoSave, SmallDocumentsAreNotEnlargedInTheirThumbnail)
{
    makeDocument(100, 40, {solidLayer("L", 100, 40, 0xffff0000)});
    save();
    const auto thumb = decodeDataUrl(wsRecentProjects().at(0).thumb);
    ASSERT_TRUE(thumb);
    // A 100 by 40 document keeps its size, whereas the 480 by 240 one above was halved.
    EXPECT_EQ(thumb->size(), QSize(100, 40));
}

TEST_F(AutoSave, OnlyLayersWhosePixelsChangedAreEncodedAgain)
{
    makeDocument(64, 48, {solidLayer("A", 64, 48, 0xffff0000), solidLayer("B", 64, 48, 0xff00ff00),
                          solidLayer("C", 64, 48, 0xff0000ff)});
    save();
    const QString id = _liveProjectId(state);
    const auto hashesBefore = localStore().imageHashes(id);
    const long long encodesBefore = encodedImageCacheStats().encodes;

    state.layers[1].canvas.fill(0xff808080);
    state.layers[2].x = 12; // moving is no pixel change
    pushHistory(state, "Edit");
    save();

    // Only layer B's pixels changed, so exactly one image is encoded. Of the three stored hashes,
    // the two for A and C stay the same.
    EXPECT_EQ(encodedImageCacheStats().encodes - encodesBefore, 1);
    const auto hashesAfter = localStore().imageHashes(id);
    ASSERT_EQ(hashesAfter.size(), 3u);
    std::vector<QByteArray> kept;
    // set_intersection needs both hash lists in sorted order to count the shared ones.
    std::set_intersection(hashesBefore.begin(), hashesBefore.end(), hashesAfter.begin(), hashesAfter.end(),
                          std::back_inserter(kept));
    EXPECT_EQ(kept.size(), 2u);
    const auto doc = stored(id);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->layers[1].canvas.pixel(0, 0), 0xff808080u);
    EXPECT_EQ(doc->layers[2].x, 12);
}

TEST_F(AutoSave, EveryDocumentKeepsItsOwnRecord)
{
    makeDocument(40, 30, {solidLayer("A", 40, 30, 0xffff0000)});
    save();
    const QString a = _liveProjectId(state);

    // Opening a new document and opening a new tab each give the live document a fresh project id.
    createNewDoc(state, {"50", "20", NewDocBackground::Black});
    save();
    const QString b = _liveProjectId(state);
    EXPECT_NE(b, a);

    newTab(state);
    state.layers[0].name = "C";
    save();
    const QString c = _liveProjectId(state);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);

    // Leaving a tab before its save is due: the next save takes the parked document as well.
    switchTab(state, 1);
    state.layers[0].name = "B edited";
    pushHistory(state, "Rename");
    switchTab(state, 2);
    // Tab 1 was left with an unsaved rename, so this save of tab 2 writes b as well. a keeps its
    // first save, and c is the newest recent entry.
    save();

    EXPECT_EQ(stored(a)->layers.at(0).name, "A");
    EXPECT_EQ(stored(b)->layers.at(0).name, "B edited");
    EXPECT_EQ(stored(c)->layers.at(0).name, "C");
    EXPECT_EQ(stored(b)->docW, 50);
    EXPECT_EQ(wsRecentProjects().at(0).id, c);
    EXPECT_EQ(wsRecentProjects().size(), 3u);

    // An unchanged parked tab is not written again.
    results.clear();
    // Nothing changed anywhere, so only the live tab c gets a result and b is not written again.
    save();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].projectId, c);
}

TEST_F(AutoSave, WaitsForAGestureToEnd)
{
    makeDocument(20, 10, {solidLayer("L", 20, 10, 0xffff0000)});
    // While a gesture is in progress the save is skipped entirely, with no result; it runs on the
    // next timer once the gesture ends.
    state.isDrawing = true;
    save();
    EXPECT_TRUE(results.empty());
    state.isDrawing = false;
    save();
    EXPECT_EQ(results.size(), 1u);
}

// A blank document nobody asked for (the editor shown with nothing open, the stand-in for a
// record that cannot be read) is stored only after its first edit, and never over that record.
TEST_F(AutoSave, PlaceholdersAreStoredOnlyOnceEdited)
{
    launchEditor(state);
    ASSERT_TRUE(state._placeholder);
    save();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(localStore().projectIds().empty());

    // Parked in a tab and shown again, it is still nobody's.
    newTab(state);
    switchTab(state, 0);
    results.clear();
    save();
    // Only the empty tab made by newTab, now parked, is written; the placeholder shown again gets
    // no record.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].projectId, _liveProjectId(state));
    EXPECT_EQ(localStore().projectIds().size(), 1u);

    // A record whose JSON cannot be parsed. Opening it shows a placeholder, so the next save
    // writes nothing.
    const StoredProject broken{"{\"docW\":", {}};
    ASSERT_TRUE(localStore().putProject("proj_broken", broken, 0));
    wsAddRecent("Broken", 40, 30, "", "proj_broken");
    wsOpenProject(state, "proj_broken");
    results.clear();
    save();
    EXPECT_TRUE(results.empty());

    state.layers[0].canvas.fill(0xff00ff00);
    pushHistory(state, "Fill");
    // After the edit, the placeholder is stored under a new id, and the unreadable record stays
    // exactly as it was.
    save();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].projectId, "proj_broken");
    EXPECT_EQ(stored(results[0].projectId)->layers.at(0).canvas.pixel(0, 0), 0xff00ff00u);
    EXPECT_EQ((*localStore().getProject("proj_broken"))->record, broken.record);
}

TEST_F(AutoSave, AnUnusableStoreFailsQuietlyAndKeepsTheDocument)
{
    // A regular file where the data directory should be makes the store unusable.
    const QString blocked = dataDir.filePath("blocked");
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qputenv("TINCTORA_DATA_DIR", blocked.toLocal8Bit());
    makeDocument(20, 10, {solidLayer("L", 20, 10, 0xffff0000)});
    save();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok);
    // The interface shows why, lastingly (see the window's test); the model says nothing itself.
    EXPECT_TRUE(autoSaveFailureText(results[0]).contains("blocked")) << autoSaveFailureText(results[0]).toStdString();
    EXPECT_TRUE(hooks.toasts.isEmpty());
    // The failed save leaves the document's layers in place and adds no recent entry.
    EXPECT_EQ(state.layers.size(), 1u);
    EXPECT_TRUE(wsRecentProjects().empty());
}

// ---- a save killed at random moments ----

constexpr const char* kChildVariable = "TC_AUTOSAVE_CHILD";

uint32_t colourOf(int generation)
{
    // An opaque colour that varies with the generation; only the low 24 bits of the product are
    // kept.
    return 0xff000000u | (uint32_t(generation * 2654435761u) & 0x00ffffffu);
}

uint32_t greyOf(int generation)
{
    // A grey whose level is generation * 37 cut to 8 bits. For example, generation 7 gives 259 &
    // 0xff = 3, so 0xff030303.
    const uint32_t v = uint32_t(generation * 37) & 0xff;
    return 0xff000000u | v << 16 | v << 8 | v;
}

QSize sizeOf(int generation)
{
    // Widths run from 24 to 40 and heights from 16 to 20; for example, generation 20 gives 27 by
    // 16.
    return QSize(24 + generation % 17, 16 + generation % 5);
}

// A document whose every pixel follows from its top layer's name, so that a record read back
// shows whether it is whole.
void makeGeneration(EditorState& state, int generation)
{
    const QSize size = sizeOf(generation);
    Layer layer("gen " + QString::number(generation), size.width(), size.height());
    layer.canvas.fill(colourOf(generation));
    // Odd generations also get a mask, and x is the generation mod 9. Replacing layer 0 and
    // pushing history is what lets the saver see the change.
    if (generation % 2) {
        layer.mask = Surface(size.width(), size.height());
        layer.mask->fill(greyOf(generation));
    }
    layer.x = generation % 9;
    state.layers.at(0) = std::move(layer);
    pushHistory(state, "Paint");
}

void expectWholeRecord(const QString& id, const ProjectDocument& doc)
{
    SCOPED_TRACE(id.toStdString());
    ASSERT_EQ(doc.layers.size(), 2u);
    const Layer& top = doc.layers[0];
    ASSERT_TRUE(top.name.startsWith("gen "));
    // The name carries the generation after its four-character prefix. Every other property is
    // recomputed from it, so a record mixing two generations fails.
    const int generation = top.name.mid(4).toInt();
    EXPECT_EQ(top.canvas.size(), sizeOf(generation));
    EXPECT_EQ(top.x, generation % 9);
    Surface expected(top.width(), top.height());
    expected.fill(colourOf(generation));
    EXPECT_TRUE(surfacesMatch(top.canvas, expected));
    ASSERT_EQ(top.mask.has_value(), generation % 2 == 1);
    if (top.mask) {
        expected.fill(greyOf(generation));
        EXPECT_TRUE(surfacesMatch(*top.mask, expected));
    }
    Surface white(doc.layers[1].width(), doc.layers[1].height());
    white.fill(0xffffffff);
    // The Background layer of the child's documents is always white.
    EXPECT_TRUE(surfacesMatch(doc.layers[1].canvas, white));
}

// Run only as the child of the test below: saves edit after edit, several projects, until killed.
TEST(AutoSaveKill, DISABLED_ChildSavesUntilKilled)
{
    // Skips unless the parent set the child variable, so a run that includes disabled tests does
    // not enter the endless loop below.
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "runs as the child of AutoSaveKilled";
    EditorState state;
    AutoSaver saver;
    for (int generation = 0;; ++generation) {
        // Every fifth generation opens a new 64 by 48 tab whose 1 by 1 top layer makeGeneration
        // then replaces, so each child makes new projects. Later switches to the second newest tab
        // leave the newest parked with unsaved edits.
        if (generation % 5 == 0) {
            DocumentReplacement doc;
            doc.docW = 64;
            doc.docH = 48;
            doc.layers.push_back(Layer("gen", 1, 1));
            Layer background("Background", 64, 48);
            background.canvas.fill(0xffffffff);
            doc.layers.push_back(std::move(background));
            doc.historyLabel = "New Document";
            openDocumentInNewTab(state, std::move(doc), "");
        }
        makeGeneration(state, generation);
        // Switching tabs now and then leaves parked documents for the saver as well.
        if (generation % 3 == 0 && state.projects.size() > 1)
            switchTab(state, int(state.projects.size()) - 2);
        saver.onAutoSaveTimer(state);
        // Waiting only on every fourth save lets the other saves overlap later edits. Generation 0
        // waits, so its save is done before the parent reads "saved 0".
        if (generation % 4 == 0)
            saver.waitForIdle();
        // Flushed at once, since stdout is a pipe and the parent counts these lines while the
        // child runs.
        std::printf("saved %d\n", generation);
        std::fflush(stdout);
    }
}

class AutoSaveKilled : public StoreFixture {
protected:
    // Starts this test program as the saving child; its standard output comes through `out`.
    pid_t spawnChild(int& out)
    {
        char exe[4096];
        // readlink does not end the path with a zero byte, hence the room kept for one and the
        // assignment below.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0)
            return -1;
        exe[n] = 0;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        // The copied environment plus the child variable, so the child test does not skip.
        env.push_back(std::string(kChildVariable) + "=1");
        std::vector<char*> envp;
        for (auto& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=AutoSaveKill.DISABLED_ChildSavesUntilKilled";
        std::string disabled = "--gtest_also_run_disabled_tests";
        // Runs only the disabled child test.
        char* argv[] = {exe, filter.data(), disabled.data(), nullptr};
        int fds[2];
        if (pipe(fds) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            // In the child, standard output goes into the pipe. If execve returns, the child
            // leaves with 127 through _exit, skipping the parent's exit handlers.
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execve(exe, argv, envp.data());
            _exit(127);
        }
        // The parent closes its copy of the write end, so reads see end of file once the child
        // dies.
        close(fds[1]);
        out = fds[0];
        return pid;
    }

    // Reads the child's output until it reports `saves` saves; false when it ended or went
    // silent first (a generous guard, not a measurement).
    static bool waitForSaves(int fd, int saves)
    {
        std::string seen;
        int count = 0;
        while (count < saves) {
            pollfd p{fd, POLLIN, 0};
            // Waits up to 60 seconds for output; a timeout, an error or end of file means the
            // child ended or went silent.
            if (poll(&p, 1, 60'000) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            seen.append(buffer, size_t(n));
            size_t at;
            // Each marker found is counted and removed along with what precedes it. A marker split
            // across two reads stays in `seen` until the rest of it arrives.
            while ((at = seen.find("saved ")) != std::string::npos) {
                ++count;
                seen.erase(0, at + 6);
            }
        }
        return true;
    }
};

TEST_F(AutoSaveKilled, EveryRecordReadsBackWhole)
{
    // A fresh seed on each run, printed on failure so the same kill timings can be replayed.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 6; ++round) {
        int out = -1;
        const pid_t child = spawnChild(out);
        ASSERT_GT(child, 0);
        // Waits for between 1 and 6 reported saves.
        const bool saving = waitForSaves(out, 1 + int(random() % 6));
        // Then a random moment later, most likely in the middle of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40'000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(out);
        // Checked only after the child is killed and reaped, so a failing round leaves no process
        // behind.
        ASSERT_TRUE(saving) << "the child stopped saving in round " << round;
        // The child must have died from this SIGKILL, not exited on its own.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    LocalStore store(localStorePath());
    ASSERT_TRUE(store.isOpen());
    EXPECT_TRUE(store.checkIntegrity());
    const std::vector<QString> ids = store.projectIds();
    // Each child finishes its generation 0 save, in a tab it opened, before reporting it, so six
    // rounds leave at least six records.
    EXPECT_GE(ids.size(), 6u);
    for (const QString& id : ids) {
        const auto loaded = wsLoadProjectData(id);
        ASSERT_TRUE(loaded) << id.toStdString() << ": " << loaded.error().message;
        // The load must succeed and find a record, which must then be whole.
        ASSERT_TRUE(*loaded);
        expectWholeRecord(id, **loaded);
    }
    const auto recent = wsRecentProjects();
    EXPECT_FALSE(recent.empty());
    // Every recent entry must point at a record that exists in the store.
    for (const RecentEntry& entry : recent)
        EXPECT_NE(std::find(ids.begin(), ids.end(), entry.id), ids.end()) << entry.id.toStdString();
}

} // namespace
} // namespace tc
