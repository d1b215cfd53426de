// The Layer menu's compositing tools.
#include "ui/main_window.h"

#include "imaging/compositing_tools.h"
#include "ui/compositing_dialogs.h"

namespace tc {

// Every command here is enabled only while a document is open.
void MainWindow::registerCompositingCommands()
{
    EditorState& s = m_state;
    const auto document = [this] { return hasDocument(); };
    // Each says "No active layer" itself when there is none.
    addCommand("autoColorMatch", "Color Match to Background", [&s] { autoColorMatch(s); }, document);
    addCommand("autoContactShadow", "Auto Contact Shadow", [&s] { autoContactShadow(s); }, document);
    addCommand("autoReflection", "Auto Reflection", [&s] { autoReflection(s); }, document);
    // The active layer is checked before the dialog opens, so nothing is asked when there is no
    // layer, and a cancelled dialog applies nothing.
    addCommand("featherLayerEdges", "Feather Layer Edges\u2026", [this, &s] {
        if (!getActiveLayer(s)) {
            toast(s, "No active layer");
            return;
        }
        if (const auto radius = askFeatherLayerEdges(this))
            _applyFeatherEdges(s, *radius);
    }, document);
    addCommand("generateGradientBg", "Generate Gradient BG\u2026", [this, &s] {
        // The dialog starts from this fixed gradient every time, so nothing chosen on an earlier
        // use carries over.
        if (const auto fill = askGradientBackground(this, GradientFill{"#667eea", "#764ba2", "#f093fb", "to-b", true}))
            _applyGradBg(s, *fill);
    }, document);
}

} // namespace tc
