/*
 * Implements a font-family button and the popup list it opens. FontPicker shows the current family
 * in its own face; clicking it creates a FontPickerPopup once and opens it at that family. A click
 * or Enter in the list hands the family back through the choose callback, which updates the button
 * and emits chosen. The popup builds its model on first opening from the system families, one
 * non-selectable separator row and the web families, and gives the same entry list to a
 * FontTypeAhead. Key presses feed the type-ahead, whose highlighted row showHighlight mirrors into
 * the list and the hint label, and a single-shot timer clears the typed buffer after kTypeAheadMs
 * without keys.
 */
#include "ui/font_picker.h"

#include "net/font_catalogue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tc {
namespace {

constexpr int kListHeight = 320;
constexpr int kRowHeight = 24;
// Item data role flagging the family currently in use, so the delegate draws a check mark on that
// row; Qt::UserRole + 1 keeps it apart from Qt's own roles.
constexpr int kMarkedRole = Qt::UserRole + 1;

QFont faceOf(const QString& family, const QFont& base)
{
    // Only looks the family up; never requests it.
    QFont f(base);
    // "sans-serif" is listed second, so a family that isn't available draws in that fallback.
    f.setFamilies({family, "sans-serif"});
    return f;
}

// Draws each visible row in its own face; the current family carries a mark.
class FamilyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString family = index.data().toString();
        // A row counts as the separator when it lacks Qt::ItemIsSelectable, which is exactly how
        // build() flags the separator row.
        const bool separator = !(index.flags() & Qt::ItemIsSelectable);
        p->save();
        if (option.state & QStyle::State_Selected)
            p->fillRect(option.rect, option.palette.highlight());
        // Text is inset 8 pixels on each side of the row.
        QRect r = option.rect.adjusted(8, 0, -8, 0);
        if (separator) {
            QFont f = option.font;
            // The separator is drawn bold at 85% of the view's font size in the placeholder
            // colour.
            f.setPointSizeF(f.pointSizeF() * 0.85);
            f.setBold(true);
            p->setFont(f);
            p->setPen(option.palette.color(QPalette::PlaceholderText));
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, family);
        } else {
            QFont f = faceOf(family, option.font);
            // Family rows always draw at 15 pixels, whatever the view's font size.
            f.setPixelSize(15);
            p->setFont(f);
            p->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            if (index.data(kMarkedRole).toBool())
                p->drawText(r, Qt::AlignVCenter | Qt::AlignRight, QString::fromUtf8("\u2713"));
            // The name stops 16 pixels short of the right edge, leaving room for the check mark.
            p->drawText(r.adjusted(0, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, family);
        }
        p->restore();
    }
    // Every row has the same size, matching the list's setUniformItemSizes(true).
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(FontPickerPopup::kWidth, kRowHeight); }
};

} // namespace

FontTypeAhead::FontTypeAhead(QStringList entries, int separator) : m_entries(std::move(entries)), m_separator(separator) {}

void FontTypeAhead::type(QChar c)
{
    m_buffer += c;
    search();
}

void FontTypeAhead::backspace()
{
    m_buffer.chop(1);
    // Removing the last character leaves nothing highlighted instead of searching for an empty
    // buffer.
    if (m_buffer.isEmpty())
        m_highlight = -1;
    else
        search();
}

void FontTypeAhead::clear()
{
    m_buffer.clear();
    m_highlight = -1;
}

void FontTypeAhead::search()
{
    // Two passes, each stopping at its first hit and skipping the separator: prefixes first, then
    // substrings. With entries "Garamond", "Arial" and buffer "ar", the first pass already stops
    // at "Arial", although "Garamond" comes earlier and contains "ar".
    m_highlight = -1;
    for (int i = 0; i < m_entries.size() && m_highlight < 0; ++i)
        if (i != m_separator && m_entries[i].startsWith(m_buffer, Qt::CaseInsensitive))
            m_highlight = i;
    for (int i = 0; i < m_entries.size() && m_highlight < 0; ++i)
        if (i != m_separator && m_entries[i].contains(m_buffer, Qt::CaseInsensitive))
            m_highlight = i;
}

void FontTypeAhead::step(int direction, int current)
{
    const int last = int(m_entries.size()) - 1;
    // A row typed or stepped to wins over the popup's current family as the starting point.
    const int from = m_highlight >= 0 ? m_highlight : current;
    int next;
    if (from < 0)
        next = direction > 0 ? 0 : last;
    else
        next = std::clamp(from + direction, 0, last);
    // Landing on the separator moves one row further in the same direction if that stays in range,
    // otherwise it stays at `from`. With no web families the separator is last: from last − 1,
    // Down hits it, and one more is out of range, so the highlight stays put.
    if (next == m_separator)
        next = (next + direction >= 0 && next + direction <= last) ? next + direction : from;
    m_highlight = next;
}

FontPicker::FontPicker(QWidget* parent) : QPushButton(parent), m_family(kDefaultFontFamily)
{
    setObjectName("opt-text-font");
    setToolTip("Font");
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(140);
    // Applies the default family's text and face to the button.
    setFamily(m_family);
    connect(this, &QPushButton::clicked, this, [this] {
        // A click toggles: it hides a visible popup, otherwise it opens the list.
        if (m_popup && m_popup->isVisible())
            m_popup->hide();
        else
            openList();
    });
}

FontPicker::~FontPicker()
{
    // The popup is made with no parent, so the button deletes it itself.
    delete m_popup;
}

void FontPicker::setFamily(const QString& family)
{
    m_family = family;
    setText(family);
    setFont(faceOf(family, QApplication::font()));
}

