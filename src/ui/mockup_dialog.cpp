/*
 * A modal dialog lets the user pick a picture, browse mockup templates tab by tab as a gallery of
 * thumbnails, select one and create the mockup. drawGallery renders thumbnails through m_job from
 * a reduced copy of the picture, and showGallery replaces the gallery's buttons with the result
 * and emits galleryShown. m_tab, m_template, m_picture and m_galleryImage are the shared state:
 * tab switches and picture loads update them and then redraw the gallery, and settings() reads
 * them when a mockup is created. Picture loading and generation report back through callbacks
 * guarded by QPointer, so a dialog deleted in the meantime is ignored.
 */
#include "ui/mockup_dialog.h"

#include "core/editor_state.h"
#include "generators/generator_output.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// Thumbnail side in pixels: the gallery picture is reduced to 2 * 150 = 300, and a 600×400
// template draws at scale 150/600 = 0.25, giving 150×100.
constexpr int kEntrySide = 150;

// Keeps the table's order, so drawGallery and showGallery, which both filter by the same m_tab,
// pair drawing i with template i.
std::vector<const MockupTemplate*> templatesOf(const QString& tab)
{
    std::vector<const MockupTemplate*> out;
    for (const MockupTemplate& t : mockupTemplates())
        if (tab == QLatin1String(t.tab))
            out.push_back(&t);
    return out;
}

} // namespace

MockupDialog::MockupDialog(EditorState& state, GeneratorFiles files, QWidget* parent)
    : QDialog(parent), m_state(state), m_files(std::move(files))
{
    setObjectName("modal-mockup");
    setWindowTitle("Mockup Generator");
    setModal(true);
    resize(780, 760);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    QPushButton* choose = dialogButton("+ Choose Image", "mockup-choose");
    connect(choose, &QPushButton::clicked, this, &MockupDialog::chooseImage);
    m_label = new QLabel("No image yet");
    m_label->setObjectName("mockup-label");
    top->addWidget(choose);
    top->addWidget(m_label, 1);
    layout->addLayout(top);

    m_tabs = new QTabBar;
    m_tabs->setObjectName("mockup-tabs");
    // The tab data holds the key, and only the visible label gets "&" escaped.
    for (const MockupTabInfo& tab : mockupTabs()) {
        // "&" would mark a mnemonic.
        const int i = m_tabs->addTab(QString::fromUtf8(tab.label).replace(QLatin1Char('&'), QLatin1String("&&")));
        m_tabs->setTabData(i, QString::fromLatin1(tab.key));
    }
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) { _mockupTab(m_tabs->tabData(i).toString()); });
    layout->addWidget(m_tabs);

    m_gallery = new QWidget;
    m_gallery->setObjectName("mockup-gallery");
    m_galleryGrid = new QGridLayout(m_gallery);
    m_entries = new QButtonGroup(this);
    layout->addWidget(m_gallery, 1);

    auto* options = new QHBoxLayout;
    m_background = new ColorWell("mockup-bg", QColor(0xf5, 0xf5, 0xf2), "Background colour");
    m_shadow = new QCheckBox("Drop shadow");
    m_shadow->setObjectName("mockup-shadow");
    m_shadow->setChecked(true);
    options->addWidget(labelledRow("Background", m_background));
    options->addWidget(m_shadow);
    options->addStretch(1);
    layout->addLayout(options);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = dialogButton("Cancel", "mockup-cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* create = dialogButton("Create Mockup", "mockup-create");
    connect(create, &QPushButton::clicked, this, &MockupDialog::_mockupGenerate);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    layout->addLayout(buttons);
}

void MockupDialog::showMockup()
{
    // open() shows the dialog modally without blocking, and the gallery is redrawn on each
    // opening.
    open();
    raise();
    drawGallery();
}

void MockupDialog::_mockupTab(const QString& tab)
{
    m_tab = tab;
    // The free function decides which template stays selected for the new tab, given the current
    // one.
    m_template = tc::_mockupTab(tab, m_template);
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabData(i).toString() == tab && m_tabs->currentIndex() != i) {
            // Blocks currentChanged so that moving the tab bar to match a tab set from code does
            // not call this method again.
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(i);
        }
    drawGallery();
}

