#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <span>

namespace tc {

struct EditorState;
class PanelColumn;

// A panel's place in a workspace. `left` and `top` are the floating position as "NNpx" (screen
// pixels), empty while docked.
struct PanelPlacement {
    bool collapsed = false;
    bool detached = false;
    QString left, top;
    bool operator==(const PanelPlacement&) const = default;
};

// A saved arrangement: panels by id, the tool and the zoom (stored, not applied on loading).
struct WorkspaceState {
    std::map<QString, PanelPlacement> panels;
    QString tool;
    double zoom = 1;
    bool operator==(const WorkspaceState&) const = default;
};

QJsonObject workspaceToJson(const WorkspaceState& state);
// Fields of the wrong type read as their defaults; ids are kept for the caller to match.
WorkspaceState workspaceFromJson(const QJsonObject& json);
// The custom workspaces as the store keeps them under "tc_workspaces" (name to state), and back;
// contents that are not such an object read as none.
QString workspacesToText(const std::map<QString, WorkspaceState>& workspaces);
std::map<QString, WorkspaceState> workspacesFromText(const QString& text);

struct BuiltInWorkspace {
    const char* name; // what loadWorkspace takes
    const char* label;
    WorkspaceState state;
};
std::span<const BuiltInWorkspace> builtInWorkspaces();

// Shows, hides, collapses and arranges the side column's panels and keeps the custom workspaces,
// read from and written to the local store. Names are shown as plain text.
class Workspaces {
public:
    static constexpr const char* kStoreKey = "tc_workspaces";
    // Reads the custom workspaces from the store.
    Workspaces(EditorState& state, PanelColumn& column);

    // Collapses or expands a panel.
    void togglePanel(const QString& id);
    // Shows a hidden panel expanded, or hides a shown one, and says so.
    void togglePanelVisible(const QString& id);

    WorkspaceState _getWorkspaceState() const;
    void _applyWorkspaceState(const WorkspaceState& ws);
    // Built-in names first, then custom ones; false (and "Workspace not found") for neither.
    bool loadWorkspace(const QString& name);
    void saveWorkspace();
    void deleteWorkspace(const QString& name);
    void resetWorkspace();

    const std::map<QString, WorkspaceState>& custom() const { return _workspaces; }
    const QString& active() const { return _activeWorkspace; }
    // Called after the custom list or the active name changed (the pop-up redraws its list).
    std::function<void()> changed;

private:
    void write();
    EditorState& m_state;
    PanelColumn& m_column;
    std::map<QString, WorkspaceState> _workspaces;
    QString _activeWorkspace = "default";
};

} // namespace tc
