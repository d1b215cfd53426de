/*
 * Builds the Pattern Maker dialog: a left column of source, layout, camo and advanced controls
 * beside a preview pane, with Cancel and three output buttons along the bottom. Changes to the
 * pattern controls call _patRender, which reads every control into one PatternSettings through
 * settings() and starts a run on m_job; the finished picture is shown in the pane and announced
 * with previewShown. Nothing is drawn until showPatternMaker has set m_opened. syncVisibility
 * shows only the sections that belong to the current mode and palette. The output buttons hand the
 * same settings snapshot to _patOutput.
 */
#include "ui/pattern_maker_dialog.h"

#include "core/editor_state.h"
#include "generators/generator_output.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QRandomGenerator>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// Image mode items are at most 250 px, 400 with a random size: a picture kept at 1024 px loses
// nothing and draws fast.
constexpr int kPatternPictureSide = 1024;

// Stacks the given widgets top to bottom in a new container with no margins and 6 px spacing; the
// container has no parent until a caller adds it to a layout.
QWidget* column(std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget* child : widgets)
        layout->addWidget(child);
    return w;
}

} // namespace

// The controls are built before the pane. syncVisibility runs last because it reads the section
// widgets and m_palette that buildControls creates; before that they are still null.
PatternMakerDialog::PatternMakerDialog(EditorState& state, GeneratorFiles files, QWidget* parent)
    : QDialog(parent), m_state(state), m_files(std::move(files))
{
    setObjectName("modal-pattern");
    setWindowTitle("Pattern Maker");
    setModal(true);
    resize(1180, 800);

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    body->addWidget(scrollingColumn(buildControls(), 390));
    m_pane = new PreviewPane("pat", QString::fromLatin1(kPatStartStatus));
    body->addWidget(m_pane, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = dialogButton("Cancel", "pat-cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* exportTile = dialogButton("Export Tile PNG", "pat-export");
    // Only Cancel closes the dialog directly. The three output buttons go through output(), which
    // can leave the dialog open: after a tile export, or when there is no source.
    connect(exportTile, &QPushButton::clicked, this, [this] { output(PatternOutput::ExportTile); });
    QPushButton* fill = dialogButton("Fill Active Doc", "pat-fill");
    connect(fill, &QPushButton::clicked, this, [this] { output(PatternOutput::FillDoc); });
    QPushButton* newDoc = dialogButton("New Document", "pat-new-doc");
    connect(newDoc, &QPushButton::clicked, this, [this] { output(PatternOutput::NewDoc); });
    for (QPushButton* b : {cancel, exportTile, fill, newDoc})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    syncVisibility();
}

QWidget* PatternMakerDialog::buildControls()
{
    auto* controls = new QWidget;
    auto* layout = new QVBoxLayout(controls);
    layout->setSpacing(10);

    layout->addWidget(sectionLabel("Source"));
    auto* modes = new QHBoxLayout;
    m_modes = new QButtonGroup(this);
    // modeNames is indexed by int(mode), the same value used as the button's id in m_modes. Each
    // PatternMode listed here must therefore convert to 0, 1 or 2, matching its name's position.
    const std::pair<PatternMode, QString> modeButtons[] = {{PatternMode::Shape, QStringLiteral("\u25b2 Shape")},
                                                           {PatternMode::Image, QStringLiteral("\U0001F5BC Image")},
                                                           {PatternMode::Camo, QStringLiteral("\U0001FA96 Camo")}};
    const char* modeNames[] = {"pat-mode-shape", "pat-mode-image", "pat-mode-camo"};
    for (const auto& [mode, label] : modeButtons) {
        auto* b = new QPushButton(label);
        b->setObjectName(modeNames[int(mode)]);
        b->setCheckable(true);
        // Without this, the button could be pressed by Enter in the dialog.
        b->setAutoDefault(false);
        b->setChecked(mode == m_mode);
        m_modes->addButton(b, int(mode));
        modes->addWidget(b);
    }
    // idClicked passes back the id given in addButton, which converts straight back to the
    // PatternMode.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { _patSetMode(PatternMode(id)); });
    layout->addLayout(modes);

    m_shapeSection = buildShapeSection();
    m_imageSection = buildImageSection();
    m_layoutSection = buildLayoutSection();
    m_camoSection = buildCamoSection();
    m_repeat = new QCheckBox("Show repeating preview");
    m_repeat->setObjectName("pat-repeat");
    m_repeat->setChecked(true);
    connect(m_repeat, &QCheckBox::toggled, this, &PatternMakerDialog::_patRender);
    for (QWidget* w : {m_shapeSection, m_imageSection, m_layoutSection, m_camoSection,
                       column({m_repeat, hintLabel("On: see how the tile repeats. Off: just one tile.")}),
                       buildAdvancedSection()})
        layout->addWidget(w);
    layout->addStretch(1);
    return controls;
}

// Lays out the shape buttons six to a row: button i goes to row i / 6, column i % 6, so i = 7
// lands at row 1, column 1. The group is exclusive by default, so only one shape stays checked.
// The button whose key equals m_shape starts checked; if no key matches, none is checked until the
// user clicks one.
QWidget* PatternMakerDialog::buildShapeSection()
{
    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(this);
    int i = 0;
    for (const PatternShapeInfo& shape : patternShapes()) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("pat-shape-") + shape.key);
        b->setText(QString::fromUtf8(shape.glyph));
        b->setToolTip(QString::fromLatin1(shape.key));
        b->setCheckable(true);
        b->setChecked(m_shape == QLatin1String(shape.key));
        b->setFixedSize(44, 38);
        QFont font = b->font();
        font.setPixelSize(18);
        b->setFont(font);
        group->addButton(b);
        const QString key = QString::fromLatin1(shape.key);
        // Each button captures its own key by value, so a click sets m_shape to that button's
        // shape.
        connect(b, &QToolButton::clicked, this, [this, key] {
            m_shape = key;
            _patRender();
        });
        cells->addWidget(b, i / 6, i % 6);
        ++i;
    }
    // These are the wells used in Shape mode. Image mode has its own background well, and
    // settings() picks one background or the other by mode.
    m_itemColour = new ColorWell("pat-item-colour", QColor(0xec, 0x48, 0x99), "Item colour");
    m_background = new ColorWell("pat-bg-colour", QColor(0xfe, 0xf3, 0xc7), "Background colour");
    for (ColorWell* w : {m_itemColour, m_background})
        connect(w, &ColorWell::colourChanged, this, &PatternMakerDialog::_patRender);
    auto* colours = new QWidget;
    auto* row = new QHBoxLayout(colours);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(labelledRow("Item", m_itemColour));
    row->addWidget(labelledRow("Background", m_background));
    m_shapeColours = colours;
    return column({sectionLabel("Shape"), grid, colours});
}

