/*
 * Builds the ASCII Mosaic dialog: a scrolling column of controls, a preview pane and a row of
 * output buttons. Every control change calls _ascRender. It copies all the controls into
 * AsciiSettings and hands them to a LatestJob worker. The finished image is stored, shown in the
 * pane and announced by previewShown. The output buttons take the same settings copy, ask for a
 * file path when exporting, and pass everything to _ascOutput. The free showAsciiMosaic reuses the
 * window's existing dialog, so the picture and settings outlast a closing.
 */
#include "ui/ascii_mosaic_dialog.h"

#include "core/editor_state.h"
#include "generators/generator_output.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// At most 250 characters a row are sampled: a picture kept at 2048 px loses nothing and samples fast.
constexpr int kAsciiPictureSide = 2048;

// Makes a named check box in the given state; its text is the visible label.
QCheckBox* checkBox(const QString& text, const QString& name, bool on)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

} // namespace

AsciiMosaicDialog::AsciiMosaicDialog(EditorState& state, GeneratorFiles files, QWidget* parent)
    : QDialog(parent), m_state(state), m_files(std::move(files))
{
    setObjectName("modal-ascii");
    setWindowTitle("ASCII Mosaic");
    setModal(true);
    resize(1180, 800);

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    // The controls sit in a scrolling column 380 wide, and the preview pane takes the remaining
    // width.
    body->addWidget(scrollingColumn(buildControls(), 380));
    m_pane = new PreviewPane("asc", QString::fromLatin1(kAscStartStatus));
    body->addWidget(m_pane, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = dialogButton("Cancel", "asc-cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    // Each row gives a button's label, its object name and the output that its click passes to
    // output().
    const std::tuple<const char*, const char*, AsciiOutput> outputs[] = {
        {"Export .txt", "asc-export-txt", AsciiOutput::ExportTxt},
        {"Export PNG", "asc-export-png", AsciiOutput::ExportPng},
        {"New Document", "asc-new-doc", AsciiOutput::NewDoc},
        {"Add as Layer", "asc-add-layer", AsciiOutput::AddLayer},
    };
    for (const auto& [label, name, what] : outputs) {
        QPushButton* b = dialogButton(label, name);
        connect(b, &QPushButton::clicked, this, [this, what] { output(what); });
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    // Runs after every control exists, because it reads the ramp combo and the style group. It
    // hides the custom ramp field and the duo colours unless they are selected.
    syncVisibility();
}

QWidget* AsciiMosaicDialog::buildControls()
{
    auto* controls = new QWidget;
    auto* layout = new QVBoxLayout(controls);
    layout->setSpacing(8);
    auto redraw = [this] { _ascRender(); };

    // Pictures are kept at kAsciiPictureSide. A loaded picture replaces the stored one, together
    // with its name, and is rendered at once.
    m_upload = new PictureUpload(m_state, m_files, "asc", "High-contrast portraits or logos work best.", kAsciiPictureSide);
    connect(m_upload, &PictureUpload::loaded, this, [this](const QImage& picture, const QString& name) {
        m_image = picture;
        m_imageName = name;
        _ascRender();
    });
    layout->addWidget(m_upload);

    // Characters per row range from 30 to 250 and start at 100.
    m_resolution = new ValueSlider("asc-resolution", 30, 250, 100);
    connect(m_resolution, &ValueSlider::valueChanged, this, redraw);
    layout->addWidget(labelledRow("Resolution", m_resolution));
    layout->addWidget(hintLabel("Higher = more detail but smaller chars."));

    m_ramp = new QComboBox;
    m_ramp->setObjectName("asc-ramp");
    for (const AsciiRampInfo& r : asciiRamps())
        m_ramp->addItem(QString::fromUtf8(r.label), QString::fromLatin1(r.key));
    m_customRamp = new QLineEdit(QStringLiteral(" .:oO0@"));
    m_customRamp->setObjectName("asc-custom-ramp");
    m_customRamp->setPlaceholderText(QStringLiteral("Light \u2192 dark chars"));
    // A ramp change also updates visibility, since only the "custom" key shows the text field.
    connect(m_ramp, &QComboBox::currentIndexChanged, this, [this] {
        syncVisibility();
        _ascRender();
    });
    connect(m_customRamp, &QLineEdit::textChanged, this, redraw);
    layout->addWidget(sectionLabel("Character Set"));
    layout->addWidget(m_ramp);
    layout->addWidget(m_customRamp);

    layout->addWidget(sectionLabel("Style"));
    m_styles = new QButtonGroup(this);
    for (const AsciiStyleInfo& st : asciiStyles()) {
        auto* b = new QRadioButton(QString::fromUtf8(st.label));
        b->setObjectName(QStringLiteral("asc-style-") + st.key);
        // Button ids are the AsciiStyle values, so settings() can cast checkedId() straight back.
        // Mono starts checked.
        b->setChecked(st.style == AsciiStyle::Mono);
        m_styles->addButton(b, int(st.style));
        layout->addWidget(b);
    }
    connect(m_styles, &QButtonGroup::idClicked, this, [this] {
        syncVisibility();
        _ascRender();
    });
    m_text = new ColorWell("asc-text-colour", QColor(0xec, 0x48, 0x99), "Text colour");
    m_background = new ColorWell("asc-bg-colour", QColor(0x0f, 0x17, 0x2a), "Background colour");
    // Both colour wells redraw on change, even while the duo row is hidden.
    for (ColorWell* w : {m_text, m_background})
        connect(w, &ColorWell::colourChanged, this, redraw);
    m_duoColours = new QWidget;
    auto* duo = new QHBoxLayout(m_duoColours);
    duo->setContentsMargins(0, 0, 0, 0);
    duo->addWidget(labelledRow("Text", m_text));
    duo->addWidget(labelledRow("Background", m_background));
    layout->addWidget(m_duoColours);
    m_transparent = checkBox("Transparent background", "asc-transparent", false);
    connect(m_transparent, &QCheckBox::toggled, this, redraw);
    layout->addWidget(m_transparent);
    layout->addWidget(buildAdvancedSection());
    layout->addStretch(1);
    return controls;
}

QWidget* AsciiMosaicDialog::buildAdvancedSection()
{
    auto redraw = [this] { _ascRender(); };
    auto* toggle = new QToolButton;
    toggle->setObjectName("asc-advanced");
    toggle->setText(QStringLiteral("\u2699 Advanced"));
    toggle->setCheckable(true);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edge = checkBox("Edge mode (outlines only)", "asc-edge", false);
    m_dither = checkBox("Dithering (more texture)", "asc-dither", false);
    m_invert = checkBox("Invert (swap dark/light chars)", "asc-invert", false);
    m_bold = checkBox("Bold characters", "asc-bold", true);
    for (QCheckBox* box : {m_edge, m_dither, m_invert, m_bold})
        connect(box, &QCheckBox::toggled, this, redraw);
    // Contrast in tenths, brightness in steps of 5.
    m_contrast = new ValueSlider("asc-contrast", 3, 30, 10, {}, 1, 0.1);
    // Brightness runs from -100 to 100 in steps of 5 and starts at 0.
    m_brightness = new ValueSlider("asc-brightness", -100, 100, 0, {}, 5);
    for (ValueSlider* s : {m_contrast, m_brightness})
        connect(s, &ValueSlider::valueChanged, this, redraw);
    m_font = new QComboBox;
    m_font->setObjectName("asc-font");
    for (const AsciiFontInfo& f : asciiFonts())
        m_font->addItem(QString::fromLatin1(f.label), QString::fromLatin1(f.key));
    connect(m_font, &QComboBox::currentIndexChanged, this, redraw);
    layout->addWidget(m_edge);
    layout->addWidget(hintLabel("Detects edges instead of filling. Great for line-art look."));
    layout->addWidget(m_dither);
    layout->addWidget(hintLabel("Spreads gradient detail across chars. Best with shorter ramps."));
    layout->addWidget(labelledRow("Contrast", m_contrast));
    layout->addWidget(labelledRow("Brightness", m_brightness));
    layout->addWidget(m_invert);
    layout->addWidget(labelledRow("Font", m_font));
    layout->addWidget(m_bold);
    // The advanced body starts hidden, and the checkable toggle shows or hides it.
    body->setVisible(false);
    connect(toggle, &QToolButton::toggled, body, &QWidget::setVisible);
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(toggle);
    column->addWidget(body);
    return section;
}

void AsciiMosaicDialog::syncVisibility()
{
    m_customRamp->setVisible(m_ramp->currentData().toString() == QLatin1String("custom"));
    m_duoColours->setVisible(m_styles->checkedId() == int(AsciiStyle::Duo));
}

void AsciiMosaicDialog::showAsciiMosaic()
{
    // open() is window-modal and does not block. raise() brings an already open dialog to the
    // front.
    open();
    raise();
}

AsciiSettings AsciiMosaicDialog::settings() const
{
    AsciiSettings s;
    s.image = m_image;
    s.imageName = m_imageName;
    s.resolution = m_resolution->value();
    s.ramp = m_ramp->currentData().toString();
    s.customRamp = m_customRamp->text();
    // Relies on a style button being checked; the group starts with Mono checked.
    s.style = AsciiStyle(m_styles->checkedId());
    s.text = m_text->colour();
    s.background = m_background->colour();
    s.transparent = m_transparent->isChecked();
    s.edge = m_edge->isChecked();
    s.dither = m_dither->isChecked();
    // The slider holds tenths: its range 3 to 30 becomes a contrast of 0.3 to 3.0, so the default
    // 10 gives 1.0.
    s.contrast = m_contrast->value() / 10.0;
    s.brightness = m_brightness->value();
    s.invert = m_invert->isChecked();
    s.font = m_font->currentData().toString();
    s.bold = m_bold->isChecked();
    return s;
}

void AsciiMosaicDialog::_ascRender()
{
    // Without a picture no job starts, and the pane keeps its current contents.
    if (m_image.isNull())
        return;
    const AsciiSettings s = settings();
    // The settings are copied into the worker's lambda, so the worker never reads the widgets. The
    // qualified tc::_ascRender names the free function, not this member. A null result image is
    // ignored, keeping the last preview.
    m_job.start<AsciiPreview>([s](const StopCheck& stop) { return tc::_ascRender(s, stop); },
                              [this](AsciiPreview preview) {
                                  if (preview.image.isNull())
                                      return;
                                  m_preview = std::move(preview.image);
                                  m_pane->show(m_preview, preview.status);
                                  emit previewShown();
                              });
}

QString AsciiMosaicDialog::status() const
{
    return m_pane->status();
}

QString AsciiMosaicDialog::imageInfo() const
{
    return m_upload->info();
}

void AsciiMosaicDialog::_ascLoadImage(const QString& path)
{
    m_upload->load(path);
}

void AsciiMosaicDialog::output(AsciiOutput output)
{
    const AsciiSettings s = settings();
    // With no picture loaded, every output only shows a toast.
    if (s.image.isNull()) {
        toast(m_state, QString::fromLatin1(kAscNoImage));
        return;
    }
    QString path;
    if (output == AsciiOutput::ExportPng || output == AsciiOutput::ExportTxt) {
        const bool png = output == AsciiOutput::ExportPng;
        const QString name = asciiFileName(s, png ? ".png" : ".txt");
        // With no save callback, or an empty path returned by it, the export stops here. Layer and
        // document outputs need no path.
        path = m_files.save ? m_files.save(png ? "Export PNG" : "Export .txt", name, png ? "PNG (*.png)" : "Text (*.txt)")
                            : QString();
        if (path.isEmpty())
            return;
    }
    // The completion callback may outlive the dialog, so it goes through a QPointer. Only AddLayer
    // and NewDoc close the dialog; exports leave it open.
    QPointer<AsciiMosaicDialog> self(this);
    _ascOutput(m_state, s, output, path, [self, output] {
        if (self && (output == AsciiOutput::AddLayer || output == AsciiOutput::NewDoc))
            self->accept();
    });
}

AsciiMosaicDialog* showAsciiMosaic(QWidget& window, EditorState& state, const GeneratorFiles& files)
{
    // Looks only among the window's direct children for the object name "modal-ascii", so a dialog
    // is created only when none exists yet.
    auto* dialog = window.findChild<AsciiMosaicDialog*>("modal-ascii", Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new AsciiMosaicDialog(state, files, &window);
    dialog->showAsciiMosaic();
    return dialog;
}

} // namespace tc
