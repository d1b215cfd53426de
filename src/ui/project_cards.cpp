/*
 * Shows stored projects as icon-mode cards and sends opening and card-menu actions to the project
 * store by id. setEntries rebuilds every card from the given entries and keeps the previously
 * selected card current when its id comes back. Each item stores its project id under kIdRole, and
 * idAt, rowOf, double-click and the context menu all read it from there. After the menu closes,
 * the entry is looked up again by id; only a successful rename, duplicate or delete emits changed.
 */
#include "ui/project_cards.h"

#include "core/app_config.h"
#include "io/data_url.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

namespace tc {
namespace {

// Role holding each card's project id, one past Qt::UserRole.
constexpr int kIdRole = Qt::UserRole + 1;

} // namespace

ProjectCards::ProjectCards(const QString& objectName, QWidget* parent) : QListWidget(parent)
{
    setObjectName(objectName);
    setViewMode(QListView::IconMode);
    setIconSize(QSize(200, 130));
    setGridSize(QSize(230, 200));
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWordWrap(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        emit openRequested(item->data(kIdRole).toString());
    });
    // A right-click on empty space shows nothing; on a card, that card becomes current first so
    // the highlight matches the menu.
    connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        if (QListWidgetItem* item = itemAt(pos)) {
            setCurrentItem(item);
            showCardMenu(item->data(kIdRole).toString(), viewport()->mapToGlobal(pos));
        }
    });
}

void ProjectCards::setEntries(const std::vector<RecentEntry>& entries)
{
    // Read before clear() drops every item, so a refresh keeps the selection when the same id is
    // still listed.
    const QString selected = currentItem() ? currentItem()->data(kIdRole).toString() : QString();
    clear();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const RecentEntry& e : entries) {
        QIcon icon;
        // A thumbnail that is not a parseable data URL, or whose bytes do not load as an image,
        // leaves the icon null.
        if (const auto url = parseDataUrl(e.thumb)) {
            QPixmap pm;
            if (pm.loadFromData(url->bytes))
                icon = QIcon(framedThumbnail(pm, palette().color(QPalette::Mid)));
        }
        auto* item = new QListWidgetItem(icon, e.name + "\n" + recentCardLine(e, now), this);
        // Cards without an icon get a marker line above the name.
        if (icon.isNull())
            item->setText(QString::fromUtf8("\u25c7\n") + item->text());
        item->setData(kIdRole, e.id);
        item->setToolTip(e.name);
        // An empty saved id never matches, so a refresh with no prior selection makes no card
        // current.
        if (!selected.isEmpty() && e.id == selected)
            setCurrentItem(item);
    }
}

QString ProjectCards::idAt(int row) const
{
    const QListWidgetItem* it = item(row);
    // A row out of range gives an empty id.
    return it ? it->data(kIdRole).toString() : QString();
}

int ProjectCards::rowOf(const QString& id) const
{
    // Linear scan; the first card with the id wins.
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kIdRole).toString() == id)
            return i;
    return -1;
}

void ProjectCards::showCardMenu(const QString& id, QPoint globalPos)
{
    QMenu menu(this);
    menu.setObjectName("ws-card-menu");
    const auto action = [&menu](const char* text, const char* name) {
        QAction* a = menu.addAction(QString::fromUtf8(text));
        a->setObjectName(name);
        return a;
    };
    QAction* open = action("\u25b8 Open Project", "ws-card-open");
    menu.addSeparator();
    QAction* rename = action("\u270e Rename", "ws-card-rename");
    QAction* duplicate = action("\u2295 Duplicate", "ws-card-duplicate");
    menu.addSeparator();
    QAction* remove = action("\u2715 Delete", "ws-card-delete");
    remove->setProperty("tone", "danger");
    // Blocks until the menu closes; chosen is null when it was dismissed.
    QAction* chosen = menu.exec(globalPos);
    // The list may have changed under the menu; the id still names the card that was clicked.
    const std::optional<RecentEntry> entry = chosen ? wsProjectEntry(id) : std::nullopt;
    // A dismissed menu, or an id the store no longer has, ends here without acting or emitting.
    if (!entry)
        return;
    // Opening is not a change to the list, so it returns before changed.
    if (chosen == open) {
        emit openRequested(id);
        return;
    }
    if (chosen == rename) {
        bool ok = false;
        // Prefilled with the current name; ok stays false when the prompt is cancelled.
        const QString name = QInputDialog::getText(this, QString::fromUtf8(config::kProductName), "Rename project:",
                                                   QLineEdit::Normal, entry->name, &ok);
        if (!ok || !wsRenameProject(id, name))
            return;
    } else if (chosen == duplicate) {
        if (!wsDuplicateProject(id))
            return;
    } else if (chosen == remove) {
        // The project is deleted only after an explicit Yes.
        const auto answer = QMessageBox::question(this, QString::fromUtf8(config::kProductName),
                                                  "Delete \"" + entry->name + "\"?");
        if (answer != QMessageBox::Yes || !wsDeleteProject(id))
            return;
    }
    // Reached only after the chosen store call succeeded, because every branch returns on failure.
    emit changed();
}

} // namespace tc