QWidget* PatternMakerDialog::buildImageSection()
{
    m_upload = new PictureUpload(m_state, m_files, "pat",
                                 "PNGs with transparent backgrounds tile cleanest. Logos, icons, stickers all work.",
                                 kPatternPictureSide);
    // The picture and its name are kept here because settings() puts them into every run.
    connect(m_upload, &PictureUpload::loaded, this, [this](const QImage& picture, const QString& name) {
        m_image = picture;
        m_imageName = name;
        _patRender();
    });
    m_transparent = new QCheckBox("Transparent background");
    m_transparent->setObjectName("pat-transparent");
    connect(m_transparent, &QCheckBox::toggled, this, &PatternMakerDialog::_patRender);
    m_imageBackground = new ColorWell("pat-image-bg", QColor(0xfe, 0xf3, 0xc7), "Background colour");
    connect(m_imageBackground, &ColorWell::colourChanged, this, &PatternMakerDialog::_patRender);
    m_imageColours = column({m_transparent, labelledRow("BG Color", m_imageBackground)});
    return column({sectionLabel("Image"), m_upload, m_imageColours});
}

QWidget* PatternMakerDialog::buildLayoutSection()
{
    // Each item's data is int(layout), which settings() converts back. HalfDrop is selected before
    // the signal is connected, so choosing this default neither renders nor calls syncVisibility.
    m_layout = new QComboBox;
    m_layout->setObjectName("pat-layout");
    for (const PatternLayoutInfo& l : patternLayouts())
        m_layout->addItem(QString::fromLatin1(l.label), int(l.layout));
    m_layout->setCurrentIndex(m_layout->findData(int(PatternLayout::HalfDrop)));
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] {
        syncVisibility();
        _patRender();
    });
    m_itemSize = new ValueSlider("pat-item-size", 20, 250, 70, "px");
    m_spacing = new ValueSlider("pat-spacing", -100, 200, 40, "px");
    m_rotation = new ValueSlider("pat-rotation", 0, 180, 0, QStringLiteral("\u00b0"));
    for (ValueSlider* s : {m_itemSize, m_spacing, m_rotation})
        connect(s, &ValueSlider::valueChanged, this, &PatternMakerDialog::_patRender);
    return column({sectionLabel("Layout"), m_layout, labelledRow("Item size", m_itemSize),
                   labelledRow("Spacing", m_spacing), hintLabel("Negative = items touch or overlap."),
                   labelledRow("Rotation", m_rotation)});
}

