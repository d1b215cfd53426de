/*
 * Implements the Auto-Collage dialog. The user adds pictures, picks a grid template or Magic Pack,
 * and sets the canvas size, gap, background and corners; Create Collage then hands settings() and
 * the picture list to the core generator. Pictures load asynchronously, and both asynchronous
 * callbacks hold a QPointer so they do nothing once the dialog is gone. Every change to m_pictures
 * goes through refresh, which rebuilds the counter and thumbnail grid and emits picturesChanged.
 * showCollage keeps one dialog per window, clearing the pictures and resetting the mode and
 * template on each opening.
 */
#include "ui/collage_dialog.h"

#include "core/editor_state.h"
#include "generators/generator_output.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// A template's cells drawn small, as the gallery shows them.
QIcon templateIcon(const CollageTemplate& t)
{
    QPixmap pixmap(96, 72);
    pixmap.fill(QColor(0x2a, 0x2a, 0x32));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    for (const CollageCell& c : t.cells) {
        p.save();
        // Cell coordinates are fractions of the canvas, scaled to 96×72 with a 2-pixel inset on
        // each side. For example, x 0.5 and w 0.5 give left 50 and width 44.
        const QRectF r(c.x * 96 + 2, c.y * 72 + 2, c.w * 96 - 4, c.h * 72 - 4);
        p.translate(r.center());
        // Rotates about the cell's centre by rot degrees, so the rectangle is drawn centred on the
        // origin.
        p.rotate(c.rot);
        p.setPen(QPen(QColor(0x1a, 0x1a, 0x22), 1));
        p.setBrush(QColor(0x81, 0x8c, 0xf8));
        p.drawRect(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()));
        p.restore();
    }
    return QIcon(pixmap);
}

QSpinBox* spinBox(const QString& name, int min, int max, int value)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

} // namespace

CollageDialog::CollageDialog(EditorState& state, GeneratorFiles files, QWidget* parent)
    : QDialog(parent), m_state(state), m_files(std::move(files))
{
    setObjectName("modal-collage");
    setWindowTitle("Auto-Collage");
    setModal(true);
    resize(760, 760);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    QPushButton* add = dialogButton("+ Add Images", "collage-add");
    connect(add, &QPushButton::clicked, this, &CollageDialog::choosePictures);
    m_counter = new QLabel("No images yet");
    m_counter->setObjectName("collage-count");
    QPushButton* clear = dialogButton("Clear", "collage-clear");
    connect(clear, &QPushButton::clicked, this, &CollageDialog::clearPictures);
    top->addWidget(add);
    top->addWidget(m_counter, 1);
    top->addWidget(clear);
    layout->addLayout(top);

    m_thumbs = new QWidget;
    m_thumbs->setObjectName("collage-thumbs");
    m_thumbGrid = new QGridLayout(m_thumbs);
    m_thumbGrid->setContentsMargins(0, 0, 0, 0);
    // Thumbnails fill columns 0 to 7; the stretch in column 8 takes up the spare width.
    m_thumbGrid->setColumnStretch(8, 1); // thumbnails stay packed at the left
    layout->addWidget(m_thumbs);

    m_modes = new QTabWidget;
    m_modes->setObjectName("collage-modes");
    m_modes->addTab(buildGallery(), "Grid Templates");
    auto* magic = new QWidget;
    auto* magicLayout = new QVBoxLayout(magic);
    magicLayout->addWidget(sectionLabel("Magic Pack"));
    magicLayout->addWidget(hintLabel(QStringLiteral("Smart-packs all your images at varied sizes, no gaps. Best with 4\u201320 images.")));
    magicLayout->addStretch(1);
    m_modes->addTab(magic, QStringLiteral("\u2726 Magic Pack"));
    layout->addWidget(m_modes, 1);

    auto* canvas = new QGridLayout;
    // Width and height range from 200 to 8000, starting at 1600; the gap ranges from 0 to 60,
    // starting at 8.
    m_width = spinBox("collage-width", 200, 8000, 1600);
    m_height = spinBox("collage-height", 200, 8000, 1600);
    m_gap = spinBox("collage-gap", 0, 60, 8);
    m_gap->setSuffix(" px");
    m_background = new ColorWell("collage-bg", Qt::white, "Background colour");
    m_rounded = new QCheckBox("Rounded corners");
    m_rounded->setObjectName("collage-rounded");
    canvas->addWidget(labelledRow("Width", m_width), 0, 0);
    canvas->addWidget(labelledRow("Height", m_height), 0, 1);
    canvas->addWidget(labelledRow("Gap", m_gap), 1, 0);
    canvas->addWidget(labelledRow("Background", m_background), 1, 1);
    canvas->addWidget(m_rounded, 2, 0);
    layout->addLayout(canvas);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = dialogButton("Cancel", "collage-cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* create = dialogButton("Create Collage", "collage-create");
    connect(create, &QPushButton::clicked, this, &CollageDialog::_collageGenerate);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    layout->addLayout(buttons);
}

QWidget* CollageDialog::buildGallery()
{
    auto* gallery = new QWidget;
    auto* grid = new QGridLayout(gallery);
    m_templates = new QButtonGroup(this);
    int i = 0;
    for (const CollageTemplate& t : collageTemplates()) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("collage-template-") + t.id);
        b->setText(QString::fromUtf8(t.name));
        b->setIcon(templateIcon(t));
        b->setIconSize(QSize(96, 72));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The template id rides on the button, so settings() reads it back from whichever button
        // is checked; button ids are gallery positions, four per row.
        b->setProperty("templateId", QString::fromLatin1(t.id));
        m_templates->addButton(b, i);
        grid->addWidget(b, i / 4, i % 4);
        ++i;
    }
    m_templates->button(0)->setChecked(true);
    // A stretch in an empty row below pushes the buttons to the top.
    grid->setRowStretch(grid->rowCount(), 1);
    return gallery;
}