void MockupDialog::drawGallery()
{
    // The task gets copies of the picture and of pointers into the template table, so it reads no
    // dialog state.
    const QImage picture = m_galleryImage;
    std::vector<const MockupTemplate*> templates = templatesOf(m_tab);
    m_job.start<std::vector<QImage>>(
        [picture, templates](const StopCheck& stop) {
            std::vector<QImage> drawings;
            for (const MockupTemplate* t : templates) {
                // When stopped, the job returns only the thumbnails drawn so far.
                if (stop())
                    break;
                // Each entry is its template drawn on white.
                const double scale = double(kEntrySide) / std::max(t->w, t->h);
                const Surface drawing = mockupDrawing(*t, picture, scale);
                // Filling white first means transparent parts of the drawing show as white in the
                // thumbnail.
                QImage entry(drawing.size(), QImage::Format_ARGB32_Premultiplied);
                entry.fill(Qt::white);
                QPainter(&entry).drawImage(0, 0, drawing.image());
                drawings.push_back(entry);
            }
            return drawings;
        },
        [this](std::vector<QImage> drawings) { showGallery(drawings); });
}

void MockupDialog::showGallery(const std::vector<QImage>& drawings)
{
    // Deletes the previous buttons along with their layout items before building the new set.
    while (QLayoutItem* item = m_galleryGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<const MockupTemplate*> templates = templatesOf(m_tab);
    // Stops at the shorter list, so a stopped job yields fewer buttons.
    for (size_t i = 0; i < templates.size() && i < drawings.size(); ++i) {
        const MockupTemplate* t = templates[i];
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("mockup-template-") + t->id);
        b->setText(QString::fromUtf8(t->name));
        b->setIcon(QIcon(QPixmap::fromImage(drawings[i])));
        b->setIconSize(QSize(kEntrySide, kEntrySide));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(true);
        b->setChecked(m_template == QLatin1String(t->id));
        b->setStyleSheet("QToolButton:checked { border: 2px solid palette(highlight); border-radius: 6px; }");
        const QString id = QString::fromLatin1(t->id);
        connect(b, &QToolButton::clicked, this, [this, id] { m_template = id; });
        m_entries->addButton(b);
        // Four columns: entry 5 lands in row 1, column 1.
        m_galleryGrid->addWidget(b, int(i) / 4, int(i) % 4);
    }
    // A stretch below the last row keeps the buttons packed at the top.
    m_galleryGrid->setRowStretch(m_galleryGrid->rowCount(), 1);
    emit galleryShown();
}

MockupSettings MockupDialog::settings() const
{
    MockupSettings s;
    s.templateId = m_template;
    s.background = m_background->colour();
    s.shadow = m_shadow->isChecked();
    return s;
}

QString MockupDialog::pictureLabel() const
{
    return m_label->text();
}

void MockupDialog::chooseImage()
{
    // Without an open callback nothing happens; only the first chosen path is used.
    const QStringList paths = m_files.open ? m_files.open("Choose Image", QString::fromLatin1(kPictureFilter), false)
                                           : QStringList();
    if (!paths.isEmpty())
        _mockupLoadImg(paths.front());
}

void MockupDialog::_mockupLoadImg(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    QPointer<MockupDialog> self(this);
    loadGeneratorPictures(m_state, {path}, kMockupMaxSide, [self, fileName](std::vector<LoadedPicture> loaded) {
        if (!self)
            return;
        // Only one path was requested, so the first result is the only one.
        const LoadedPicture& picture = loaded.front();
        if (!picture.error.isEmpty()) {
            // On error the previous picture and gallery stay.
            toast(self->m_state, picture.error);
            return;
        }
        if (picture.image.isNull()) {
            // Decoded, but the reduced copy could not be made: the previous picture stays.
            toast(self->m_state, QString::fromUtf8(kMockupTooLarge));
            return;
        }
        self->m_picture = picture.image;
        // Generation uses the full picture, while the thumbnails use a copy limited by 2 *
        // kEntrySide.
        self->m_galleryImage = reducedPicture(picture.image, 2 * kEntrySide);
        self->m_fileName = fileName;
        self->m_label->setText(mockupPictureLabel(fileName, picture.image.size()));
        self->drawGallery();
    });
}

void MockupDialog::_mockupGenerate()
{
    QPointer<MockupDialog> self(this);
    // The dialog closes only when generation calls back and the dialog still exists.
    tc::_mockupGenerate(m_state, settings(), m_picture, [self] {
        if (self)
            self->accept();
    });
}

MockupDialog* showMockup(QWidget& window, EditorState& state, const GeneratorFiles& files)
{
    // Reuses the window's direct child named "modal-mockup", so picture, tab and choices survive
    // between openings; `files` takes effect only when the dialog is first created.
    auto* dialog = window.findChild<MockupDialog*>("modal-mockup", Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new MockupDialog(state, files, &window);
    dialog->showMockup();
    return dialog;
}

} // namespace tc
