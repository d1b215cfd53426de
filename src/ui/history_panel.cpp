#include "ui/history_panel.h"

#include "core/editor_state.h"
#include "core/history.h"

namespace tc {

HistoryPanel::HistoryPanel(EditorState& state, QWidget* parent) : QListWidget(parent), m_state(state)
{
    setObjectName("history-list");
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicking a step must leave the keyboard with the editor: undo, redo and Space still work.
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(46); // two steps: the rest scrolls
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A row click moves history like undo: a pending liquify warp is recorded first. That
        // entry takes the redo branch (and beyond 20 entries the oldest) away, so the row clicked
        // is found again by how many entries went from the front.
        int index = row(item);
        const int current = m_state.historyIdx, before = int(m_state.history.size());
        if (m_state._settlePendingWarp)
            m_state._settlePendingWarp();
        if (m_state.historyIdx != current || int(m_state.history.size()) != before) {
            if (index > current)
                return; // the row clicked was in the redo branch, which is gone
            index -= current + 2 - int(m_state.history.size());
        }
        restoreHistory(m_state, index);
    });
}

void HistoryPanel::rebuild()
{
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < int(m_state.history.size()); ++i) {
        auto* item = new QListWidgetItem(m_state.history[i].label, this);
        if (i > m_state.historyIdx)
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
    if (m_state.historyIdx >= 0)
        setCurrentRow(m_state.historyIdx);
    scrollToBottom();
}

} // namespace tc