QWidget* PatternMakerDialog::buildCamoSection()
{
    m_camoStyle = new QComboBox;
    m_camoStyle->setObjectName("pat-camo-style");
    for (const CamoStyleInfo& s : camoStyles())
        m_camoStyle->addItem(QString::fromUtf8(s.label), int(s.style));
    m_palette = new QComboBox;
    m_palette->setObjectName("pat-camo-palette");
    for (const CamoPaletteInfo& p : camoPalettes())
        m_palette->addItem(QString::fromUtf8(p.label), QString::fromLatin1(p.key));
    auto* wells = new QWidget;
    auto* wellRow = new QHBoxLayout(wells);
    wellRow->setContentsMargins(0, 0, 0, 0);
    // One well for each of the four slots in m_custom. Each is seeded from kCamoCustomDefaults at
    // the same index and named pat-camo-custom-0 to pat-camo-custom-3.
    for (size_t i = 0; i < m_custom.size(); ++i) {
        m_custom[i] = new ColorWell(QStringLiteral("pat-camo-custom-%1").arg(i), QColor(kCamoCustomDefaults[i]),
                                    "Camo colour");
        connect(m_custom[i], &ColorWell::colourChanged, this, &PatternMakerDialog::_patRender);
        wellRow->addWidget(m_custom[i]);
    }
    wellRow->addStretch(1);
    m_customWells = column({wells, hintLabel(QStringLiteral("Pick 4 colors (background \u2192 top layer)"))});
    m_blobSize = new ValueSlider("pat-blob-size", 40, 350, 120, "px");
    m_density = new ValueSlider("pat-density", 5, 50, 15);
    m_roughness = new ValueSlider("pat-roughness", 3, 12, 6);
    // Picking a style loads that style's preset blob size and density into the two sliders. The
    // QSignalBlockers silence the sliders' valueChanged during both setValue calls, so the change
    // renders once, below, instead of up to three times. If no style matches the current data, the
    // sliders keep their values.
    connect(m_camoStyle, &QComboBox::currentIndexChanged, this, [this] {
        for (const CamoStyleInfo& s : camoStyles())
            if (int(s.style) == m_camoStyle->currentData().toInt()) {
                const QSignalBlocker a(m_blobSize), b(m_density);
                m_blobSize->setValue(s.blobSize);
                m_density->setValue(s.density);
            }
        _patRender();
    });
    // syncVisibility is called here because the custom wells depend on the chosen palette.
    connect(m_palette, &QComboBox::currentIndexChanged, this, [this] {
        syncVisibility();
        _patRender();
    });
    for (ValueSlider* s : {m_blobSize, m_density, m_roughness})
        connect(s, &ValueSlider::valueChanged, this, &PatternMakerDialog::_patRender);
    auto* reroll = new QPushButton(QStringLiteral("\U0001F3B2 Reroll"));
    reroll->setObjectName("pat-reroll");
    reroll->setAutoDefault(false);
    connect(reroll, &QPushButton::clicked, this, [this] {
        // bounded excludes its upper bound, so the seed is 1 to 1000. The seed starts at 1 and is
        // the only camo input not held by a widget.
        m_camoSeed = QRandomGenerator::global()->bounded(1, 1001);
        _patRender();
    });
    return column({sectionLabel("Camo Style"), m_camoStyle, sectionLabel("Color Palette"), m_palette, m_customWells,
                   labelledRow("Blob size", m_blobSize), labelledRow("Density", m_density),
                   labelledRow("Roughness", m_roughness), reroll});
}

