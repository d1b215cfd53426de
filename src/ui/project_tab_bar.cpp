#include "ui/project_tab_bar.h"

#include "core/editor_state.h"
#include "core/tabs.h"
#include "ui/command_registry.h"
#include "ui/icons.h"

#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace tc {

namespace {

// Qt's tab bar asks for room for its scroll arrows even while they are hidden, which left a gap
// before "+": this one is as wide as its tabs, and scrolls only when the row is full.
class TabRow : public QTabBar {
public:
    QSize minimumSizeHint() const override
    {
        const QSize least = QTabBar::minimumSizeHint();
        return QSize(std::min(least.width(), sizeHint().width()), least.height());
    }
};

} // namespace

QString tabTitle(const QString& name)
{
    // A tab shows a name's start at most, as plain text: "&" is a character, not a mnemonic.
    constexpr int kShown = 120;
    QString shown = name.isEmpty() ? QStringLiteral("Untitled") : name.left(kShown);
    if (name.size() > kShown)
        shown += QChar(0x2026);
    return QString::fromUtf8("\u25cf ") + shown.replace('&', "&&");
}

ProjectTabBar::ProjectTabBar(EditorState& state, const CommandRegistry& commands, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName("project-tabs");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new TabRow;
    m_bar->setObjectName("tab-bar");
    // Each tab gets the interface's own close button (renderTabs).
    m_bar->setTabsClosable(false);
    m_bar->setElideMode(Qt::ElideRight);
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
        const QString label = tabTitle(m_state.projects[size_t(i)].name);
        if (i < m_bar->count()) {
            m_bar->setTabText(i, label);
            continue;
        }
        m_bar->addTab(label);
        QToolButton* close = makeCloseButton("Close tab");
        close->setObjectName("tab-close");
        // By the button's place at the click: tabs before it may have closed since.
        connect(close, &QToolButton::clicked, this, [this, close] {
            for (int t = 0; t < m_bar->count(); ++t)
                if (m_bar->tabButton(t, QTabBar::RightSide) == close)
                    closeTab(m_state, t);
        });
        m_bar->setTabButton(i, QTabBar::RightSide, close);
    }
    if (m_state.activeTabIdx >= 0 && m_state.activeTabIdx < m_bar->count())
        m_bar->setCurrentIndex(m_state.activeTabIdx);
    m_updating = false;
}

} // namespace tc
