/*
 * Builds the workspace pop-up as a frame of flat buttons. It holds a fixed block of built-in
 * presets, a sub-layout of custom rows that is torn down and rebuilt from the shared Workspaces,
 * and the save and reset entries. Every button forwards to Workspaces, and loading and resetting
 * hide the pop-up first. toggleAt rebuilds the custom rows before it sizes and places the pop-up,
 * so the list and the active mark are current each time it opens.
 */
#include "ui/workspace_menu.h"

#include "ui/workspaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

QLabel* heading(const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName("ws-heading");
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A flat button whose text shows as typed: "&" is no mnemonic.
QPushButton* entry(const QString& text, const QString& name)
{
    // Doubling turns a name such as "R&D" into "R&&D", which the button then shows as "R&D".
    auto* b = new QPushButton(QString(text).replace('&', "&&"));
    b->setObjectName(name);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet("text-align: left; padding: 3px 8px;");
    return b;
}

} // namespace

WorkspaceMenu::WorkspaceMenu(Workspaces& workspaces, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_workspaces(workspaces)
{
    setObjectName("workspace-menu");
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(1);
    layout->addWidget(heading("Workspace Presets"));
    for (const BuiltInWorkspace& b : builtInWorkspaces()) {
        auto* button = entry(QString::fromUtf8(b.label), QString("ws-") + b.name);
        // Each lambda keeps its own copy of the preset name after the loop moves on.
        const QString name = QString::fromUtf8(b.name);
        connect(button, &QPushButton::clicked, this, [this, name] { load(name); });
        layout->addWidget(button);
    }
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    layout->addWidget(heading("Custom"));
    // Only this sub-layout is rebuilt; the built-in entries above it are made once.
    m_custom = new QVBoxLayout;
    m_custom->setSpacing(0);
    layout->addLayout(m_custom);
    auto* save = entry("+ Save Current Workspace", "ws-save");
    connect(save, &QPushButton::clicked, this, [this] { m_workspaces.saveWorkspace(); });
    auto* reset = entry("Reset to Default", "ws-reset");
    connect(reset, &QPushButton::clicked, this, [this] {
        hide();
        m_workspaces.resetWorkspace();
    });
    layout->addWidget(save);
    layout->addWidget(reset);
    _renderCustomWorkspaces();
}

void WorkspaceMenu::toggleAt(QPoint topRight)
{
    if (isVisible()) {
        hide();
        return;
    }
    _renderCustomWorkspaces();
    adjustSize();
    // This aligns the right edge: with topRight (900, 40) and a width of 220, the top-left goes to
    // (680, 40).
    move(topRight - QPoint(width(), 0));
    show();
}

void WorkspaceMenu::load(const QString& name)
{
    hide();
    m_workspaces.loadWorkspace(name);
}

void WorkspaceMenu::_renderCustomWorkspaces()
{
    // The rows may be the sender of the click that got here: they go once it is handled.
    while (QLayoutItem* item = m_custom->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const auto& [name, ws] : m_workspaces.custom()) {
        auto* row = new QWidget;
        row->setObjectName("ws-custom-row");
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        const bool active = name == m_workspaces.active();
        // The active row's name is prefixed with a mark and a space, the others with three spaces;
        // std::map gives the rows sorted by name.
        auto* load = entry((active ? QString::fromUtf8("\u2713 ") : QString("   ")) + name, "ws-custom");
        load->setProperty("workspace", name);
        auto* remove = new QToolButton;
        remove->setObjectName("ws-delete");
        remove->setText(QString::fromUtf8("\u00d7"));
        remove->setToolTip("Delete workspace");
        remove->setAutoRaise(true);
        remove->setFocusPolicy(Qt::NoFocus);
        // The `this->` is needed because the local button named load hides the member function.
        connect(load, &QPushButton::clicked, this, [this, n = name] { this->load(n); });
        connect(remove, &QToolButton::clicked, this, [this, n = name] { m_workspaces.deleteWorkspace(n); });
        // Stretch 1 gives the name button the spare width and pushes the delete button to the
        // right.
        h->addWidget(load, 1);
        h->addWidget(remove);
        m_custom->addWidget(row);
    }
    // A hidden pop-up is sized by toggleAt when it next opens.
    if (isVisible())
        adjustSize();
}

} // namespace tc
