#pragma once

#include <QLayout>
#include <QWidget>

#include <vector>

namespace tc {

// A row of widgets that wraps onto further rows when it does not fit: items keep their order,
// a row takes items while their minimum widths fit, and each row shares its spare width among
// its items (in proportion) up to their preferred widths. Rows are `rowHeight` tall.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(QWidget* parent, int rowHeight);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays out (or, with `apply` false, only measures) within `rect`; returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    int m_rowHeight;
};

// A widget whose children wrap (through its WrapLayout) and which asks its parent layout for the
// height of the rows it needs at its current width only. Unlike a plain WrapLayout it does not make
// a scroll area's column grow to the sum of its panels' preferred heights.
class WrapRow : public QWidget {
public:
    explicit WrapRow(int rowHeight, QWidget* parent = nullptr);
    WrapLayout* rowLayout() const { return m_layout; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_inner;
    WrapLayout* m_layout;
};

} // namespace tc
