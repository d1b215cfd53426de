#pragma once

#include <QFrame>

class QVBoxLayout;

namespace tc {

class Workspaces;

// The "Workspace Presets" pop-up: the built-in workspaces, the custom ones (the active one
// marked, each with "×" to delete it without loading it), "+ Save Current Workspace" and
// "Reset to Default". A click outside closes it.
class WorkspaceMenu : public QFrame {
    Q_OBJECT
public:
    WorkspaceMenu(Workspaces& workspaces, QWidget* parent);
    // Opens it with its top-right corner at `topRight` (screen), or closes it when open.
    void toggleAt(QPoint topRight);
    void _renderCustomWorkspaces();

private:
    void load(const QString& name);
    Workspaces& m_workspaces;
    QVBoxLayout* m_custom;
};

} // namespace tc