// The body starts hidden and follows the toggle's checked state; the toggle itself triggers no
// render. m_scatterControls is kept apart from the tile-size row so syncVisibility can hide only
// the scatter sliders in Camo mode.
QWidget* PatternMakerDialog::buildAdvancedSection()
{
    auto* toggle = new QToolButton;
    toggle->setObjectName("pat-advanced");
    toggle->setText(QStringLiteral("\u2699 Advanced"));
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_tileSize = new ValueSlider("pat-tile-size", 200, 1200, 600, "px", 50);
    m_randomRotation = new ValueSlider("pat-random-rot", 0, 360, 0, QStringLiteral("\u00b0"));
    m_randomSize = new ValueSlider("pat-random-size", 0, 60, 0, "%");
    m_scatterDensity = new ValueSlider("pat-scatter-density", 5, 150, 35);
    m_scatterSeed = new ValueSlider("pat-scatter-seed", 1, 100, 1);
    for (ValueSlider* s : {m_tileSize, m_randomRotation, m_randomSize, m_scatterDensity, m_scatterSeed})
        connect(s, &ValueSlider::valueChanged, this, &PatternMakerDialog::_patRender);
    m_scatterControls = column({labelledRow("Random rot", m_randomRotation), labelledRow("Random size", m_randomSize),
                                labelledRow("Scatter density", m_scatterDensity),
                                hintLabel("Only used in Scattered layout."), labelledRow("Scatter seed", m_scatterSeed)});
    QWidget* body = column({labelledRow("Tile size", m_tileSize), hintLabel("Size of the seamless tile that gets exported."),
                            m_scatterControls});
    body->setVisible(false);
    connect(toggle, &QToolButton::toggled, body, &QWidget::setVisible);
    return column({toggle, body});
}

// The Shape and Image sections show only in their own mode. The layout section and the scatter
// controls show in both non-camo modes, and the camo section only in Camo. The custom wells follow
// the palette alone, but they sit inside the camo section, so they are seen only in Camo.
void PatternMakerDialog::syncVisibility()
{
    m_shapeSection->setVisible(m_mode == PatternMode::Shape);
    m_imageSection->setVisible(m_mode == PatternMode::Image);
    m_layoutSection->setVisible(m_mode != PatternMode::Camo);
    m_camoSection->setVisible(m_mode == PatternMode::Camo);
    m_scatterControls->setVisible(m_mode != PatternMode::Camo);
    m_customWells->setVisible(m_palette->currentData().toString() == QLatin1String("custom"));
}

// open() shows the dialog without blocking, and raise brings it forward when it is reopened. Only
// the first call sets m_opened, before _patSetMode, so that mode switch is not skipped by
// _patRender. Later calls keep the mode and settings from the last opening and start no new
// render.
void PatternMakerDialog::showPatternMaker()
{
    open();
    raise();
    if (m_opened)
        return;
    m_opened = true;
    _patSetMode(PatternMode::Shape);
}

// Checking the button as well keeps the group in step when the mode is set from code rather than
// by a click.
void PatternMakerDialog::_patSetMode(PatternMode mode)
{
    m_mode = mode;
    m_modes->button(int(mode))->setChecked(true);
    syncVisibility();
    _patRender();
}

