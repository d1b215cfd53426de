#pragma once

#include "core/layer.h"

#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tc {

struct EditorState;

// The body of the "Smart Filters" panel (panel-ndfilters, collapsed at first): the active layer's
// non-destructive filter stack, a row per filter (visibility mark, name, "edit", "×") and a
// button per type to add one.
class SmartFiltersPanel : public QWidget {
    Q_OBJECT
public:
    explicit SmartFiltersPanel(EditorState& state, QWidget* parent = nullptr);

    // Rebuilds the rows when the active layer's stack (or the one it is about to show) changed.
    void renderNDFiltersPanel();

private:
    QWidget* makeRow(const NDFilter& filter);

    EditorState& m_state;
    QVBoxLayout* m_rows;
    QLabel* m_empty;
    LayerId m_shownLayer = 0;
    std::vector<NDFilter> m_shown;
    bool m_built = false;
};

} // namespace tc
