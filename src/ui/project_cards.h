#pragma once

#include "io/project_store.h"

#include <QListWidget>

#include <vector>

namespace tc {

// Stored projects as cards: thumbnail (or "◇"), name, size and age. Each card carries its project
// id, and the card menu (Open Project, Rename, Duplicate, Delete) acts on that id, never on a
// position: auto-saves reorder the list while a menu is open. Used by the welcome screen's grid
// and by "All projects…".
class ProjectCards : public QListWidget {
    Q_OBJECT
public:
    explicit ProjectCards(const QString& objectName, QWidget* parent = nullptr);
    void setEntries(const std::vector<RecentEntry>& entries);
    QString idAt(int row) const;
    // -1 when no card has this id.
    int rowOf(const QString& id) const;

signals:
    void openRequested(const QString& id);
    // A card was renamed, duplicated or deleted.
    void changed();

private:
    void showCardMenu(const QString& id, QPoint globalPos);
};

} // namespace tc
