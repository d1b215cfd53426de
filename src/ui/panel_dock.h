#pragma once

#include <QDockWidget>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tc {

class PanelDock;

// A panel's title bar: the collapse arrow, the title and, while the panel floats, the dock
// button. A click on the bar collapses or expands the panel; a drag of more than kDragThreshold
// pixels in either axis detaches it and moves it with the pointer.
class PanelTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDragThreshold = 15;
    static constexpr int kHeight = 18; // compact, so that a short window fits the whole column
    PanelTitleBar(PanelDock& dock, const QString& title);
    void refresh();

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }

private:
    PanelDock& m_dock;
    QToolButton* m_arrow;
    QLabel* m_title;
    QToolButton* m_dockButton;
    // The drag in progress: where the press was (screen), where the panel was, whether it moved.
    struct Drag {
        QPoint press, start;
        bool moved = false;
    };
    std::optional<Drag> m_drag;
};

// One panel of the side column: a dock widget with our own title bar around another widget (its
// body). Docked, it sits at its place in the column; detached, it floats as a tool window 220 to
// 350 pixels wide.
class PanelDock : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kMinFloatingWidth = 220, kMaxFloatingWidth = 350;
    PanelDock(const QString& id, const QString& title, QWidget* body, QWidget* parent = nullptr);

    QString id() const { return objectName(); }
    QString title() const { return windowTitle(); }
    QWidget* body() const { return widget(); }
    PanelTitleBar* titleBar() const { return m_titleBar; }

    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    bool isDetached() const { return isFloating(); }
    // Floats the panel with its top-left at `screenPos`, kept inside the available screen area.
    void detachAt(QPoint screenPos);
    // Back to its place in the column.
    void dockBack();
    // Whether the panel is on screen with its body open: what hidden or collapsed panels skip.
    bool isShowingBody() const;

signals:
    // Collapsed, expanded, shown or hidden: whether the body is seen may have changed.
    void bodyShownChanged(bool shown);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void applyVerticalPolicy();
    PanelTitleBar* m_titleBar;
    bool m_collapsed = false;
    int m_floatingHeight = 0; // the floating window's height while expanded
};

// What one panel of the column is: its id ("panel-layers"), title, body and state at start.
struct PanelEntry {
    QString id;
    QString title;
    QWidget* body = nullptr;
    bool collapsed = false;
    bool hidden = false;
    int stretch = 0; // share of spare height while expanded
};

// The side column's content: the panels in order, one dock each.
class PanelColumn : public QWidget {
    Q_OBJECT
public:
    explicit PanelColumn(QWidget* parent = nullptr);
    // Adds a panel below the others.
    PanelDock* addPanel(const PanelEntry& entry);
    PanelDock* panel(const QString& id) const;
    const std::vector<PanelDock*>& panels() const { return m_panels; }

    // Collapses or expands; false for an unknown id.
    bool togglePanel(const QString& id);

private:
    QVBoxLayout* m_layout;
    std::vector<PanelDock*> m_panels;
};

} // namespace tc