// Reads every control into one value snapshot. The background comes from the image well in Image
// mode and from the shape well otherwise, Camo included. The image and its name come from the
// fields set by the upload, not from a widget.
PatternSettings PatternMakerDialog::settings() const
{
    PatternSettings s;
    s.mode = m_mode;
    s.shape = m_shape;
    s.image = m_image;
    s.imageName = m_imageName;
    s.layout = PatternLayout(m_layout->currentData().toInt());
    s.itemSize = m_itemSize->value();
    s.spacing = m_spacing->value();
    s.rotation = m_rotation->value();
    s.itemColour = m_itemColour->colour();
    s.background = m_mode == PatternMode::Image ? m_imageBackground->colour() : m_background->colour();
    s.transparent = m_transparent->isChecked();
    s.repeatPreview = m_repeat->isChecked();
    s.tileSize = m_tileSize->value();
    s.randomRotation = m_randomRotation->value();
    s.randomSize = m_randomSize->value();
    s.scatterDensity = m_scatterDensity->value();
    s.scatterSeed = m_scatterSeed->value();
    s.camoStyle = CamoStyle(m_camoStyle->currentData().toInt());
    s.camoPalette = m_palette->currentData().toString();
    for (size_t i = 0; i < m_custom.size(); ++i)
        s.customColours[i] = m_custom[i]->colour();
    s.blobSize = m_blobSize->value();
    s.density = m_density->value();
    s.roughness = m_roughness->value();
    s.camoSeed = m_camoSeed;
    return s;
}

// Does nothing before the first showPatternMaker. The settings are captured by value, so the run
// reads no widgets. The qualified tc::_patRender calls the free function, not this member.
void PatternMakerDialog::_patRender()
{
    if (!m_opened)
        return;
    const PatternSettings s = settings();
    m_job.start<PatternPreview>([s](const StopCheck& stop) { return tc::_patRender(s, stop); },
                                [this](PatternPreview preview) {
                                    // A null image is ignored, so the last preview and its status
                                    // stay on screen. Otherwise the image is kept for preview(),
                                    // shown with its status, and previewShown is emitted.
                                    if (preview.image.isNull())
                                        return;
                                    m_preview = std::move(preview.image);
                                    m_pane->show(m_preview, preview.status);
                                    emit previewShown();
                                });
}

QString PatternMakerDialog::status() const
{
    return m_pane->status();
}

QString PatternMakerDialog::imageInfo() const
{
    return m_upload->info();
}

void PatternMakerDialog::_patLoadImage(const QString& path)
{
    m_upload->load(path);
}

// Stops silently when patternHasSource rejects the settings. Only a tile export asks for a path; a
// missing save hook or an empty path cancels it.
void PatternMakerDialog::output(PatternOutput output)
{
    const PatternSettings s = settings();
    if (!patternHasSource(m_state, s))
        return;
    QString path;
    if (output == PatternOutput::ExportTile) {
        path = m_files.save ? m_files.save("Export Tile PNG", patternTileFileName(s), "PNG (*.png)") : QString();
        if (path.isEmpty())
            return;
    }
    // The QPointer lets the callback skip accept if the dialog has been destroyed by the time it
    // runs. Fill and New Document close the dialog; after a tile export it stays open for more.
    QPointer<PatternMakerDialog> self(this);
    _patOutput(m_state, s, output, path, [self, output] {
        if (self && output != PatternOutput::ExportTile)
            self->accept();
    });
}

// The dialog is looked up among the window's direct children by its object name. One dialog is
// therefore made per window and reused with its settings, and the files are copied only when it is
// first created.
PatternMakerDialog* showPatternMaker(QWidget& window, EditorState& state, const GeneratorFiles& files)
{
    auto* dialog = window.findChild<PatternMakerDialog*>("modal-pattern", Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new PatternMakerDialog(state, files, &window);
    dialog->showPatternMaker();
    return dialog;
}

} // namespace tc
