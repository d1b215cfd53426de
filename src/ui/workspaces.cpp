/*
 * Converts workspaces between WorkspaceState, JSON and the compact text kept in the local store,
 * and defines the four built-in presets. It also implements Workspaces, which reads panel
 * placements from the PanelColumn and applies them back to it. Saving captures the panels, tool
 * and zoom under a name, writes the whole map and calls changed. Loading looks up built-ins before
 * custom entries, applies the state and records the active name. Deleting writes and notifies only
 * when an entry was removed, and resetting docks every panel without touching the store.
 */
#include "ui/workspaces.h"

#include "core/editor_state.h"
#include "io/local_store.h"
#include "tools/tool.h"
#include "ui/panel_dock.h"

#include <QJsonDocument>

#include <array>
#include <cmath>

namespace tc {
namespace {

// This is the column order the preset letter strings follow: letter i sets the panel at index i.
constexpr std::array<const char*, 9> kPanelOrder{"panel-nav",      "panel-histogram", "panel-color",
                                                 "panel-layers",   "panel-fx",        "panel-history",
                                                 "panel-channels", "panel-comps",     "panel-ndfilters"};

// One letter per panel in column order: C collapsed, E expanded.
WorkspaceState preset(const char* letters, const char* tool)
{
    WorkspaceState ws;
    // For example, "EECEECCCC" leaves panel-nav, panel-histogram, panel-layers and panel-fx
    // expanded and collapses the rest.
    for (size_t i = 0; i < kPanelOrder.size(); ++i)
        ws.panels[kPanelOrder[i]].collapsed = letters[i] == 'C';
    ws.tool = tool;
    return ws;
}

// Parses the "NNpx" strings a state stores. " 12.6px" gives 13 and "-3" gives -3, while "abc",
// infinities and anything beyond a million give no value, which makes _applyWorkspaceState dock
// the panel.
std::optional<int> pixels(const QString& text)
{
    QString t = text.trimmed();
    if (t.endsWith("px"))
        t.chop(2);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e6)
        return std::nullopt;
    return int(std::lround(v));
}

// This is the active name after a reset, the same as the initial one.
const QString kDefault = "default";

} // namespace

QJsonObject workspaceToJson(const WorkspaceState& state)
{
    QJsonObject panels;
    for (const auto& [id, p] : state.panels)
        panels[id] = QJsonObject{{"collapsed", p.collapsed}, {"detached", p.detached}, {"left", p.left}, {"top", p.top}};
    return QJsonObject{{"panels", panels}, {"tool", state.tool}, {"zoom", state.zoom}};
}

WorkspaceState workspaceFromJson(const QJsonObject& json)
{
    WorkspaceState ws;
    const QJsonObject panels = json.value("panels").toObject();
    for (auto it = panels.begin(); it != panels.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject p = it.value().toObject();
        // Any key is kept, including ids no panel has; _applyWorkspaceState skips those.
        ws.panels[it.key()] = {p.value("collapsed").toBool(), p.value("detached").toBool(), p.value("left").toString(),
                               p.value("top").toString()};
    }
    ws.tool = json.value("tool").toString();
    // A missing or non-number zoom reads as 1.
    ws.zoom = json.value("zoom").toDouble(1);
    return ws;
}

QString workspacesToText(const std::map<QString, WorkspaceState>& workspaces)
{
    QJsonObject all;
    for (const auto& [name, ws] : workspaces)
        all[name] = workspaceToJson(ws);
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

std::map<QString, WorkspaceState> workspacesFromText(const QString& text)
{
    std::map<QString, WorkspaceState> out;
    // Text that is not valid JSON, or is not an object, yields an empty object and so no
    // workspaces.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject all = doc.object();
    // Non-object entries and names that are blank after trimming are dropped.
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it.value().isObject() && !it.key().trimmed().isEmpty())
            out[it.key()] = workspaceFromJson(it.value().toObject());
    return out;
}

std::span<const BuiltInWorkspace> builtInWorkspaces()
{
    // The array is built on the first call, and the returned span stays valid for the rest of the
    // program.
    static const std::array<BuiltInWorkspace, 4> kBuiltIn{{
        {"photography", "Photography", preset("EECEECCCC", "move")},
        {"design", "Design", preset("CCEECECEC", "move")},
        {"retouching", "Retouching", preset("EEEEEEECE", "brush")},
        {"minimal", "Minimal", preset("CCCECCCCC", "move")},
    }};
    return kBuiltIn;
}

// ---------------------------------------------------------------------------------------------

