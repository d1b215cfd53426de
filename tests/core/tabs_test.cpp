/*
 * Tests for project tabs. Each tab parks a document (its layers, size and project id) while one
 * document is live in the editor state, and switching, closing, creating, renaming and opening
 * move documents between the live state and the parked list. Switching back to a tab starts its
 * history again with an "Open" entry, closing the active tab makes a neighbour live, and the last
 * tab cannot be closed. A smart object's source opens in a tab of its own and, when that tab
 * closes, is written back into its layer, which is found by identity wherever the document and the
 * layer have moved since.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/tabs.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::historyLabels;

using test::EditorFixture;

constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;

// Tab names in tab order, for comparing whole lists.
QStringList tabNames(const EditorState& state)
{
    QStringList names;
    for (const ProjectTab& t : state.projects)
        names << t.name;
    return names;
}


class Tabs : public EditorFixture {
protected:
    // Three tabs whose documents are told apart by their top layer's name; the second is active.
    void makeThreeTabs()
    {
        makeDocument(40, 30, {solidLayer("A", 40, 30, kRed)});
        // newTab makes the new document live, so the rename applies to the new tab's only layer.
        newTab(state);
        state.layers[0].name = "B";
        newTab(state);
        state.layers[0].name = "C";
        // Switching parks C's document in tab 2 and makes B's document live again.
        switchTab(state, 1);
        // Clears the toasts newTab produced, so the tests can check that closing adds none.
        hooks.toasts.clear();
    }
    // at() throws if the live document has no layers rather than reading past the end.
    QString liveDocument() const { return state.layers.at(0).name; }
};

// One closing scenario: the active tab, the tab closed, the expected active index afterwards, the
// live top-layer name and the tab names left.
struct CloseCase {
    int active;
    int close;
    int activeAfter;
    const char* live;
    QStringList tabsAfter;
};

// Lets gtest print a failing parameter by its two indices instead of its bytes.
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << "active " << c.active << ", close " << c.close;
}

class TabClosing : public Tabs, public testing::WithParamInterface<CloseCase> {};

TEST_P(TabClosing, KeepsOrRestoresTheRightDocument)
{
    const CloseCase& c = GetParam();
    makeThreeTabs();
    switchTab(state, c.active);
    closeTab(state, c.close);
    EXPECT_EQ(state.activeTabIdx, c.activeAfter);
    EXPECT_EQ(liveDocument(), c.live);
    EXPECT_EQ(tabNames(state), c.tabsAfter);
    // Closing any tab while another remains shows no toast.
    EXPECT_TRUE(hooks.toasts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ThreeTabs, TabClosing,
                         testing::Values(
                             // before the active one: the same document stays live
                             CloseCase{1, 0, 0, "B", {"Untitled 2", "Untitled 3"}},
                             // the active one: the next takes its place
                             CloseCase{1, 1, 1, "C", {"Untitled", "Untitled 3"}},
                             CloseCase{1, 2, 1, "B", {"Untitled", "Untitled 2"}},
                             // the active last one: the one before takes its place
                             CloseCase{2, 2, 1, "B", {"Untitled", "Untitled 2"}}));

TEST_F(Tabs, TheLastTabCannotBeClosed)
{
    makeDocument(40, 30, {solidLayer("A", 40, 30, kRed)});
    ASSERT_EQ(state.projects.size(), 1u);
    closeTab(state, 0);
    // The refusal only shows a toast; the tab and its document stay.
    EXPECT_EQ(hooks.toasts, QStringList{"Cannot close the last tab"});
    EXPECT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(liveDocument(), "A");
}

TEST_F(Tabs, NextAndPreviousWrapAround)
{
    struct Case {
        int from;
        void (*step)(EditorState&);
        int to;
    };
    // Next from the last tab wraps to 0, and previous from 0 wraps to the last, 2.
    const Case cases[] = {{2, nextTab, 0}, {0, nextTab, 1}, {0, previousTab, 2}, {1, previousTab, 0}};
    makeThreeTabs();
    for (const Case& c : cases) {
        switchTab(state, c.from);
        c.step(state);
        EXPECT_EQ(state.activeTabIdx, c.to) << "from " << c.from;
        // Tab i's top layer is named 'A' + i, so the live name shows which document was switched
        // in.
        EXPECT_EQ(liveDocument(), QString(QChar(u'A' + c.to)));
    }
}

TEST_F(Tabs, NextAndPreviousDoNothingWithOneTab)
{
    makeDocument(40, 30, {solidLayer("A", 40, 30, kRed)});
    // With one tab neither step switches, so history is not restarted as "Open".
    for (auto step : {nextTab, previousTab}) {
        step(state);
        EXPECT_EQ(state.activeTabIdx, 0);
        EXPECT_EQ(historyLabels(state), QStringList{"New Document"});
    }
}

TEST_F(Tabs, SwitchingBackStartsAHistoryWithOpen)
{
    makeThreeTabs();
    state.layers[0].x = 7; // parked with the tab, not with history
    pushHistory(state, "Move");
    // Leaving the tab and coming back drops its history, leaving only "Open", while the moved
    // position survives with the parked layers.
    switchTab(state, 0);
    switchTab(state, 1);
    EXPECT_EQ(historyLabels(state), QStringList{"Open"});
    EXPECT_EQ(state.layers[0].x, 7);
    // The tool is "move" after switching back.
    EXPECT_EQ(state.tool, "move");
}

TEST_F(Tabs, ParkedDocumentsSharePixelsUntilOneSideIsWritten)
{
    makeDocument(40, 30, {solidLayer("A", 40, 30, kRed)});
    // Kept to check that parking the document in newTab copies no pixels.
    const Surface before = state.layers[0].canvas;
    newTab(state);
    EXPECT_TRUE(state.projects[0].layers[0].canvas.sharesPixelsWith(before));
    switchTab(state, 0);
    EXPECT_TRUE(state.layers[0].canvas.sharesPixelsWith(before));
    // Filling writes the live canvas, which separates it; the parked layer and before keep kRed.
    state.layers[0].canvas.fill(kBlue);
    EXPECT_EQ(state.projects[0].layers[0].canvas.pixel(3, 3), kRed);
    EXPECT_EQ(before.pixel(3, 3), kRed);
}

TEST_F(Tabs, NewTabMakesAWhiteDocumentNamedAfterTheCounter)
{
    makeDocument(40, 30, {solidLayer("A", 40, 30, kRed)});
    state.tool = "brush";
    // Each new tab is a 1200 x 800 document with one white "Background" layer, a fresh "New
    // Document" history and the move tool, even though the tool was "brush".
    newTab(state);
    newTab(state);
    EXPECT_EQ(tabNames(state), (QStringList{"Untitled", "Untitled 2", "Untitled 3"}));
    EXPECT_EQ(hooks.toasts, (QStringList{"New project: Untitled 2", "New project: Untitled 3"}));
    EXPECT_EQ(state.activeTabIdx, 2);
    EXPECT_EQ(state.docW, 1200);
    EXPECT_EQ(state.docH, 800);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Background");
    EXPECT_EQ(state.layers[0].canvas.pixel(600, 400), 0xffffffffu);
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"});
    EXPECT_EQ(state.tool, "move");
    // The first document stays parked in projects[0] unchanged.
    EXPECT_EQ(state.projects[0].layers.at(0).name, "A");
}

// A tab restored under a counted name (from an earlier run) is never named twice.
TEST_F(Tabs, CountedNamesSkipThoseOpenTabsCarry)
{
    makeDocument(40, 30, {solidLayer("A", 40, 30, kRed)});
    // Trace of the counter skipping taken names: "Untitled 2" is taken, so newTab gets "Untitled
    // 3". createNewDoc opens the third tab, which is renamed "Untitled 5", so the next two counted
    // names are 6 and 7.
    renameTab(state, 0, "Untitled 2");
    newTab(state);
    createNewDoc(state, {"10", "10", NewDocBackground::White});
    renameTab(state, 2, "Untitled 5");
    _openTabForNextDocument(state, "");
    newTab(state);
    EXPECT_EQ(tabNames(state), (QStringList{"Untitled 2", "Untitled 3", "Untitled 5", "Untitled 6", "Untitled 7"}));
}

TEST_F(Tabs, ProjectIdsStayWithTheirDocuments)
{
    makeDocument(40, 30, {solidLayer("A", 40, 30, kRed)});
    // Ids belong to the live document; the document newTab creates starts with none.
    _setLiveProjectId(state, "proj_A");
    newTab(state);
    EXPECT_EQ(_liveProjectId(state), "");
    _setLiveProjectId(state, "proj_B");

    // A new document starts without a record of its own; the parked one keeps its id.
    createNewDoc(state, {"64", "48", NewDocBackground::White});
    // wsActiveProjectId follows the live document's id, empty for the new document.
    EXPECT_EQ(state.wsActiveProjectId, "");
    EXPECT_EQ(_liveProjectId(state), "");
    EXPECT_EQ(state.projects[1].projectId, "proj_B");

    struct Step {
        int tab;
        const char* id;
    };
    // Switching brings each tab's own id back both as the live id and as wsActiveProjectId.
    for (const Step s : {Step{0, "proj_A"}, Step{2, ""}, Step{1, "proj_B"}}) {
        switchTab(state, s.tab);
        EXPECT_EQ(_liveProjectId(state), s.id) << "tab " << s.tab;
        EXPECT_EQ(state.wsActiveProjectId, s.id);
    }
    EXPECT_EQ(state.projects[0].projectId, "proj_A");
}

TEST_F(Tabs, RenamingTakesTrimmedNonBlankNames)
{
    makeDocument(40, 30, {solidLayer("A", 40, 30, kRed)});
    // Names are trimmed. A blank name or a tab index out of range returns false and changes
    // nothing.
    EXPECT_TRUE(renameTab(state, 0, "  Holiday  "));
    EXPECT_FALSE(renameTab(state, 0, "   "));
    EXPECT_FALSE(renameTab(state, 3, "Elsewhere"));
    EXPECT_EQ(tabNames(state), QStringList{"Holiday"});

    // renameTabPrompt proposes the current name, trims the answer like renameTab, and adds no
    // history.
    hooks.answers.push_back(QString(" Trip "));
    renameTabPrompt(state, 0);
    EXPECT_EQ(hooks.prompts, QStringList{"Rename tab:"});
    EXPECT_EQ(hooks.proposals, QStringList{"Holiday"});
    EXPECT_EQ(tabNames(state), QStringList{"Trip"});
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"});
}

class SmartObjectSource : public EditorFixture {
protected:
    // A document whose active layer "Logo" is a smart object: 50 x 40 red pixels at (30, 20)
    // made from an 80 x 60 blue source.
    void SetUp() override
    {
        // The source, 80 x 60, differs in size from the 50 x 40 layer, so the write-back's change
        // of size shows.
        Layer logo = solidLayer("Logo", 50, 40, kRed, 30, 20);
        logo.isSmartObject = true;
        logo._smartOriginal = Surface(80, 60);
        logo._smartOriginal->fill(kBlue);
        // Opacity and position are checked after the write-back to show they survive it.
        logo.opacity = 0.5;
        makeDocument(200, 100, {solidLayer("Top", 10, 10, kRed), std::move(logo)});
        // Index 1 is the smart object, below "Top".
        state.activeLayerIdx = 1;
        // Recorded to check that opening the source advances the counter by exactly one.
        tabsBefore = state._tabCounter;
    }
    int tabsBefore = 0;
};

TEST_F(SmartObjectSource, OpensInATabThatWritesBackWhenClosed)
{
    editSmartObjectSource(state);
    // The source tab is named after the layer and becomes live at the source's size, with one
    // layer and its own history.
    EXPECT_EQ(tabNames(state), (QStringList{"Untitled", QString::fromUtf8("\u25c8 Logo (Source)")}));
    EXPECT_EQ(state._tabCounter, tabsBefore + 1);
    EXPECT_EQ(state.docW, 80);
    EXPECT_EQ(state.docH, 60);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Smart Object Source");
    EXPECT_EQ(historyLabels(state), QStringList{"Edit Smart Object"});
    EXPECT_EQ(hooks.toasts.value(0), QString::fromUtf8("Editing smart object source \u2014 close tab to apply changes back"));

    state.layers[0].canvas.fill(kGreen);
    // Closing the active source tab makes tab 0 live again and writes the source into Logo. The
    // canvas takes the source's 80 x 60 size and the stored original is replaced too, while
    // position and opacity stay.
    closeTab(state, 1);
    EXPECT_EQ(hooks.toasts.value(1), "Smart object source updated");
    ASSERT_EQ(state.projects.size(), 1u);
    const Layer& logo = state.layers.at(1);
    EXPECT_EQ(logo.name, "Logo");
    EXPECT_EQ(logo.canvas.size(), QSize(80, 60));
    EXPECT_EQ(logo.canvas.pixel(79, 59), kGreen);
    EXPECT_EQ(logo._smartOriginal->pixel(0, 0), kGreen);
    EXPECT_EQ(QPointF(logo.x, logo.y), QPointF(30, 20));
    EXPECT_EQ(logo.opacity, 0.5);
}

TEST_F(SmartObjectSource, WritesIntoTheLiveDocumentWhenItsTabIsActive)
{
    editSmartObjectSource(state);
    state.layers[0].canvas.fill(kGreen);
    // With the source tab not live, the write-back goes into the live document as an "Update Smart
    // Object" entry after the "Open" from switching back.
    switchTab(state, 0);
    closeTab(state, 1);
    EXPECT_EQ(state.layers.at(1).canvas.pixel(0, 0), kGreen);
    EXPECT_EQ(historyLabels(state), (QStringList{"Open", "Update Smart Object"}));
}

TEST_F(SmartObjectSource, FollowsItsTabWhenAnEarlierTabCloses)
{
    // The smart object's document moves to a second tab, so that a tab before it can close.
    const std::vector<Layer> document = state.layers;
    newTab(state);
    state.docW = 200;
    state.docH = 100;
    state.layers = document;
    state.activeLayerIdx = 1;
    editSmartObjectSource(state); // tabs: Untitled, Untitled 2 (the original), source
    state.layers[0].canvas.fill(kGreen);
    // Closing tab 0 moves the original to index 0 and the source to 1; the write-back must follow
    // both.
    closeTab(state, 0);
    ASSERT_EQ(tabNames(state), (QStringList{"Untitled 2", QString::fromUtf8("\u25c8 Logo (Source)")}));
    closeTab(state, 1);
    EXPECT_EQ(hooks.toasts.back(), "Smart object source updated");
    EXPECT_EQ(tabNames(state), QStringList{"Untitled 2"});
    EXPECT_EQ(state.layers.at(1).canvas.pixel(0, 0), kGreen);
}

TEST_F(SmartObjectSource, NothingIsWrittenOnceTheOriginalTabIsGone)
{
    newTab(state);
    switchTab(state, 0);
    editSmartObjectSource(state); // tabs: original, Untitled 2, source
    // The source's original document is closed first, so closing the source afterwards writes
    // nothing and shows no toast.
    closeTab(state, 0);
    hooks.toasts.clear();
    closeTab(state, 1);
    EXPECT_TRUE(hooks.toasts.isEmpty());
    EXPECT_EQ(tabNames(state), QStringList{"Untitled 2"});
}

// The layer is found by identity: layers added in the meantime shift its index, and a layer
// that is gone takes nothing.
TEST_F(SmartObjectSource, WritesIntoItsOwnLayerWhereverItMoved)
{
    editSmartObjectSource(state);
    switchTab(state, 0);
    addLayer(state); // on top: the smart object moves from index 1 to 2
    const QString added = state.layers[0].name;
    const uint32_t addedPixel = state.layers[0].canvas.pixel(0, 0);
    switchTab(state, 1);
    state.layers[0].canvas.fill(kGreen);
    // The write-back finds Logo at index 2 and leaves the added layer's pixels alone.
    closeTab(state, 1);
    ASSERT_EQ(state.layers.size(), 3u);
    EXPECT_EQ(state.layers[0].name, added);
    EXPECT_EQ(state.layers[0].canvas.pixel(0, 0), addedPixel);
    EXPECT_EQ(state.layers[2].name, "Logo");
    EXPECT_EQ(state.layers[2].canvas.pixel(0, 0), kGreen);

    editSmartObjectSource(state); // the active layer is the new one, not a smart object
    // Refused: no tab is added.
    EXPECT_EQ(state.projects.size(), 1u);
    state.activeLayerIdx = 2;
    // Opens a second source tab for Logo; Logo is then deleted from the original document before
    // the source closes.
    editSmartObjectSource(state);
    switchTab(state, 0);
    state.activeLayerIdx = 2;
    deleteLayer(state);
    const auto layersBefore = state.layers.size();
    // The layer is gone, so a toast explains and the document keeps its layer count.
    closeTab(state, 1);
    EXPECT_EQ(hooks.toasts.back(), "The smart object's layer is gone; its source edits were not applied");
    EXPECT_EQ(state.layers.size(), layersBefore);
}

TEST_F(SmartObjectSource, IsOnlyForSmartObjectsWithASource)
{
    // "Top" is a plain layer: no tab opens and the live document keeps its 200 width.
    state.activeLayerIdx = 0;
    editSmartObjectSource(state);
    EXPECT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(state.docW, 200);
}

TEST_F(Tabs, DocumentsOpenedInNewTabsAreNamedAndCounted)
{
    auto oneLayer = [](const char* name) {
        DocumentReplacement r;
        r.docW = 20;
        r.docH = 10;
        r.layers.push_back(solidLayer(name, 20, 10, kRed));
        r.historyLabel = "Open Image";
        return r;
    };
    // A given name is used as it is; an empty one takes the next counted name, here "Untitled 2"
    // with the counter at 1. Each opened document is live with its replacement's history label.
    openDocumentInNewTab(state, oneLayer("first"), "photo");
    EXPECT_EQ(tabNames(state), QStringList{"photo"});
    EXPECT_EQ(state._tabCounter, 1);
    openDocumentInNewTab(state, oneLayer("second"), "");
    EXPECT_EQ(tabNames(state), (QStringList{"photo", "Untitled 2"}));
    EXPECT_EQ(state.projects[0].layers.at(0).name, "first");
    EXPECT_EQ(liveDocument(), "second");
    EXPECT_EQ(historyLabels(state), QStringList{"Open Image"});
}

} // namespace
} // namespace tc
