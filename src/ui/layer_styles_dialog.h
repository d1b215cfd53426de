#pragma once

#include "styles/layer_styles.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QStackedWidget;

namespace tc {

struct EditorState;

// "Layer Styles": one tab per style, its controls built from the styles' field table. It edits
// a copy: nothing is drawn until Apply (no live preview); Cancel and Escape change nothing.
class LayerStylesDialog : public QDialog {
    Q_OBJECT
public:
    LayerStylesDialog(EditorState& state, QWidget* parent = nullptr);

    // Loads the active layer's styles (or the defaults) and selects the "Drop Shadow" tab.
    void prepare();
    // Marks the tab of section `index` and shows its controls.
    void switchStyleTab(int index);
    // Every control read into a new record.
    LayerStyles collected() const;

private:
    void load(const LayerStyles& styles);

    EditorState& m_state;
    LayerStyles m_loadedFrom;
    QButtonGroup* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::vector<QCheckBox*> m_enabled;                      // per section
    std::vector<std::function<void(LayerStyles&)>> m_loaders; // per field
    std::vector<std::function<void(LayerStyles&)>> m_readers;       // per field
};

} // namespace tc
