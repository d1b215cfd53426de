// The layer styles' commands: the Layer Styles modal, copy and paste of styles.
#include "ui/main_window.h"

#include "styles/style_commands.h"
#include "ui/layer_styles_dialog.h"

namespace tc {

void MainWindow::registerStyleCommands()
{
    EditorState& s = m_state;
    const auto active = [this, &s] { return hasDocument() && getActiveLayer(s); };
    const auto document = [this] { return hasDocument(); };
    addCommand("showLayerStyles", "Layer Styles\u2026", [this] { showLayerStyles(); }, active);
    // Both say why when there is nothing to copy or paste.
    addCommand("copyLayerStyles", "Copy Layer Styles", [&s] { copyLayerStyles(s); }, document);
    addCommand("pasteLayerStyles", "Paste Layer Styles", [&s] { pasteLayerStyles(s); }, document);
}

void MainWindow::showLayerStyles()
{
    if (!getActiveLayer(m_state))
        return;
    if (!m_layerStyles)
        m_layerStyles = new LayerStylesDialog(m_state, this);
    m_layerStyles->prepare();
    m_layerStyles->open();
}

} // namespace tc
