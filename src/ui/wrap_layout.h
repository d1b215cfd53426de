#pragma once

#include <QLayout>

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

} // namespace tc
