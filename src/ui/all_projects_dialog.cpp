/*
 * Shows every stored project as cards under a count line. The list reloads whenever the cards
 * report a change. Opening a card closes the dialog and passes the project id on.
 */
#include "ui/all_projects_dialog.h"

#include "io/project_store.h"
#include "ui/project_cards.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {

AllProjectsDialog::AllProjectsDialog(QWidget* parent) : QDialog(parent), m_cards(new ProjectCards("ws-all-list")), m_count(new QLabel)
{
    setObjectName("ws-all-dialog");
    setWindowTitle("All Projects");
    resize(980, 640);
    auto* layout = new QVBoxLayout(this);
    m_count->setObjectName("ws-all-count");
    layout->addWidget(m_count);
    layout->addWidget(m_cards, 1);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Close", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Any change made through a card's menu re-reads the store, so both the cards and the count
    // follow it.
    connect(m_cards, &ProjectCards::changed, this, &AllProjectsDialog::reload);
    connect(m_cards, &ProjectCards::openRequested, this, [this](const QString& id) {
        // accept() runs before the signal is emitted, so the dialog is already closed when the
        // receiver opens the project.
        accept();
        emit openRequested(id);
    });
    reload();
}

void AllProjectsDialog::reload()
{
    const auto entries = wsAllProjects();
    m_cards->setEntries(entries);
    // Zero entries give "No saved projects", one gives "1 project" and three give "3 projects".
    m_count->setText(entries.empty() ? QStringLiteral("No saved projects")
                                     : QString::number(entries.size()) + (entries.size() == 1 ? " project" : " projects"));
}

} // namespace tc
