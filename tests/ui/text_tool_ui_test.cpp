/*
 * Drives the text tool through a real main window and a stand-alone options bar with simulated
 * mouse and key input, then checks layers, history labels, editor placement and rendered pixels.
 * The TextUi fixture shows and activates the window and selects the text tool, so a canvas click
 * opens the editor overlay with keyboard focus. Tests then look the overlay and other controls up
 * by object name. The Picker fixture sets the font CSS URL environment variable to a local HTTP
 * server that serves one font file and an @font-face stylesheet pointing at it, and unsets the
 * variable on destruction.
 */
#include "core/editor_state.h"
#include "core/history.h"
#include "net/font_cache.h"
#include "net/font_loader.h"
#include "net/net_client.h"
#include "text/text_engine.h"
#include "tools/text_effects.h"
#include "tools/text_tool.h"
#include "tools/tool_controller.h"
#include "ui/canvas_view.h"
#include "ui/font_picker.h"
#include "ui/main_window.h"
#include "ui/text_editor_overlay.h"
#include "ui/text_effects_panel.h"
#include "ui/text_options.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"
#include "support/local_http_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::historyLabels;

class TextUi : public ::testing::Test {
protected:
    TextUi()
    {
        // The window must be exposed and active before any test runs, because typeAt asserts that
        // the editor overlay holds application focus, and focus only lands in an active window.
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // With the text tool selected, a left click on the canvas opens the editor overlay rather
        // than acting as another tool.
        window.tools().setTool("text");
    }
    // A missing child is reported by its name as a non-fatal failure, and null is returned, so the
    // caller decides whether to stop.
    template <class T = QWidget>
    T* find(const char* name)
    {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Converts a document point to integer screen pixels through the canvas view's transform, so
    // clicks and positions follow the current zoom.
    QPoint screenOf(QPointF doc) { return window.canvasView()->view().docToScreen(doc).toPoint(); }
    // Clicks the canvas at a document point and types like a user.
    void typeAt(QPointF doc, const QString& text)
    {
        QTest::mouseClick(window.canvasView(), Qt::LeftButton, Qt::NoModifier, screenOf(doc));
        auto* editor = find<TextEditorOverlay>("text-editor");
        ASSERT_TRUE(editor->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), editor);
        QTest::keyClicks(editor, text);
    }
    EditorState& state() { return window.state(); }
    TextTool& tool() { return *textTool(window.tools()); }
    // Built as a member before the constructor body runs, so the window already exists when it is
    // shown.
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(TextUi, TypedTextIsCommittedByEnterAndShortcutsStayQuiet)
{
    // The starting layer count is captured so the test holds whatever layers the editor starts
    // with.
    const size_t layers = state().layers.size();
    // Tool letters and the editor's keys are text while typing.
    typeAt(QPointF(100, 100), "Move v");
    auto* editor = find<TextEditorOverlay>("text-editor");
    // Delete and Ctrl+D go to the editor; the checks below prove that neither acted as an editor
    // shortcut, since the tool and layer count are unchanged.
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(state().tool, "text");
    EXPECT_EQ(state().layers.size(), layers);
    // The session text equals exactly what was typed, including the letter v that would otherwise
    // switch tools.
    EXPECT_EQ(tool().session()->text, "Move v");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(state().layers.size(), layers + 1);
    // The committed layer is at index 0 and is named "Text: " followed by its text.
    EXPECT_EQ(state().layers[0].name, "Text: Move v");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(historyLabels(state()).back(), "Add Text");

    // Escape leaves nothing behind.
    typeAt(QPointF(300, 300), "gone");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(state().layers.size(), layers + 1);
    // After Escape no session remains, and the layer count has not grown.
    EXPECT_FALSE(tool().session());
}

TEST_F(TextUi, TheEditorSitsOnItsDocumentPointAtTheViewScale)
{
    typeAt(QPointF(200, 150), "Scale");
    auto* editor = find<TextEditorOverlay>("text-editor");
    // The overlay's top-left corner must sit on the session's anchor point mapped to the screen.
    const QPoint at = screenOf(tool().session()->at);
    EXPECT_EQ(editor->pos(), at);
    const double zoom = state().zoom;
    // The font pixel size scales with zoom: at zoom 1 it is round(24 * 1) = 24.
    EXPECT_EQ(editor->font().pixelSize(), int(std::lround(24 * zoom)));
    state().zoom = zoom * 2;
    // Changing zoom alone is not enough; the View notification is what makes the overlay
    // reposition and rescale.
    notify(state(), DocumentChange::Kind::View);
    EXPECT_EQ(editor->pos(), screenOf(tool().session()->at));
    // After doubling the zoom the expected size is round(24 * 2 * zoom), written as 48 * zoom;
    // from zoom 1 that gives 48.
    EXPECT_EQ(editor->font().pixelSize(), int(std::lround(48 * zoom)));
}

TEST_F(TextUi, AWarpSliderDragLeavesOneEntry)
{
    typeAt(QPointF(100, 100), "Wavy");
    QTest::keyClick(find<TextEditorOverlay>("text-editor"), Qt::Key_Return);
    const qsizetype entries = historyLabels(state()).size();
    auto* slider = find<QSlider>("opt-text-warp-amount");
    // The lambda is invoked at once, so setOptions receives a copy of the current options with
    // only the warp changed to Wave.
    tool().setOptions(state(), [&] {
        TextToolOptions o = tool().options();
        o.warp = TextWarp::Wave;
        return o;
    }());
    // Holding the slider down stands in for a drag, so each intermediate value updates the layer
    // without recording history.
    slider->setSliderDown(true);
    for (int v : {10, 25, 40, 70}) {
        slider->setValue(v);
        // The short wait lets the event loop handle each value change before the next one.
        QTest::qWait(5);
    }
    EXPECT_EQ(historyLabels(state()).size(), entries);
    // Releasing the slider records exactly one "Warp Text" entry, and that entry carries the last
    // value, 70.
    slider->setSliderDown(false);
    EXPECT_EQ(historyLabels(state()).size(), entries + 1);
    EXPECT_EQ(historyLabels(state()).back(), "Warp Text");
    EXPECT_EQ(state().layers[0].textData->warpAmount, 70);
}

TEST_F(TextUi, TheEffectsPanelShowsTheOptionsBarStrokeAndAppliesTheSameLook)
{
    // The stroke is set before typing, so the committed layer is drawn with a 4-pixel outline that
    // the effects panel must pick up.
    tool().setOptions(state(), [&] {
        TextToolOptions o = tool().options();
        o.stroke = 4;
        return o;
    }());
    typeAt(QPointF(120, 120), "Edge");
    QTest::keyClick(find<TextEditorOverlay>("text-editor"), Qt::Key_Return);
    // Pixel snapshot of the stroke-only look, used later to check that undo and reset restore it
    // exactly.
    const Surface before = state().layers[0].canvas;
    QTest::mouseClick(find<QPushButton>("opt-text-effects"), Qt::LeftButton);
    auto* panel = find<TextEffectsPanel>("text-effects-panel");
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->draft().outlines.size(), 1u);
    EXPECT_EQ(panel->draft().outlines[0].size, 4);
    // A second shadow: both are kept in order.
    QTest::mouseClick(panel->findChild<QPushButton*>("tfx-shadow-add"), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QPushButton*>("tfx-shadow-add"), Qt::LeftButton);
    // Suffix 1 is the second shadow's x control, counting from 0, so only that shadow gets offset
    // -7.
    panel->findChild<QSpinBox*>("tfx-shadow-x-1")->setValue(-7);
    QTest::mouseClick(panel->findChild<QPushButton*>("text-effects-apply"), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(historyLabels(state()).back(), "Text Effects");
    ASSERT_EQ(state().layers[0].textData->shadows->size(), 2u);
    EXPECT_EQ((*state().layers[0].textData->shadows)[1].offsetX, -7);

    // Reset All changes nothing until applied; removing the shadows and applying brings the
    // first look back.
    undo(state());
    // Undoing "Text Effects" restores the stroke-only pixels.
    EXPECT_TRUE(test::surfacesMatch(state().layers[0].canvas, before));
    QTest::mouseClick(find<QPushButton>("opt-text-effects"), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QPushButton*>("text-effects-reset"), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QPushButton*>("text-effects-close"), Qt::LeftButton);
    // Reset followed by Close changes no pixels, because nothing was applied.
    EXPECT_TRUE(test::surfacesMatch(state().layers[0].canvas, before));
    QTest::mouseClick(find<QPushButton>("opt-text-effects"), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QPushButton*>("text-effects-apply"), Qt::LeftButton);
    // Reopening and applying again still yields pixels identical to the snapshot.
    EXPECT_TRUE(test::surfacesMatch(state().layers[0].canvas, before));
}

// The picker against the local font service stub.
class Picker : public ::testing::Test {
protected:
    Picker()
    {
        qputenv("TINCTORA_FONT_CSS_URL", server.url().toEncoded());
        // TC_FONT_DATA_DIR is a build-time path to the test font files.
        QFile font(QStringLiteral(TC_FONT_DATA_DIR "/lobster-400.ttf"));
        EXPECT_TRUE(font.open(QIODevice::ReadOnly));
        server.route("/files/lobster-400.ttf", test::LocalHttpServer::Response{200, font.readAll(), "font/ttf", {}});
        // The stylesheet points its src at the same local server, so the loader's follow-up font
        // download is served by the stub as well.
        const QByteArray css = "@font-face {\n  font-family: 'Lobster';\n  font-style: normal;\n  font-weight: 400;\n"
                               "  src: url(" + server.url("/files/lobster-400.ttf").toEncoded() + ") format('truetype');\n}\n";
        server.route("/css2", test::LocalHttpServer::Response{200, css, "text/css", {}});
        host.resize(900, 300);
        host.show();
    }
    // Unsetting the variable keeps later tests from reaching a server that no longer exists.
    ~Picker() override { qunsetenv("TINCTORA_FONT_CSS_URL"); }
    FontPickerPopup* open()
    {
        options.picker()->openList();
        return options.picker()->popup();
    }
    void choose(const QString& name)
    {
        FontPickerPopup* list = open();
        // Type-ahead moves the highlight, and Return picks the highlighted family.
        QTest::keyClicks(list, name);
        QTest::keyClick(list, Qt::Key_Return);
    }

