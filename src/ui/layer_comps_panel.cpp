/*
 * The Layer Comps panel. Its buttons and rows call the core comp functions on m_state and m_comps,
 * and the row list is rebuilt from m_comps after adding, restoring or deleting. Update changes the
 * current comp but leaves the rows as they are. Each row captures its index, which the rebuild
 * keeps in step with the list.
 */
#include "ui/layer_comps_panel.h"

#include "core/editor_state.h"
#include "core/layer_comps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {

LayerCompsPanel::LayerCompsPanel(EditorState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName("comps-body");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("+ New Comp");
    add->setObjectName("comp-new");
    auto* update = new QPushButton("Update");
    update->setObjectName("comp-update");
    // With NoFocus, these buttons never take the keyboard focus.
    for (QPushButton* b : {add, update}) {
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    // The new comp is saved first, then the list is rebuilt so that its row appears.
    connect(add, &QPushButton::clicked, this, [this] {
        saveLayerComp(m_state, m_comps);
        _renderLayerComps();
    });
    connect(update, &QPushButton::clicked, this, [this] { updateLayerComp(m_state, m_comps); });
    layout->addLayout(buttons);
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    layout->addLayout(m_list);
    _renderLayerComps();
}

void LayerCompsPanel::_renderLayerComps()
{
    // A row may be the sender of the click that got here: rows go once it is handled.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < int(m_comps._layerComps.size()); ++i) {
        auto* row = new QWidget;
        row->setObjectName("comp-row");
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        // The name is copied and each '&' doubled, so the button shows it literally instead of as
        // a mnemonic marker: "A&B" becomes "A&&B" and displays as "A&B".
        auto* name = new QPushButton(QString(m_comps._layerComps[size_t(i)].name).replace('&', "&&"));
        name->setObjectName("comp-restore");
        name->setFlat(true);
        name->setCheckable(true);
        // Only the row whose index equals _activeCompIdx is checked.
        name->setChecked(i == m_comps._activeCompIdx);
        name->setFocusPolicy(Qt::NoFocus);
        name->setStyleSheet("text-align: left; padding: 2px 6px;");
        auto* remove = new QToolButton;
        remove->setObjectName("comp-delete");
        remove->setText(QString::fromUtf8("\u00d7"));
        remove->setToolTip("Delete layer comp");
        remove->setAutoRaise(true);
        remove->setFocusPolicy(Qt::NoFocus);
        // i is captured by value; each rebuild after a change renumbers the rows, so the index
        // keeps pointing at its comp.
        connect(name, &QPushButton::clicked, this, [this, i] {
            restoreLayerComp(m_state, m_comps, i);
            _renderLayerComps();
        });
        connect(remove, &QToolButton::clicked, this, [this, i] {
            deleteLayerComp(m_comps, i);
            _renderLayerComps();
        });
        h->addWidget(name, 1);
        h->addWidget(remove);
        m_list->addWidget(row);
    }
}

} // namespace tc
