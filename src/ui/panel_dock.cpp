/*
 * Builds the side column of collapsible panels. PanelColumn stacks PanelDocks in a gapless
 * vertical layout, and each PanelDock is a QDockWidget whose title bar is replaced by a
 * PanelTitleBar. The title bar turns a left press and release without movement into a collapse
 * toggle, and a drag past the threshold into detachAt followed by moves that follow the pointer.
 * PanelDock keeps the collapsed flag and the floating window's expanded height, so a collapsed
 * panel takes only its title bar's height. It emits bodyShownChanged when collapsing or showing
 * may have changed whether its body is seen.
 */
#include "ui/panel_dock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace tc {
namespace {

QToolButton* titleButton(const QString& text, const QString& name)
{
    // Without focus, clicking a title button leaves keyboard focus where it was.
    auto* b = new QToolButton;
    b->setText(text);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(18, 18);
    return b;
}

// The available area of the screen holding `pos` (the primary one when none does).
QRect availableAround(QPoint pos)
{
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a 1x1 rect at `pos` makes the clamps in detachAt keep the position
    // unchanged.
    return screen ? screen->availableGeometry() : QRect(pos, QSize(1, 1));
}

} // namespace

PanelTitleBar::PanelTitleBar(PanelDock& dock, const QString& title) : m_dock(dock)
{
    setObjectName("panel-titlebar");
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    m_arrow = titleButton(QString::fromUtf8("\u25be"), "panel-collapse");
    m_arrow->setToolTip("Collapse");
    m_title = new QLabel(title);
    m_title->setObjectName("panel-title");
    m_title->setTextFormat(Qt::PlainText);
    m_dockButton = titleButton(QString::fromUtf8("\u22a1"), "panel-dock");
    m_dockButton->setToolTip("Dock panel");
    m_dockButton->hide();
    row->addWidget(m_arrow);
    row->addWidget(m_title, 1);
    row->addWidget(m_dockButton);
    connect(m_arrow, &QToolButton::clicked, this, [this] { m_dock.setCollapsed(!m_dock.isCollapsed()); });
    connect(m_dockButton, &QToolButton::clicked, this, [this] { m_dock.dockBack(); });
    setCursor(Qt::OpenHandCursor);
}

void PanelTitleBar::refresh()
{
    // A quarter turn while collapsed.
    m_arrow->setText(QString::fromUtf8(m_dock.isCollapsed() ? "\u25b8" : "\u25be"));
    m_arrow->setToolTip(m_dock.isCollapsed() ? "Expand" : "Collapse");
    m_dockButton->setVisible(m_dock.isDetached());
}

void PanelTitleBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The panel's top-left in screen coordinates: a floating panel is a top-level window, so pos()
    // is already on the screen, while a docked one must be mapped from its parent.
    const QPoint start = m_dock.isDetached() ? m_dock.pos() : m_dock.mapToGlobal(QPoint(0, 0));
    m_drag = Drag{e->globalPosition().toPoint(), start, false};
    e->accept();
}

void PanelTitleBar::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_drag)
        return;
    const QPoint d = e->globalPosition().toPoint() - m_drag->press;
    // Until the drag starts, moves within 15 pixels on both axes are ignored: d=(10,-12) is still
    // a click, d=(16,0) starts the drag. After that, every move follows the pointer, even back
    // inside the threshold.
    if (!m_drag->moved && std::abs(d.x()) <= kDragThreshold && std::abs(d.y()) <= kDragThreshold)
        return;
    m_drag->moved = true;
    // The first real move floats a docked panel where it already stands, so adding d keeps the
    // grabbed point under the pointer.
    if (!m_dock.isDetached())
        m_dock.detachAt(m_drag->start);
    m_dock.move(m_drag->start + d);
}

void PanelTitleBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_drag || e->button() != Qt::LeftButton)
        return;
    // Only a release without movement toggles collapse. A drag ends with no toggle, and other
    // buttons leave the drag pending.
    const bool click = !m_drag->moved;
    m_drag.reset();
    if (click)
        m_dock.setCollapsed(!m_dock.isCollapsed());
}

// ---------------------------------------------------------------------------------------------

PanelDock::PanelDock(const QString& id, const QString& title, QWidget* body, QWidget* parent) : QDockWidget(title, parent)
{
    // id() reads the object name back, so PanelColumn::panel finds docks by this value.
    setObjectName(id);
    // Qt's own close button and dragging belong to main-window dock areas; the title bar does ours.
    setFeatures(QDockWidget::DockWidgetFloatable);
    m_titleBar = new PanelTitleBar(*this, title);
    setTitleBarWidget(m_titleBar);
    setWidget(body);
    // setFloating fires this: floating panels are held to 220–350 pixels wide, and docked ones
    // lose the limits so the column sets their width.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating) {
            setMinimumWidth(kMinFloatingWidth);
            setMaximumWidth(kMaxFloatingWidth);
        } else {
            setMinimumWidth(0);
            setMaximumWidth(QWIDGETSIZE_MAX);
        }
        m_titleBar->refresh();
    });
    applyVerticalPolicy();
}

