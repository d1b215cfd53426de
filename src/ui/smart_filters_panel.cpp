/*
 * Lists the active layer's smart filters as rows, under which sits one add button per type from
 * smartFilterTypes. Add buttons work by type, and row buttons by filter id, through the NDFilter
 * functions on the editor state. renderNDFiltersPanel compares the active layer id and
 * shownNDFilters against what it built last time, and rebuilds the rows only when either differs.
 * The first item in m_rows is the empty-stack label, which survives every rebuild.
 */
#include "ui/smart_filters_panel.h"

#include "core/editor_state.h"
#include "imaging/smart_filters.h"
#include "ui/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

QString text(std::string_view s)
{
    // Uses the view's size, so the text needs no terminating null.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QToolButton* smallButton(const QString& label, const QString& name)
{
    auto* b = new QToolButton;
    b->setText(label);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

SmartFiltersPanel::SmartFiltersPanel(EditorState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    // The dock around it carries the title and folds it.
    setObjectName("ndfilters-body");
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(4, 0, 4, 4);
    body->setSpacing(2);
    auto* line = new QLabel("Non-destructive filter stack on active layer");
    line->setWordWrap(true);
    body->addWidget(line);
    auto* list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_empty = new QLabel("No smart filters applied");
    m_empty->setObjectName("ndfilters-empty");
    m_rows->addWidget(m_empty);
    body->addWidget(list);
    auto* buttonRow = new WrapRow(24);
    for (const SmartFilterType& t : smartFilterTypes()) {
        auto* b = smallButton(text(t.button), "ndfilter-add-" + text(t.type));
        b->setToolTip("Add " + text(t.name));
        // The type is copied into a std::string because the lambda outlives the loop and the view
        // it came from.
        connect(b, &QToolButton::clicked, this, [this, type = std::string(t.type)] { addNDFilter(m_state, type); });
        buttonRow->rowLayout()->addWidget(b);
    }
    body->addWidget(buttonRow);
}

QWidget* SmartFiltersPanel::makeRow(const NDFilter& f)
{
    auto* row = new QWidget;
    row->setObjectName("ndfilter-row");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto* eye = smallButton(QString::fromUtf8(f.enabled ? "\U0001f441" : "\u25cc"), "ndfilter-toggle");
    eye->setToolTip(f.enabled ? "Hide this filter" : "Show this filter");
    auto* name = new QLabel(f.name);
    name->setObjectName("ndfilter-name");
    name->setTextFormat(Qt::PlainText);
    auto* edit = smallButton("edit", "ndfilter-edit");
    auto* remove = smallButton(QString::fromUtf8("\u00d7"), "ndfilter-remove");
    remove->setToolTip("Remove");
    // Copied so the lambdas hold the id itself rather than a reference into m_shown, which is
    // replaced on rebuild.
    const int id = f.id;
    // Queued: each of these rebuilds the rows, this one's button included.
    connect(eye, &QToolButton::clicked, this, [this, id] { toggleNDFilter(m_state, id); }, Qt::QueuedConnection);
    connect(edit, &QToolButton::clicked, this, [this, id] { editNDFilter(m_state, id); }, Qt::QueuedConnection);
    connect(remove, &QToolButton::clicked, this, [this, id] { removeNDFilter(m_state, id); }, Qt::QueuedConnection);
    h->addWidget(eye);
    h->addWidget(name, 1);
    h->addWidget(edit);
    h->addWidget(remove);
    return row;
}

void SmartFiltersPanel::renderNDFiltersPanel()
{
    const Layer* active = getActiveLayer(m_state);
    // With no active layer, the layer id reads as 0.
    const LayerId layer = active ? active->id : 0;
    std::vector<NDFilter> filters = shownNDFilters(m_state);
    // m_built makes the first call build, even when layer 0 and an empty stack equal the defaults.
    if (m_built && layer == m_shownLayer && filters == m_shown)
        return;
    m_built = true;
    m_shownLayer = layer;
    m_shown = std::move(filters);
    // Starts at index 1 so m_empty stays. Row widgets are deleted here, which is why the row
    // clicks are queued.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(1);
        delete item->widget();
        delete item;
    }
    // The label shows only for an empty stack.
    m_empty->setVisible(m_shown.empty());
    for (const NDFilter& f : m_shown)
        m_rows->addWidget(makeRow(f));
}

} // namespace tc
