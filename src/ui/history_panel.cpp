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
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { restoreHistory(m_state, row(item)); });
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