    // Declaration order matters: the server, client and cache directory are built before the
    // loader that uses them, and the state and tools are built before the options bar.
    test::LocalHttpServer server;
    NetClient client;
    // Each fixture gets a fresh temporary cache directory, which is deleted with it, so no font is
    // already cached when a test starts.
    QTemporaryDir cache;
    FontLoader loader{client, FontCache(cache.path())};
    EditorState state;
    ToolController tools{state};
    QWidget host;
    CanvasView canvas{state, &host};
    TextOptions options{state, *textTool(tools), canvas, loader, &host};
};

TEST_F(Picker, TypeAheadHighlightsByPrefixThenByContainedText)
{
    struct Case {
        const char* typed;
        const char* highlighted;
    };
    // "ro" matches by prefix, "mono" matches only text inside "JetBrains Mono", and "zzz" matches
    // nothing, which leaves the highlight empty.
    for (const Case& c : {Case{"ro", "Roboto"}, Case{"mono", "JetBrains Mono"}, Case{"zzz", ""}}) {
        FontPickerPopup* list = open();
        QTest::keyClicks(list, c.typed);
        EXPECT_EQ(list->highlighted(), c.highlighted) << c.typed;
        EXPECT_TRUE(list->hint()->isVisible());
        QTest::keyClick(list, Qt::Key_Escape);
        EXPECT_FALSE(list->isVisible());
    }
    // Up from the current family at the top stays there; Down skips the separator row.
    FontPickerPopup* list = open();
    QTest::keyClick(list, Qt::Key_Up);
    // The current family, Outfit, is at the top of the list, so Up has nowhere to go.
    EXPECT_EQ(list->highlighted(), "Outfit");
    QTest::keyClicks(list, "brush");
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->highlighted(), "Abel");
    QTest::keyClick(list, Qt::Key_Return);
    // Choosing a family updates both the tool options and the picker's text.
    EXPECT_EQ(textTool(tools)->options().font, "Abel");
    EXPECT_EQ(options.picker()->text(), "Abel");
}

TEST_F(Picker, SystemFamiliesAreNeverFetchedAndAWebFamilyOnce)
{
    choose("Impact");
    EXPECT_EQ(textTool(tools)->options().font, "Impact");
    QTest::qWait(50);
    // Impact is a system family, so even after a wait no stylesheet request reaches the server.
    EXPECT_TRUE(server.requestsTo("/css2").isEmpty());
    choose("Lobster");
    // The first Lobster pick starts a download; the test waits up to ten seconds for the loader to
    // report it loaded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loader.state("Lobster") == FontLoader::State::Loaded; }, 10000));
    choose("Impact");
    choose("Lobster");
    QTest::qWait(50);
    // Picking Impact and then Lobster again adds no request, because the loader already holds
    // Lobster as loaded.
    EXPECT_EQ(server.requestsTo("/css2").size(), 1);
}

} // namespace
} // namespace tc