void PanelDock::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    // Taken before the change, so the signal below fires only when the seen state really flips; a
    // hidden panel never reports.
    const bool wasShowing = isShowingBody();
    // The height to return to on expand is saved just before a floating panel shrinks to its title
    // bar.
    if (isDetached() && collapsed)
        m_floatingHeight = height();
    m_collapsed = collapsed;
    widget()->setVisible(!collapsed);
    applyVerticalPolicy();
    m_titleBar->refresh();
    if (isDetached())
        resize(width(), collapsed ? m_titleBar->sizeHint().height() : std::max(m_floatingHeight, sizeHint().height()));
    if (wasShowing != isShowingBody())
        emit bodyShownChanged(isShowingBody());
}

void PanelDock::applyVerticalPolicy()
{
    // Collapsed, the panel is its title bar alone and the panels below take the room.
    setSizePolicy(QSizePolicy::Preferred, m_collapsed ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    updateGeometry();
}

void PanelDock::detachAt(QPoint screenPos)
{
    // The floating width stays within 220–350 pixels: a docked width of 400 becomes 350, and 180
    // becomes 220.
    const int w = std::clamp(width(), kMinFloatingWidth, kMaxFloatingWidth);
    const int h = m_collapsed ? m_titleBar->sizeHint().height() : std::max(height(), sizeHint().height());
    // Only an expanded height is remembered, so detaching a collapsed panel keeps its earlier
    // expanded height.
    if (!m_collapsed)
        m_floatingHeight = h;
    const QRect area = availableAround(screenPos);
    // Kept whole on screen where it fits; a panel saved on a larger screen comes back inside this one.
    const int x = std::clamp(screenPos.x(), area.left(), std::max(area.left(), area.right() + 1 - w));
    const int y = std::clamp(screenPos.y(), area.top(), std::max(area.top(), area.bottom() + 1 - h));
    if (!isFloating())
        setFloating(true);
    // The height is also capped at the area's height.
    setGeometry(x, y, w, std::min(h, area.height()));
    // A panel the user hid stays hidden; any other panel is shown as its floating window.
    if (!isHidden())
        show();
    m_titleBar->refresh();
}

void PanelDock::dockBack()
{
    // The topLevelChanged handler also drops the width limits when the panel docks again.
    if (isFloating())
        setFloating(false);
    m_titleBar->refresh();
}

bool PanelDock::isShowingBody() const
{
    return !isHidden() && !m_collapsed;
}

void PanelDock::showEvent(QShowEvent* e)
{
    QDockWidget::showEvent(e);
    // Spontaneous events come from the window system, such as minimizing, and are not reported. A
    // collapsed panel being shown reports nothing, since its body stays unseen.
    if (!m_collapsed && !e->spontaneous())
        emit bodyShownChanged(true);
}

void PanelDock::hideEvent(QHideEvent* e)
{
    QDockWidget::hideEvent(e);
    // A hide is reported whether or not the panel was collapsed.
    if (!e->spontaneous())
        emit bodyShownChanged(false);
}

// ---------------------------------------------------------------------------------------------

PanelColumn::PanelColumn(QWidget* parent) : QWidget(parent)
{
    setObjectName("panels");
    m_layout = new QVBoxLayout(this);
    // The title bars set the panels apart: no gaps, so that a short window fits more of them.
    m_layout->setContentsMargins(4, 0, 4, 0);
    m_layout->setSpacing(0);
}

PanelDock* PanelColumn::addPanel(const PanelEntry& entry)
{
    auto* dock = new PanelDock(entry.id, entry.title, entry.body, this);
    // Collapsed before layout insertion, so the fixed vertical policy is already in place when the
    // layout sizes it.
    dock->setCollapsed(entry.collapsed);
    m_layout->addWidget(dock, entry.stretch);
    if (entry.hidden)
        dock->hide();
    m_panels.push_back(dock);
    return dock;
}

PanelDock* PanelColumn::panel(const QString& id) const
{
    // Linear search; with duplicate ids, the first panel added wins.
    for (PanelDock* p : m_panels)
        if (p->id() == id)
            return p;
    return nullptr;
}

bool PanelColumn::togglePanel(const QString& id)
{
    PanelDock* p = panel(id);
    if (!p)
        return false;
    p->setCollapsed(!p->isCollapsed());
    return true;
}

} // namespace tc
