/*
 * Implements a wrapping layout whose single routine, arrange, both measures and places:
 * heightForWidth calls it only to measure, and setGeometry calls it to place items. The layout
 * owns its items until they are taken out. WrapRow hosts the layout on an inner child widget that
 * it sizes by hand. It then fixes its own height to what the rows need at its width, so the parent
 * sees one fixed height instead of the layout's height-for-width.
 */
#include "ui/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace tc {

WrapLayout::WrapLayout(QWidget* parent, int rowHeight) : QLayout(parent), m_rowHeight(rowHeight) {}

WrapLayout::~WrapLayout()
{
    // Items still held are owned here; takeAt hands ownership to the caller.
    for (QLayoutItem* item : m_items)
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
}

int WrapLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

int WrapLayout::heightForWidth(int width) const
{
    // A height of 0 is enough, because arrange reads only the width when measuring.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    int width = 0;
    // The preferred size puts every shown item on a single row.
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            width += item->sizeHint().width() + spacing();
    return QSize(width + m.left() + m.right(), m_rowHeight + m.top() + m.bottom());
}

QSize WrapLayout::minimumSize() const
{
    // Any width down to the widest single item: the rest wraps.
    const QMargins m = contentsMargins();
    int width = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            width = std::max(width, item->minimumSize().width());
    return QSize(width + m.left() + m.right(), m_rowHeight + m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Negative spacing counts as no gap.
    const int gap = std::max(0, spacing());
    std::vector<QLayoutItem*> shown;
    // Empty items, such as hidden widgets, take no slot.
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown.push_back(item);
    int y = area.top();
    size_t first = 0;
    while (first < shown.size()) {
        // Take items while their minimum widths fit (at least one per row).
        size_t end = first;
        int minimum = 0;
        while (end < shown.size()) {
            const int w = shown[end]->minimumSize().width() + (end > first ? gap : 0);
            // Example: with width 100, gap 4 and minimum widths 40, 40 and 30, the row takes 40
            // and 44 (84 in all). The third item needs 34 more, so it starts row two. An item
            // wider than the row still gets a row of its own.
            if (end > first && minimum + w > area.width())
                break;
            minimum += w;
            ++end;
        }
        if (apply) {
            // Spare width goes to the items in proportion to what each would like more.
            const int spare = std::max(0, area.width() - minimum);
            int wanted = 0;
            for (size_t i = first; i < end; ++i)
                wanted += std::max(0, shown[i]->sizeHint().width() - shown[i]->minimumSize().width());
            // Continuing the example with preferred widths 50 and 60: spare is 16, wanted is 10 +
            // 20 = 30 and share is 0.53, so the items grow by 5 and 10 to 45 and 50. The share is
            // capped at 1, so no item passes its preferred width.
            const double share = wanted > 0 ? std::min(1.0, double(spare) / wanted) : 0.0;
            int x = area.left();
            for (size_t i = first; i < end; ++i) {
                QLayoutItem* item = shown[i];
                const int low = item->minimumSize().width();
                const int grow = int(std::max(0, item->sizeHint().width() - low) * share);
                // An item is never taller than a row and is centred in it vertically.
                const int h = std::min(m_rowHeight, std::max(item->minimumSize().height(), item->sizeHint().height()));
                item->setGeometry(QRect(x, y + (m_rowHeight - h) / 2, low + grow, h));
                x += low + grow + gap;
            }
        }
        y += m_rowHeight;
        first = end;
    }
    // An empty layout still reports one row.
    return std::max(m_rowHeight, y - area.top()) + contentsMargins().top() + contentsMargins().bottom();
}

// m_inner is declared before m_layout, so it exists when the layout is attached to it.
WrapRow::WrapRow(int rowHeight, QWidget* parent)
    : QWidget(parent), m_inner(new QWidget(this)), m_layout(new WrapLayout(m_inner, rowHeight))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    setMinimumHeight(rowHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WrapRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = m_layout->heightForWidth(width());
    // The rows are laid out at the height they need now; the parent gives it on its next pass.
    m_inner->setGeometry(0, 0, width(), h);
    // setFixedHeight pins both the minimum and the maximum height, which the Fixed vertical policy
    // then keeps.
    if (h != minimumHeight())
        setFixedHeight(h);
}

} // namespace tc
