// The Filter menu's commands, the menu bar's "Auto" button and their dialogs.
#include "ui/main_window.h"

#include "imaging/filter_commands.h"
#include "imaging/live_preview.h"
#include "tools/tool_controller.h"
#include "ui/adjustment_dialogs.h"
#include "ui/preview_dialog.h"

namespace tc {
namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

void MainWindow::registerFilterCommands()
{
    EditorState& s = m_state;
    // `document` enables a command only with an open document; `layer` also requires an active
    // layer that isn't a group.
    const auto document = [this] { return hasDocument(); };
    // Filters act on the active layer's own pixels: not on a group header.
    const auto layer = [this, &s] {
        const Layer* l = getActiveLayer(s);
        return hasDocument() && l && !l->isGroup;
    };
    // Each table entry becomes a command whose id is "filter:" plus its type: Dialog routes open
    // the live-preview dialog, Immediate routes run the filter task at once, and Own routes get no
    // command here.
    for (const FilterInfo& info : filterTable()) {
        // An owned copy of the type, captured by value in the lambdas below, so they don't depend
        // on the table entry.
        const std::string type(info.type);
        switch (info.route) {
        case FilterRoute::Dialog:
            m_commands.add(Command{"filter:" + text(info.type), text(info.menuLabel), [this, type] { showFilterDialog(type); }, layer});
            break;
        case FilterRoute::Immediate:
            m_commands.add(Command{"filter:" + text(info.type), text(info.menuLabel),
                                   [&s, type] { runFilterTask(s, type); }, layer});
            break;
        case FilterRoute::Own:
            break;
        }
    }
    addCommand("showCurves", "Curves\u2026", [this] { showFilterDialog("curves"); }, layer);
    addCommand("showLevels", "Levels\u2026", [this] { showFilterDialog("levels"); }, layer);
    addCommand("showGradientMap", "Gradient Map\u2026", [this] { showFilterDialog("gradientmap"); }, layer);
    // Only switches to the blur brush and shows a hint, so an open document is enough.
    addCommand("selectiveBlur", "Selective Blur (Paint)\u2026", [this, &s] {
        m_tools->setTool("blur-brush");
        toast(s, "Blur Brush active \u2014 paint over areas to blur them");
    }, document);
    addCommand("autoEnhance", "Auto Enhance", [&s] { runFilterTask(s, "autoenhance"); }, layer);
    // Content-aware fill also needs a selection.
    addCommand("contentAwareFill", "\u2726 Content-Aware Fill", [&s] { contentAwareFill(s); },
               [this, layer] { return layer() && hasSelection(); });
}

void MainWindow::showFilterDialog(const std::string& type)
{
    auto preview = LivePreview::open(m_state, type);
    // With no preview there is nothing to show, so no dialog is made.
    if (!preview)
        return;
    PreviewDialog* dialog = nullptr;
    // Curves, levels and gradient map have their own dialogs; every other type gets the generic
    // FilterDialog with the filter's parameters and default values.
    if (type == "curves")
        dialog = new CurvesDialog(std::move(preview), this);
    else if (type == "levels")
        dialog = new LevelsDialog(std::move(preview), this);
    else if (type == "gradientmap")
        dialog = new GradientMapDialog(std::move(preview), this);
    else {
        // The filter info is read through `preview` here, before the move below hands `preview` to
        // the dialog.
        const FilterInfo& info = *preview->filter();
        dialog = new FilterDialog(std::move(preview), info.params, defaultSettings(info).values, this);
    }
    dialog->open();
}

} // namespace tc
