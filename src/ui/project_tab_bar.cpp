#include "ui/project_tab_bar.h"

#include "core/editor_state.h"
#include "core/tabs.h"
#include "ui/command_registry.h"

#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>

namespace tc {

ProjectTabBar::ProjectTabBar(EditorState& state, const CommandRegistry& commands, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName("project-tabs");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QTabBar;
    m_bar->setObjectName("tab-bar");
    m_bar->setTabsClosable(true);
    m_bar->setExpanding(false);
    m_bar->setDocumentMode(true);
    m_bar->setDrawBase(false); // the base line would run on past the last tab
    m_bar->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_bar);
    auto* add = new QToolButton;
    add->setObjectName("tab-new");
    add->setText("+");
    bindButton(add, commands, "newTab", "New project tab");
    add->setAutoRaise(true);
    add->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(add);
    layout->addStretch(1);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int i) {
        if (!m_updating && i >= 0)
            switchTab(m_state, i);
    });
    connect(m_bar, &QTabBar::tabCloseRequested, this, [this](int i) { closeTab(m_state, i); });
    connect(m_bar, &QTabBar::tabBarDoubleClicked, this, [this](int i) {
        if (i >= 0)
            renameTabPrompt(m_state, i);
    });
    renderTabs();
}

void ProjectTabBar::renderTabs()
{
    m_updating = true;
    while (m_bar->count() > int(m_state.projects.size()))
        m_bar->removeTab(m_bar->count() - 1);
    for (int i = 0; i < int(m_state.projects.size()); ++i) {
        const QString name = m_state.projects[size_t(i)].name.isEmpty() ? QStringLiteral("Untitled") : m_state.projects[size_t(i)].name;
        const QString label = QString::fromUtf8("\u25cf ") + name;
        if (i < m_bar->count())
            m_bar->setTabText(i, label);
        else
            m_bar->addTab(label);
    }
    if (m_state.activeTabIdx >= 0 && m_state.activeTabIdx < m_bar->count())
        m_bar->setCurrentIndex(m_state.activeTabIdx);
    m_updating = false;
}

} // namespace tc