Workspaces::Workspaces(EditorState& state, PanelColumn& column) : m_state(state), m_column(column)
{
    // With nothing stored, the custom list stays empty.
    if (const auto text = localStore().get(kStoreKey))
        _workspaces = workspacesFromText(*text);
}

void Workspaces::togglePanel(const QString& id)
{
    m_column.togglePanel(id);
}

void Workspaces::togglePanelVisible(const QString& id)
{
    PanelDock* p = m_column.panel(id);
    if (!p)
        return;
    // A hidden panel is shown expanded even if it was collapsed.
    const bool show = p->isHidden();
    if (show) {
        p->setCollapsed(false);
        p->show();
    } else {
        p->hide();
    }
    // Two ids get readable names; any other id is shown as it is.
    const QString name = id == "panel-nav" ? "Navigator" : id == "panel-histogram" ? "Histogram" : id;
    toast(m_state, (show ? "Showing " : "Hiding ") + name);
}

WorkspaceState Workspaces::_getWorkspaceState() const
{
    WorkspaceState ws;
    for (const PanelDock* p : m_column.panels()) {
        PanelPlacement& at = ws.panels[p->id()];
        at.collapsed = p->isCollapsed();
        at.detached = p->isDetached();
        // Only floating panels record a position, for example "120px", which pixels reads back.
        if (at.detached) {
            at.left = QString::number(p->x()) + "px";
            at.top = QString::number(p->y()) + "px";
        }
    }
    ws.tool = QString::fromStdString(m_state.tool);
    ws.zoom = m_state.zoom;
    return ws;
}

void Workspaces::_applyWorkspaceState(const WorkspaceState& ws)
{
    for (const auto& [id, at] : ws.panels) {
        PanelDock* p = m_column.panel(id);
        if (!p)
            continue; // a panel this build does not have
        p->setCollapsed(at.collapsed);
        const auto x = pixels(at.left), y = pixels(at.top);
        // Both coordinates must parse for the panel to float; otherwise it is docked.
        if (at.detached && x && y)
            p->detachAt(QPoint(*x, *y));
        else
            p->dockBack();
    }
    // An empty or unknown tool name leaves the current tool as it is, and the zoom is not applied.
    if (const std::string tool = ws.tool.toStdString(); !tool.empty() && findTool(tool))
        setTool(m_state, tool);
}

bool Workspaces::loadWorkspace(const QString& name)
{
    std::optional<WorkspaceState> found;
    // Built-ins are searched first, so a custom workspace that shares a built-in's name loads the
    // built-in instead.
    for (const BuiltInWorkspace& b : builtInWorkspaces())
        if (name == QLatin1String(b.name))
            found = b.state;
    if (!found)
        if (auto it = _workspaces.find(name); it != _workspaces.end())
            found = it->second;
    if (!found) {
        toast(m_state, "Workspace not found");
        return false;
    }
    _applyWorkspaceState(*found);
    // This is set only after the state is applied, so a name that is not found keeps the previous
    // active name.
    _activeWorkspace = name;
    if (changed)
        changed();
    toast(m_state, "Workspace: " + name);
    return true;
}

void Workspaces::saveWorkspace()
{
    // The suggestion counts the saved workspaces: with two saved, it offers "My Workspace 3".
    const auto answer = m_state.hooks->prompt("Workspace name:", "My Workspace " + QString::number(_workspaces.size() + 1));
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString name = answer->trimmed();
    // Saving under an existing name replaces that entry.
    _workspaces[name] = _getWorkspaceState();
    write();
    if (changed)
        changed();
    toast(m_state, "Workspace saved: " + name);
}

void Workspaces::deleteWorkspace(const QString& name)
{
    // An unknown name changes nothing: there is no write and no notification.
    if (_workspaces.erase(name) == 0)
        return;
    write();
    if (changed)
        changed();
}

void Workspaces::resetWorkspace()
{
    for (PanelDock* p : m_column.panels()) {
        p->dockBack();
        const QString id = p->id();
        // Every panel docks, and only these three are collapsed.
        p->setCollapsed(id == "panel-channels" || id == "panel-comps" || id == "panel-ndfilters");
    }
    // The store is not written, because a reset changes the layout and not the custom list.
    _activeWorkspace = kDefault;
    if (changed)
        changed();
    toast(m_state, "Workspace reset");
}

void Workspaces::write()
{
    localStore().set(kStoreKey, workspacesToText(_workspaces)); // a failed write keeps them for this run
}

} // namespace tc
