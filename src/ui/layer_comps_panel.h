#pragma once

#include "core/layer_comps.h"

#include <QWidget>

class QVBoxLayout;

namespace tc {

struct EditorState;

// "Layer Comps": "+ New Comp", "Update" and one row per comp (the current one highlighted); a
// click on a row restores that comp, its "×" deletes it.
class LayerCompsPanel : public QWidget {
    Q_OBJECT
public:
    explicit LayerCompsPanel(EditorState& state, QWidget* parent = nullptr);
    void _renderLayerComps();
    // The program's comps: kept whatever document is shown.
    const LayerComps& comps() const { return m_comps; }

private:
    EditorState& m_state;
    QVBoxLayout* m_list;
    LayerComps m_comps;
};

} // namespace tc
