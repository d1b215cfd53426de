/*
 * Exercises the text tool through a ToolController bound to the fixture's editor state: pointer
 * gestures open a text session, setText fills it, and commit turns it into a layer or updates the
 * layer being re-edited. Each test starts from a 400x300 document holding one dark solid layer
 * with the text tool active. The helpers build whole press, move and release gestures, and typeAt
 * is the usual way to make a committed text layer, which always lands at index 0. The checks cover
 * placement, re-editing, cancel, undo, presets, warp and the commit that waits for a font.
 */
#include "core/editor_state.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "text/font_source.h"
#include "text/text_engine.h"
#include "tools/text_editing.h"
#include "tools/text_presets.h"
#include "tools/text_tool.h"
#include "tools/tool_controller.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"
#include "support/pointer_events.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;

// Fixture whose helpers send whole gestures to the controller, so the text tool sees the same
// event order as in real use.
class TextToolTest : public EditorFixture {
protected:
    void SetUp() override
    {
        makeDocument(400, 300, {solidLayer("Back", 400, 300, 0xff202020)});
        // Selected in SetUp so every click and drag below goes to the text tool.
        tools.setTool("text");
    }
    // The time argument is passed through to test::pointerAt unchanged.
    static PointerEvent at(double x, double y, int64_t time = -1) { return test::pointerAt(x, y, Qt::NoModifier, time); }
    // Press, a move through the midpoint, a move to the end, then release: the tool sees real
    // movement before the release, so box and point text can be told apart.
    void drag(QPointF from, QPointF to)
    {
        tools.press(at(from.x(), from.y()));
        tools.move(at((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        tools.move(at(to.x(), to.y()));
        tools.release(at(to.x(), to.y()));
    }
    // A click is a zero-length drag, so it takes the same code path as a drag.
    void click(double x, double y) { drag({x, y}, {x, y}); }
    // Types `text` at a click and commits it; the new layer is on top.
    void typeAt(double x, double y, const QString& text)
    {
        click(x, y);
        tool().setText(text);
        tool().commit(state, CommitWait::No);
    }
    TextTool& tool() { return *textTool(tools); }
    // Index 0 is the topmost layer, where new text is placed.
    const Layer& top() const { return state.layers.front(); }

    // Built on the fixture's state, which is a base-class member and so exists before this one.
    ToolController tools{state};
};

TEST_F(TextToolTest, ADragMakesABoxOnlyWhenWideAndTallEnough)
{
    struct Case {
        QPointF from, to;
        bool box;
    };
    // A box needs a drag that is both wide and tall enough: 15 x 200 and 200 x 20 each fail one
    // test. The last two cases cover the same 200 x 100 rectangle from opposite corners, and both
    // give the corner (50, 40).
    const Case cases[] = {
        {{50, 40}, {65, 240}, false}, // 15 x 200: point text at the start
        {{50, 40}, {250, 60}, false}, // 200 x 20
        {{50, 40}, {250, 140}, true},
        {{250, 140}, {50, 40}, true}, // dragged up and left: the box's corner is the top-left
    };
    for (const Case& c : cases) {
        drag(c.from, c.to);
        ASSERT_TRUE(tool().session());
        EXPECT_EQ(tool().session()->box.has_value(), c.box);
        // Point text keeps the press point; a box stores its normalised top-left corner.
        EXPECT_EQ(tool().session()->at, c.box ? QPointF(50, 40) : c.from);
        if (c.box) {
            EXPECT_EQ(QSizeF(tool().session()->box->width, tool().session()->box->height), QSizeF(200, 100));
        }
        // Cancelled so the next case starts without an open session.
        tool().cancel(state);
    }
}

TEST_F(TextToolTest, NewTextIsAddedOnTopAndNeverLandsOffTheCanvas)
{
    // Clicking at x 3 would put the padded layer at a negative x; the assertion below shows it is
    // clamped to 0.
    typeAt(3, 50, "Hi");
    ASSERT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(top().name, "Text: Hi");
    EXPECT_EQ(top().x, 0); // the padding cannot push it past the left edge
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(historyLabels(state).back(), "Add Text");

    // On a document smaller than the room kept at the edges, positions stay at 0.
    makeDocument(10, 12, {solidLayer("Back", 10, 12, 0xffffffff)});
    // On a 10 x 12 document the clamped position is 0 on both axes.
    typeAt(8, 9, "Tiny");
    EXPECT_EQ(top().x, 0);
    EXPECT_EQ(top().y, 0);
    // A commit closes the session.
    EXPECT_EQ(tool().session(), std::nullopt);
}

TEST_F(TextToolTest, BlankTextAddsNothingAndAReEditEmptiedLeavesTheLayer)
{
    // Whitespace-only text adds no layer and no history entry.
    typeAt(100, 100, "   \n ");
    EXPECT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"});

    typeAt(100, 100, "Keep");
    const Layer before = top();
    // Clicking inside an existing text layer reopens it instead of starting new text.
    click(before.x + 5, before.y + 5);
    ASSERT_TRUE(tool().session());
    tool().setText("");
    // Committing emptied text on a re-edit keeps the layer's pixels and record, clears the editing
    // marker and adds no entry to the two already there: New Document and Add Text.
    tool().commit(state, CommitWait::ForFont);
    EXPECT_TRUE(test::surfacesMatch(top().canvas, before.canvas));
    EXPECT_EQ(*top().textData, *before.textData);
    EXPECT_EQ(state._textBeingEdited, 0u);
    EXPECT_EQ(historyLabels(state).size(), 2);
}

TEST_F(TextToolTest, ReEditingByAnyEntryPointNeverMovesTheText)
{
    typeAt(120, 80, "Steady");
    const QPointF where(top().x, top().y);
    const LayerId id = top().id;
    using Open = std::function<void()>;
    // Three ways into a re-edit. Each must open the same layer with its text, switch to the text
    // tool, and after the commit leave the layer where it was with an Edit Text entry.
    const std::pair<const char*, Open> entries[] = {
        {"text tool click", [&] { click(where.x() + 4, where.y() + 4); }},
        {"text tool double-click", [&] {
             tool().doubleClick(state, at(where.x() + 4, where.y() + 4));
         }},
        {"move tool double-click", [&] {
             tools.setTool("move");
             // Opening from the move tool switches the tool to text as well.
             openTextLayerForEditing(state, 0);
         }},
    };
    for (const auto& [name, open] : entries) {
        SCOPED_TRACE(name);
        open();
        EXPECT_EQ(state.tool, "text");
        ASSERT_TRUE(tool().session());
        EXPECT_EQ(tool().session()->layer, id);
        EXPECT_EQ(tool().session()->text, "Steady");
        // Hidden from the picture, never through its saved visibility.
        EXPECT_EQ(state._textBeingEdited, id);
        EXPECT_TRUE(top().visible);
        tool().commit(state, CommitWait::No);
        EXPECT_EQ(QPointF(top().x, top().y), where);
        EXPECT_EQ(historyLabels(state).back(), "Edit Text");
    }
}

TEST_F(TextToolTest, EscapeLeavesTheLayerExactlyAsItWas)
{
    typeAt(60, 60, "Same");
    const Layer before = top();
    const size_t entries = state.history.size();
    // The click reopens the layer; cancel must then undo the changed text without touching pixels,
    // record, position, visibility or history.
    click(before.x + 3, before.y + 3);
    tool().setText("Different");
    tool().cancel(state);
    EXPECT_TRUE(test::surfacesMatch(top().canvas, before.canvas));
    EXPECT_EQ(*top().textData, *before.textData);
    EXPECT_EQ(QPointF(top().x, top().y), QPointF(before.x, before.y));
    EXPECT_TRUE(top().visible);
    EXPECT_EQ(state._textBeingEdited, 0u);
    EXPECT_EQ(state.history.size(), entries);
}

TEST_F(TextToolTest, TheReEditedLayerIsFoundByIdentity)
{
    typeAt(60, 60, "Under");
    typeAt(200, 200, "Over");
    // Editing the lower text, the one above it is deleted: the edit lands on the right layer.
    click(state.layers[1].x + 3, state.layers[1].y + 3);
    const LayerId edited = tool().session()->layer;
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    deleteLayer(state);
    tool().setText("Edited");
    tool().commit(state, CommitWait::No);
    ASSERT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(state.layers[0].id, edited);
    EXPECT_EQ(state.layers[0].textData->text, "Edited");

    // The layer itself deleted while editing: the text becomes a new layer, nothing else changes.
    click(state.layers[0].x + 3, state.layers[0].y + 3);
    // This time the edited layer itself is deleted. The commit adds a new layer at the top and
    // leaves Back, now at index 1, pixel for pixel as it was.
    deleteLayer(state);
    const Surface back = state.layers[0].canvas;
    tool().setText("Reborn");
    tool().commit(state, CommitWait::No);
    ASSERT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(state.layers[0].textData->text, "Reborn");
    EXPECT_TRUE(test::surfacesMatch(state.layers[1].canvas, back));
}

TEST_F(TextToolTest, UndoCommitsTheOpenTextFirst)
{
    click(40, 40);
    tool().setText("Pending");
    // An undo while text is open first commits it and then undoes that commit, so no layer
    // remains; redo brings "Pending" back.
    undo(state);
    EXPECT_FALSE(tool().session());
    // The text was recorded and the undo took it back.
    EXPECT_EQ(state.layers.size(), 1u);
    redo(state);
    ASSERT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(top().textData->text, "Pending");
}

TEST_F(TextToolTest, ASecondOutlineSurvivesAReEditWithoutStroke)
{
    typeAt(50, 50, "Outlined");
    TextData record = *top().textData;
    // Two outlines, widths 6 and 3. The options panel shows only the first one's width as the
    // stroke.
    record.outlines = std::vector{TextOutline{6, "#ff0000"}, TextOutline{3, "#00ff00"}};
    ASSERT_TRUE(rerenderTextLayer(state.layers[0], record));
    click(top().x + 3, top().y + 3);
    EXPECT_EQ(tool().options().stroke, 6); // the first outline's summary
    TextToolOptions o = tool().options();
    // A stroke of 0 removes only the first outline; the second is kept as it was.
    o.stroke = 0;
    tool().setOptions(state, o);
    tool().commit(state, CommitWait::No);
    ASSERT_TRUE(top().textData->outlines);
    EXPECT_EQ(*top().textData->outlines, (std::vector{TextOutline{3, "#00ff00"}}));
}

TEST_F(TextToolTest, ColourChangesApplyToSolidFillsOnly)
{
    typeAt(50, 50, "Solid");
    click(top().x + 3, top().y + 3);
    TextToolOptions o = tool().options();
    o.color = "#ff0000";
    tool().setOptions(state, o);
    tool().commit(state, CommitWait::No);
    EXPECT_EQ(effectiveFill(*top().textData).color, "#ff0000");

    TextData gradient = *top().textData;
    // With a linear gradient fill, the colour option below must leave the fill as it is.
    gradient.fill = TextFill{TextFillType::Linear, "#ffffff", "#123456", "#654321", 45};
    ASSERT_TRUE(rerenderTextLayer(state.layers[0], gradient));
    click(top().x + 3, top().y + 3);
    o = tool().options();
    o.color = "#00ff00";
    tool().setOptions(state, o);
    tool().commit(state, CommitWait::No);
    EXPECT_EQ(top().textData->fill, gradient.fill);
}

TEST_F(TextToolTest, NewTextContrastsWithWhatLiesUnderIt)
{
    struct Case {
        uint32_t under;
        const char* color;
    };
    // A dark layer underneath gives white text, and a light or fully transparent one gives black.
    // The colour is copied into fgColor as well.
    for (const Case& c : {Case{0xff101010, "#ffffff"}, Case{0xfff0f0f0, "#000000"}, Case{0x00000000, "#000000"}}) {
        makeDocument(200, 200, {solidLayer("Back", 200, 200, c.under)});
        // Leaving the text tool and coming back marks the colour as untouched, so contrast picking
        // runs again.
        tools.setTool("move");
        tools.setTool("text"); // the colour counts as untouched again
        click(100, 100);
        EXPECT_EQ(tool().options().color, c.color);
        EXPECT_EQ(state.fgColor, c.color);
        tool().cancel(state);
    }
    // A colour the user picked is kept.
    state._userPickedTextColor = true;
    // With _userPickedTextColor set, the next click keeps the chosen colour instead of picking one
    // by contrast.
    TextToolOptions o = tool().options();
    o.color = "#336699";
    tool().setOptions(state, o);
    click(100, 100);
    EXPECT_EQ(tool().options().color, "#336699");
}

TEST_F(TextToolTest, APresetRecordsOneEntryThatOneUndoRemoves)
{
    typeAt(50, 50, "Hello\nWorld");
    const TextData before = *top().textData;
    // Index 1 is expected to be the "Highlight" preset; the ASSERT_STREQ guards that ordering.
    const auto& highlight = textPresets()[1];
    ASSERT_STREQ(highlight.name, "Highlight");
    // The preset adds one "Text Preset" entry and a per-line yellow background, and one undo
    // restores the record exactly.
    _applyTextPreset(state, tool(), highlight);
    EXPECT_EQ(historyLabels(state).back(), "Text Preset");
    ASSERT_TRUE(top().textData->bgFill);
    EXPECT_TRUE(top().textData->bgFill->perLine);
    EXPECT_EQ(top().textData->bgFill->color, "#ffeb3b");
    EXPECT_EQ(hooks.toasts.back(), "Applied: Highlight");
    undo(state);
    EXPECT_EQ(*top().textData, before);

    _clearTextEffects(state, tool());
    EXPECT_EQ(historyLabels(state).back(), "Clear Text Effects");
    setTextBackground(state, tool(), newBackgroundFill(kDefaultBgFillColor));
    EXPECT_EQ(historyLabels(state).back(), "Text Background");
    // Setting the default background colour must give the same fill as the preset's "#ffeb3b".
    EXPECT_EQ(top().textData->bgFill, newBackgroundFill("#ffeb3b"));

    // Without a text layer only the options change.
    makeDocument(100, 100, {solidLayer("Back", 100, 100, 0xffffffff)});
    // With no text layer, preset 0 changes only the tool options: its font becomes Impact and
    // history stays at New Document.
    _applyTextPreset(state, tool(), textPresets()[0]);
    EXPECT_EQ(tool().options().font, "Impact");
    EXPECT_EQ(historyLabels(state), QStringList{"New Document"});
}

TEST_F(TextToolTest, AWarpDragRecordsOneEntryOnRelease)
{
    // Without a text layer a warp only shows a toast.
    _applyWarpLive(state, tool(), RecordWarp::Yes);
    EXPECT_EQ(hooks.toasts.back(), "Select a text layer first");
    typeAt(50, 50, "Bendy");
    const size_t entries = state.history.size();
    TextToolOptions o = tool().options();
    o.warp = TextWarp::Arc;
    for (double amount : {10.0, 30.0, 60.0}) {
        o.warpAmount = amount;
        tool().setOptions(state, o);
        // Live updates during the drag change the layer, which ends at amount 60, but record
        // nothing.
        _applyWarpLive(state, tool(), RecordWarp::No);
    }
    EXPECT_EQ(state.history.size(), entries);
    EXPECT_EQ(top().textData->warpAmount, 60);
    // The recording call, sent on release, adds the single "Warp Text" entry.
    _applyWarpLive(state, tool(), RecordWarp::Yes);
    EXPECT_EQ(state.history.size(), entries + 1);
    EXPECT_EQ(historyLabels(state).back(), "Warp Text");
    EXPECT_EQ(hooks.toasts.back(), "Warp applied: arc");
}

// A font source whose families arrive only when the test says so.
class SlowFonts : public FontSource {
public:
    void request(const FontRequest&, std::function<void()> done) override { pending.push_back(std::move(done)); }
    bool isSettled(const QString&) const override { return false; }
    std::vector<std::function<void()>> pending;
};

TEST_F(TextToolTest, ACommitWaitsForALoadingFamilyUnlessForced)
{
    SlowFonts fonts;
    setFontSource(&fonts);
    // A 60-second wait keeps the timeout out of the first two parts.
    tool().setFontWaitMs(60000);
    click(40, 40);
    tool().setText("Later");
    // The commit waits for the family, so no layer yet; calling the stored callback completes it.
    tool().commit(state, CommitWait::ForFont);
    EXPECT_EQ(state.layers.size(), 1u);
    ASSERT_EQ(fonts.pending.size(), 1u);
    fonts.pending.front()();
    EXPECT_EQ(state.layers.size(), 2u);

    // Within the wait, a tool switch commits at once; the late arrival changes nothing.
    click(200, 200);
    tool().setText("Now");
    tool().commit(state, CommitWait::ForFont);
    tools.setTool("move");
    EXPECT_EQ(state.layers.size(), 3u);
    fonts.pending.back()();
    EXPECT_EQ(state.layers.size(), 3u);

    // Nothing arrives: the wait ends the commit.
    tools.setTool("text");
    // A 1 ms wait with no callback: the loop runs the event loop up to 50 times until the
    // timed-out commit adds the fourth layer.
    tool().setFontWaitMs(1);
    click(300, 100);
    tool().setText("Timeout");
    tool().commit(state, CommitWait::ForFont);
    for (int i = 0; i < 50 && state.layers.size() < 4; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(state.layers.size(), 4u);
    // Reset before fonts goes out of scope, so the editor keeps no pointer to it.
    setFontSource(nullptr);
}

} // namespace
} // namespace tc