void CollageDialog::showCollage()
{
    // Only the pictures, mode and template reset; size, gap, background and corners keep their
    // last values.
    m_pictures.clear();
    m_modes->setCurrentIndex(0);
    m_templates->button(0)->setChecked(true);
    refresh();
    // open() shows the dialog window-modal without blocking the caller; raise brings a reused
    // dialog to the front.
    open();
    raise();
}

CollageSettings CollageDialog::settings() const
{
    CollageSettings s;
    // Index 1 is the Magic Pack tab, since it was added second.
    s.mode = m_modes->currentIndex() == 1 ? CollageMode::Magic : CollageMode::Grid;
    s.templateId = m_templates->checkedButton()->property("templateId").toString();
    s.width = m_width->value();
    s.height = m_height->value();
    s.gap = m_gap->value();
    s.background = m_background->colour();
    s.rounded = m_rounded->isChecked();
    return s;
}

QString CollageDialog::counterText() const
{
    return m_counter->text();
}

void CollageDialog::choosePictures()
{
    // With no open callback set, choosing adds nothing.
    const QStringList paths = m_files.open ? m_files.open("Add Images", QString::fromLatin1(kPictureFilter), true)
                                           : QStringList();
    if (!paths.isEmpty())
        addPictures(paths);
}

void CollageDialog::addPictures(const QStringList& paths)
{
    QPointer<CollageDialog> self(this);
    loadGeneratorPictures(m_state, paths, kCollageThumbSide, [self, paths](std::vector<LoadedPicture> loaded) {
        if (!self)
            return;
        // Results match paths by index. Failed loads (null images) are skipped, so fewer pictures
        // than chosen paths may be added; each kept one stores its path, base name, loaded size
        // and thumbnail.
        for (size_t i = 0; i < loaded.size(); ++i)
            if (!loaded[i].image.isNull())
                self->m_pictures.push_back({paths[qsizetype(i)], pictureBaseName(paths[qsizetype(i)]), loaded[i].size,
                                            loaded[i].image});
        self->refresh();
    });
}

void CollageDialog::removePicture(int index)
{
    // An out-of-range index is ignored.
    if (index < 0 || index >= int(m_pictures.size()))
        return;
    m_pictures.erase(m_pictures.begin() + index);
    refresh();
}

void CollageDialog::clearPictures()
{
    m_pictures.clear();
    refresh();
}

void CollageDialog::refresh()
{
    const int n = int(m_pictures.size());
    // For example, 1 gives "1 image" and 3 gives "3 images".
    m_counter->setText(n == 0 ? QStringLiteral("No images yet") : QStringLiteral("%1 image%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s")));
    // Deleting each thumbnail also deletes its remove button, a child widget, so the grid is
    // rebuilt from the current list with fresh indices.
    while (QLayoutItem* item = m_thumbGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < n; ++i) {
        auto* thumb = new QLabel;
        thumb->setFixedSize(72, 72);
        thumb->setAlignment(Qt::AlignCenter);
        thumb->setToolTip(m_pictures[size_t(i)].name);
        thumb->setPixmap(QPixmap::fromImage(m_pictures[size_t(i)].thumb.scaled(68, 68, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation)));
        auto* remove = new QToolButton(thumb);
        remove->setObjectName(QStringLiteral("collage-remove-%1").arg(i));
        remove->setText(QStringLiteral("\u00d7"));
        remove->setFixedSize(18, 18);
        // Sits at the thumbnail's top-right: 54 + 18 = 72.
        remove->move(54, 0);
        // Capturing i works because every removal calls refresh, which rebuilds all buttons with
        // current indices.
        connect(remove, &QToolButton::clicked, this, [this, i] { removePicture(i); });
        m_thumbGrid->addWidget(thumb, i / 8, i % 8, Qt::AlignLeft);
    }
    emit picturesChanged();
}

void CollageDialog::_collageGenerate()
{
    QPointer<CollageDialog> self(this);
    // The qualified call reaches the free function, not this member of the same name. The dialog
    // closes only when the generator invokes the callback.
    tc::_collageGenerate(m_state, settings(), m_pictures, [self] {
        if (self)
            self->accept();
    });
}

CollageDialog* showCollage(QWidget& window, EditorState& state, const GeneratorFiles& files)
{
    // Only a direct child with this name is reused. It keeps the state and files given when it was
    // first created.
    auto* dialog = window.findChild<CollageDialog*>("modal-collage", Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new CollageDialog(state, files, &window);
    dialog->showCollage();
    return dialog;
}

} // namespace tc
