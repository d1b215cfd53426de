/*
 * Opens the text styler dialog from the command registry or from the active text layer and checks
 * its title, buttons, status line, preview, and the layer it adds or applies to. `open` picks the
 * entry point, expects the dialog to be visible and calls `redrawNow`, so status and preview
 * reflect the current controls before a test reads them. `in` finds a widget by object name and
 * reports the name when it is missing.
 */
#include "core/layer_commands.h"
#include "text/text_engine.h"
#include "ui/main_window.h"
#include "ui/menu_spec.h"
#include "ui/notification.h"
#include "ui/text_styler_dialog.h"

#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

class Styler : public ::testing::Test {
protected:
    Styler()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    TextStylerDialog* open(bool fromLayer = false)
    {
        if (fromLayer)
            window.showTextStyler(true);
        else
            EXPECT_TRUE(window.commands().run("showTextStyler"));
        auto* dialog = window.findChild<TextStylerDialog*>("modal-textstyler");
        EXPECT_TRUE(dialog && dialog->isVisible());
        if (dialog)
            dialog->redrawNow();
        return dialog;
    }
    template <class T>
    T* in(QWidget* dialog, const char* name)
    {
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString lastToast() const { return window.notification()->text(); }
    MainWindow window{MainWindow::Start::Editor};
};

TEST_F(Styler, OpensFromTheFileMenuAndDrawsAsControlsChange)
{
    QStringList file;
    // Looks only at the menu bar's direct menus, stripping '&' mnemonic markers so the title
    // compares as plain "File".
    for (QMenu* m : window.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (m->title().remove(QLatin1Char('&')) == "File")
            for (const QString& label : menuLabels(m))
                file << label;
    EXPECT_TRUE(file.contains(QString::fromUtf8("Text Styler\u2026")));

    TextStylerDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Text Styler");
    EXPECT_FALSE(in<QPushButton>(dialog, "ts-apply-layer")->isVisible());
    // The default text makes one line of six characters.
    EXPECT_EQ(dialog->status(), QString::fromUtf8("1 line · 6 chars · 1200×800"));
    EXPECT_FALSE(dialog->preview().isNull());

    in<QPlainTextEdit>(dialog, "ts-text")->setPlainText("Hi\nthere");
    dialog->redrawNow();
    // "Hi\nthere" is counted as 2 lines and 7 characters, so the line break is not counted as a
    // character.
    EXPECT_EQ(dialog->status(), QString::fromUtf8("2 lines · 7 chars · 1200×800"));

    const size_t before = window.state().layers.size();
    QTest::mouseClick(in<QPushButton>(dialog, "ts-add-layer"), Qt::LeftButton);
    ASSERT_EQ(window.state().layers.size(), before + 1);
    // The new layer's name joins the text's lines with a space.
    EXPECT_EQ(window.state().layers.back().name, "Text: Hi there");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(Styler, OpensFromATextLayerAndAppliesOnlyWhileItIsThere)
{
    open(true);
    // With no text layer active, the dialog still opens but shows this notice, so the test closes
    // it with `reject`.
    EXPECT_EQ(lastToast(), QString::fromUtf8("No text layer active \u2014 open a text layer first"));
    window.findChild<TextStylerDialog*>("modal-textstyler")->reject();

    TextData options;
    options.text = "Layered";
    options.font = "DejaVu Sans";
    options.warp = TextWarp::Squeeze;
    // The layer's `Squeeze` warp must appear in the dialog as `TsWarp::Pinch`, and its font must
    // carry over unchanged.
    auto rendered = _renderTextLayer(options.text, options);
    ASSERT_TRUE(rendered.ok());
    EditorState& s = window.state();
    s.layers.insert(s.layers.begin(), std::move(rendered.value()));
    s.activeLayerIdx = 0;

    TextStylerDialog* dialog = open(true);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(in<QPushButton>(dialog, "ts-apply-layer")->isVisible());
    EXPECT_EQ(in<QPlainTextEdit>(dialog, "ts-text")->toPlainText(), "Layered");
    EXPECT_EQ(dialog->settings().warp, TsWarp::Pinch);
    EXPECT_EQ(dialog->settings().font, "DejaVu Sans");

    // Deletes the active layer, the one the dialog was opened from. Apply then refuses, with a
    // notice, and leaves the dialog open.
    deleteLayer(s);
    QTest::mouseClick(in<QPushButton>(dialog, "ts-apply-layer"), Qt::LeftButton);
    EXPECT_EQ(lastToast(), "Original layer no longer exists");
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
}

} // namespace
} // namespace tc
