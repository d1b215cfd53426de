/*
 * Builds the start page shown before any document: a header, a grid of recent project cards or a
 * placeholder when there are none, and buttons for all projects, a new project and opening a file.
 * Card clicks, the all-projects dialog, the new-project prompt and dropped files each end in a ws*
 * helper that acts on the shared editor state. A translucent overlay covers the page while a drag
 * carrying a local file hovers over it. A depth counter across enter and leave events decides when
 * to hide it.
 */
#include "ui/welcome_screen.h"

#include "core/app_config.h"
#include "core/editor_state.h"
#include "io/project_store.h"
#include "ui/all_projects_dialog.h"
#include "ui/project_cards.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {
namespace {

struct ProjectPreset {
    const char* label;
    int width, height;
};
// These are the chips of the new-project dialog. The first chip starts checked, so it must match
// the size fields' initial 1920 by 1080.
constexpr ProjectPreset kProjectPresets[] = {
    {"1920\u00d71080", 1920, 1080}, {"1080\u00d71080", 1080, 1080}, {"1080\u00d71920", 1080, 1920},
    {"4K UHD", 3840, 2160},         {"2K QHD", 2560, 1440},         {"Social Banner", 1200, 630},
    {"800\u00d7600", 800, 600},     {"500\u00d7500", 500, 500},
};

// Returns the first local-file URL of a drag. Remote URLs, or no URLs at all, give an empty
// string, which the drag handlers treat as not droppable. The file's type is not checked here.
QString firstImagePath(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

WelcomeScreen::WelcomeScreen(EditorState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName("welcome");
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* logo = new QLabel;
    logo->setPixmap(QIcon(":/icons/tinctora.svg").pixmap(36, 36));
    auto* title = new QLabel(QString::fromUtf8(config::kProductName));
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    title->setFont(tf);
    auto* version = new QLabel("v" + QString::fromUtf8(config::kVersion));
    version->setObjectName("ws-version");
    top->addWidget(logo);
    top->addWidget(title);
    top->addWidget(version);
    top->addStretch(1);
    layout->addLayout(top);

    auto* caption = new QLabel("Projects");
    caption->setObjectName("ws-caption");
    layout->addWidget(caption);

    m_grid = new ProjectCards("ws-grid");
    connect(m_grid, &ProjectCards::openRequested, this, &WelcomeScreen::openCard);
    // The grid is rebuilt from the store whenever the cards report a change.
    connect(m_grid, &ProjectCards::changed, this, &WelcomeScreen::renderGrid);
    layout->addWidget(m_grid, 1);

    m_empty = new QWidget;
    m_empty->setObjectName("ws-empty");
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch(1);
    for (const char* line : {"\u25c7", "No recent projects", "Click \"New Project\" or \"Open\" to get started"}) {
        auto* l = new QLabel(QString::fromUtf8(line));
        l->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(l);
    }
    emptyLayout->addStretch(1);
    layout->addWidget(m_empty, 1);

    auto* bottom = new QHBoxLayout;
    auto* all = new QPushButton(QString::fromUtf8("All projects\u2026"));
    all->setObjectName("ws-all");
    all->setToolTip("Every project in the store, also those no longer among the recent ones");
    connect(all, &QPushButton::clicked, this, &WelcomeScreen::showAllProjects);
    bottom->addWidget(all);
    bottom->addStretch(1);
    auto* newProject = new QPushButton("New Project");
    newProject->setObjectName("ws-new");
    auto* open = new QPushButton("Open");
    open->setObjectName("ws-open");
    open->setToolTip("Open an image or a project file");
    connect(newProject, &QPushButton::clicked, this, &WelcomeScreen::wsNewProjectPrompt);
    connect(open, &QPushButton::clicked, this, &WelcomeScreen::openRequested);
    bottom->addWidget(newProject);
    bottom->addWidget(open);
    layout->addLayout(bottom);

    // The overlay is a child placed over the page, outside the layout. It is sized by hand and
    // lets mouse events pass to the widgets under it.
    m_dropOverlay = new QLabel("Drop image to open", this);
    m_dropOverlay->setObjectName("ws-drop");
    m_dropOverlay->setAlignment(Qt::AlignCenter);
    m_dropOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropOverlay->setStyleSheet("QLabel { background: rgba(79,70,229,150); color: white; font-size: 20px; }");
    m_dropOverlay->hide();
    renderGrid();
}

void WelcomeScreen::renderGrid()
{
    // Exactly one of the grid and the placeholder is visible.
    const auto entries = wsRecentProjects();
    m_grid->setEntries(entries);
    m_grid->setVisible(!entries.empty());
    m_empty->setVisible(entries.empty());
}

void WelcomeScreen::openCard(const QString& id)
{
    wsOpenProject(m_state, id);
}

void WelcomeScreen::showAllProjects()
{
    AllProjectsDialog dialog(this);
    connect(&dialog, &AllProjectsDialog::openRequested, this, &WelcomeScreen::openCard);
    dialog.exec();
    // Re-read after the modal dialog closes, so the grid matches the store as it is now.
    renderGrid();
}

void WelcomeScreen::wsNewProjectPrompt()
{
    QDialog dialog(this);
    dialog.setObjectName("ws-new-dialog");
    dialog.setWindowTitle("Create New Project");
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* name = new QLineEdit("Untitled");
    name->setObjectName("ws-new-name");
    name->selectAll();
    form->addRow("Name", name);
    auto* chips = new QGridLayout;
    auto* width = new QLineEdit("1920");
    width->setObjectName("ws-new-width");
    auto* height = new QLineEdit("1080");
    height->setObjectName("ws-new-height");
    std::vector<QPushButton*> chipButtons;
    int i = 0;
    for (const ProjectPreset& p : kProjectPresets) {
        auto* b = new QPushButton(QString::fromUtf8(p.label));
        b->setCheckable(true);
        // Not an auto-default, so Enter in a text field presses Create instead of a chip.
        b->setAutoDefault(false);
        b->setChecked(i == 0);
        chipButtons.push_back(b);
        // Four chips per row: the sixth preset (i = 5) goes to row 1, column 1.
        chips->addWidget(b, i / 4, i % 4);
        const int w = p.width, h = p.height;
        // A chip click copies its size into the fields and unchecks the other chips. chipButtons
        // is captured by reference and lives until exec returns. Typing in the fields leaves the
        // chip checks unchanged.
        QObject::connect(b, &QPushButton::clicked, &dialog, [=, &chipButtons] {
            width->setText(QString::number(w));
            height->setText(QString::number(h));
            for (QPushButton* other : chipButtons)
                other->setChecked(other == b);
        });
        ++i;
    }
    form->addRow("Preset", chips);
    auto* size = new QHBoxLayout;
    size->addWidget(width);
    size->addWidget(new QLabel("\u00d7"));
    size->addWidget(height);
    size->addWidget(new QLabel("px"));
    form->addRow("Size", size);
    layout->addLayout(form);
    auto* error = new QLabel;
    error->setObjectName("ws-new-error");
    error->setStyleSheet("QLabel { color: #dc2626; }");
    error->hide();
    layout->addWidget(error);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QPushButton* create = buttons->addButton("Create", QDialogButtonBox::AcceptRole);
    create->setObjectName("ws-new-create");
    create->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The dialog stays open, saying why, until both sides are usable.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The size is checked on every Create press, and only a valid size closes the dialog.
        const auto size = wsNewProjectSize(width->text(), height->text());
        if (size) {
            dialog.accept();
            return;
        }
        error->setText(QString::fromStdString(size.error().message));
        error->show();
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Parsed again from texts that already passed the check on accept, so the dereference always
    // finds a size.
    const QSize s = *wsNewProjectSize(width->text(), height->text());
    const QString chosen = name->text().trimmed();
    // A blank or whitespace-only name becomes "Untitled".
    wsCreateProject(m_state, s.width(), s.height(), chosen.isEmpty() ? QStringLiteral("Untitled") : chosen);
}

void WelcomeScreen::dragEnterEvent(QDragEnterEvent* e)
{
    if (firstImagePath(e->mimeData()).isEmpty())
        return;
    e->acceptProposedAction();
    // Counts enters not yet matched by leaves. The overlay hides only when the count falls back to
    // zero.
    ++m_dragDepth;
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->show();
    // The overlay is sized to the whole page and raised on each enter because the layout does not
    // manage it.
    m_dropOverlay->raise();
}

void WelcomeScreen::dragLeaveEvent(QDragLeaveEvent*)
{
    if (--m_dragDepth <= 0) {
        // Clamped at zero, so a stray leave cannot push the count below zero.
        m_dragDepth = 0;
        m_dropOverlay->hide();
    }
}

void WelcomeScreen::dropEvent(QDropEvent* e)
{
    // Reset on every drop, accepted or not, because no leave follows a drop.
    m_dragDepth = 0;
    m_dropOverlay->hide();
    const QString path = firstImagePath(e->mimeData());
    if (path.isEmpty())
        return;
    e->acceptProposedAction();
    wsOpenImageFile(m_state, path);
}

void WelcomeScreen::resizeEvent(QResizeEvent*)
{
    // Keeps the overlay covering the whole page when the page is resized during a drag.
    m_dropOverlay->setGeometry(rect());
}

} // namespace tc
