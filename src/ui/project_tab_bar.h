#pragma once

#include <QWidget>

class QTabBar;

namespace tc {

struct EditorState;
class CommandRegistry;

// A tab's label for a document name: "● " and the name's start, shown literally.
QString tabTitle(const QString& name);

// One tab per open document, the active one highlighted, and "+" (the command newTab) for a new
// one. Clicking
// switches, double-clicking renames, "×" closes.
class ProjectTabBar : public QWidget {
    Q_OBJECT
public:
    ProjectTabBar(EditorState& state, const CommandRegistry& commands, QWidget* parent = nullptr);
    // renderTabs
    void renderTabs();
    QTabBar* bar() const { return m_bar; }

private:
    EditorState& m_state;
    QTabBar* m_bar;
    bool m_updating = false;
};

} // namespace tc