void FontPicker::openList()
{
    if (!m_popup)
        m_popup = new FontPickerPopup(*this, [this](const QString& f) { choose(f); });
    m_popup->open(m_family);
}

void FontPicker::choose(const QString& family)
{
    setFamily(family);
    // Unlike setFamily, this announces the pick through chosen.
    emit chosen(family);
}

FontPickerPopup::FontPickerPopup(FontPicker& button, std::function<void(const QString&)> choose)
    : QFrame(nullptr, Qt::Popup), m_button(button), m_choose(std::move(choose)), m_typeAheadReset(new QTimer(this))
{
    setObjectName("font-picker-list");
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    m_hint = new QLabel;
    m_hint->setObjectName("font-picker-hint");
    m_hint->hide();
    layout->addWidget(m_hint);
    m_list = new QListView;
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new FamilyDelegate(m_list));
    // The list takes no focus, so keys reach the popup's keyPressEvent.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list);
    setFixedSize(kWidth, kListHeight);
    m_typeAheadReset->setSingleShot(true);
    connect(m_typeAheadReset, &QTimer::timeout, this, [this] {
        // After the pause the typed buffer and highlight are dropped and the view refreshed.
        m_typeAhead->clear();
        showHighlight();
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Clicks on the separator row are ignored.
        if (index.flags() & Qt::ItemIsSelectable) {
            hide();
            m_choose(index.data().toString());
        }
    });
}

void FontPickerPopup::build()
{
    // Built on first opening.
    const auto system = systemFontFamilies();
    for (std::string_view f : system)
        m_entries << QString::fromUtf8(f.data(), qsizetype(f.size()));
    // The separator's index equals the number of system families.
    m_separator = int(m_entries.size());
    m_entries << kWebFontsSeparator;
    for (std::string_view f : webFontFamilies())
        m_entries << QString::fromUtf8(f.data(), qsizetype(f.size()));
    m_model = new QStandardItemModel(this);
    for (int i = 0; i < m_entries.size(); ++i) {
        auto* item = new QStandardItem(m_entries[i]);
        item->setEditable(false);
        if (i == m_separator)
            item->setFlags(Qt::ItemIsEnabled);
        m_model->appendRow(item);
    }
    m_list->setModel(m_model);
    m_typeAhead = std::make_unique<FontTypeAhead>(m_entries, m_separator);
}

void FontPickerPopup::open(const QString& current)
{
    if (!m_model)
        build();
    // The previous family's mark is cleared before the new one is set.
    if (m_current >= 0)
        m_model->item(m_current)->setData(false, kMarkedRole);
    m_current = int(m_entries.indexOf(current));
    // indexOf gives −1 for a family not in the list; the separator text is also refused as a
    // current family.
    if (m_current == m_separator)
        m_current = -1;
    if (m_current >= 0)
        m_model->item(m_current)->setData(true, kMarkedRole);
    // Each opening starts with an empty buffer, no highlight and the reset timer stopped.
    m_typeAhead->clear();
    m_typeAheadReset->stop();
    showHighlight();
    // Under the button; kept inside the window.
    const QWidget* window = m_button.window();
    const QRect win(window->mapToGlobal(QPoint(0, 0)), window->size());
    QPoint at = m_button.mapToGlobal(QPoint(0, m_button.height()));
    // x is kept between the window's left + 5 and right − 10 − kWidth. For a window at x 0, 800
    // wide, right() is 799, so a button at x 700 puts the popup at 569. If the window is too
    // narrow, the left bound wins.
    at.setX(std::max(win.left() + 5, std::min(at.x(), win.right() - 10 - kWidth)));
    move(at);
    show();
    if (m_current >= 0)
        m_list->scrollTo(m_model->index(m_current, 0), QAbstractItemView::PositionAtCenter);
}

QString FontPickerPopup::highlighted() const
{
    // Before the first build there is no type-ahead, so this yields an empty string.
    const int h = m_typeAhead ? m_typeAhead->highlight() : -1;
    return h >= 0 ? m_entries[h] : QString();
}

void FontPickerPopup::showHighlight()
{
    const int h = m_typeAhead->highlight();
    // The hint label shows the typed buffer only while it isn't empty.
    m_hint->setVisible(!m_typeAhead->buffer().isEmpty());
    m_hint->setText(m_typeAhead->buffer());
    if (h < 0) {
        m_list->clearSelection();
        m_list->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_model->index(h, 0);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

void FontPickerPopup::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        hide();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QString family = highlighted();
        // The popup hides first; with nothing highlighted Enter just closes it.
        hide();
        if (!family.isEmpty())
            m_choose(family);
        return;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
        // With nothing highlighted, stepping starts from the marked current family, so the first
        // Down goes to the row after it.
        m_typeAhead->step(e->key() == Qt::Key_Down ? 1 : -1, m_current);
        showHighlight();
        return;
    case Qt::Key_Backspace:
        m_typeAhead->backspace();
        showHighlight();
        // Each backspace restarts the pause before the buffer resets.
        m_typeAheadReset->start(kTypeAheadMs);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        hide();
        return;
    default:
        break;
    }
    const QString text = e->text();
    // Only a single printable character without Ctrl, Meta or Alt feeds the type-ahead (Shift is
    // allowed); anything else goes to QFrame.
    if (text.size() == 1 && text[0].isPrint() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
        m_typeAhead->type(text[0]);
        showHighlight();
        m_typeAheadReset->start(kTypeAheadMs);
        return;
    }
    QFrame::keyPressEvent(e);
}

} // namespace tc
