#pragma once

#include <QListWidget>

namespace tc {

struct EditorState;

// "History": one row per entry, oldest first; the current entry is highlighted and the redo
// branch dimmed. A click restores that entry.
class HistoryPanel : public QListWidget {
    Q_OBJECT
public:
    HistoryPanel(EditorState& state, QWidget* parent = nullptr);
    void rebuild();

private:
    EditorState& m_state;
};

} // namespace tc
