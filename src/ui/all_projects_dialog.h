#pragma once

#include <QDialog>

class QLabel;

namespace tc {

class ProjectCards;

// "All projects…": every project in the store, also those that fell off the 30 recent cards,
// with the card menu. Opening a card closes the dialog and reports the id.
class AllProjectsDialog : public QDialog {
    Q_OBJECT
public:
    explicit AllProjectsDialog(QWidget* parent = nullptr);
    void reload();
    ProjectCards* cards() const { return m_cards; }

signals:
    void openRequested(const QString& id);

private:
    ProjectCards* m_cards;
    QLabel* m_count;
};

} // namespace tc
