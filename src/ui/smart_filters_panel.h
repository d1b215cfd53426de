#pragma once

#include "core/layer.h"

#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tc {

struct EditorState;

// "Smart Filters" (panel-ndfilters): the active layer's non-destructive filter stack, a row per
// filter (visibility mark, name, "edit", "×") and a button per type to add one. Collapsed by its
// title, and collapsed at first.
class SmartFiltersPanel : public QWidget {
    Q_OBJECT
public:
    explicit SmartFiltersPanel(EditorState& state, QWidget* parent = nullptr);

    // Rebuilds the rows when the active layer's stack (or the one it is about to show) changed.
    void renderNDFiltersPanel();
    void setCollapsed(bool collapsed);
    bool isCollapsed() const;

private:
    QWidget* makeRow(const NDFilter& filter);

    EditorState& m_state;
    QToolButton* m_header;
    QWidget* m_body;
    QVBoxLayout* m_rows;
    QLabel* m_empty;
    LayerId m_shownLayer = 0;
    std::vector<NDFilter> m_shown;
    bool m_built = false;
};

} // namespace tc
