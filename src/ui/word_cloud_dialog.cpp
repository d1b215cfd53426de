/*
 * Builds and runs the modal word cloud dialog: a scrollable column of controls on the left, the
 * preview on the right, and a row of action buttons below. Generate takes a snapshot of the
 * controls, asks the font loader for the chosen face, and then starts a generation whose callback
 * stores the layout and redraws. Styling controls call only _wcRender, which draws the stored
 * layout again with the current style and does not generate. The preview widget holds a reference
 * to m_preview, so each _wcRender followed by update() shows the new picture. Export, New Document
 * and Add as Layer all need a layout with placed words.
 */
#include "ui/word_cloud_dialog.h"

#include "core/editor_state.h"
#include "generators/generator_output.h"
#include "generators/word_cloud_output.h"
#include "net/font_loader.h"
#include "net/word_service.h"
#include "ui/generator_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace tc {
namespace {

// The preview: the picture fitted into the widget, over a checkerboard where it is transparent.
class PreviewView : public QWidget {
public:
    // Keeps a reference to the dialog's m_preview rather than a copy, so each repaint shows
    // whatever _wcRender last produced.
    explicit PreviewView(const QImage& image) : m_image(image)
    {
        setObjectName("wc-preview");
        setMinimumSize(420, 420);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (m_image.isNull())
            return;
        // Fits the image into the widget less 8px on each side, keeping its aspect ratio, and the
        // next line centres it; e.g. an 800×600 image in a 436×436 widget fits 420×315 at (8,
        // 60.5).
        const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()) - QSizeF(16, 16), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        const int cell = 8;
        p.save();
        p.setClipRect(target);
        // Draws a checkerboard of 8px cells counted from the target's corner, grey or white by the
        // parity of column plus row; the clip set above trims the cells at the right and bottom
        // edges.
        for (int y = int(target.top()); y < target.bottom(); y += cell)
            for (int x = int(target.left()); x < target.right(); x += cell)
                p.fillRect(x, y, cell, cell, ((x - int(target.left())) / cell + (y - int(target.top())) / cell) % 2
                                                   ? QColor(0xcc, 0xcc, 0xcc) : QColor(0xff, 0xff, 0xff));
        // Restoring drops the clip before the image is drawn over the checkerboard.
        p.restore();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_image);
    }

private:
    const QImage& m_image;
};

} // namespace

WordCloudDialog::WordCloudDialog(EditorState& state, WordCloudServices services, QWidget* parent)
    : QDialog(parent), m_state(state), m_services(std::move(services)), m_rng(std::random_device{}())
{
    // Null services fall back to the process-wide font loader and word service, so callers set
    // only the ones they replace.
    if (!m_services.fonts)
        m_services.fonts = &fontLoader();
    if (!m_services.words)
        m_services.words = &wordService();
    // Each custom palette well starts from its entry in the defaults table.
    for (size_t i = 0; i < m_customColours.size(); ++i)
        m_customColours[i] = QString::fromLatin1(kWcCustomColourDefaults[i]);
    setObjectName("modal-wordcloud");
    setWindowTitle("Word Cloud");
    setModal(true);
    resize(1120, 780);

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* controls = buildControls();
    auto* guard = new WheelGuard(this);
    // Each slider and combo box in the controls column gets the wheel guard as event filter and
    // StrongFocus, so it takes focus only by click or Tab.
    for (QWidget* w : controls->findChildren<QWidget*>())
        if (qobject_cast<QSlider*>(w) || qobject_cast<QComboBox*>(w)) {
            w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(guard);
        }
    scroll->setWidget(controls);
    scroll->setFixedWidth(400);
    body->addWidget(scroll);
    auto* right = new QVBoxLayout;
    m_previewView = new PreviewView(m_preview);
    right->addWidget(m_previewView, 1);
    m_status = new QLabel("ready");
    m_status->setObjectName("wc-status");
    m_status->setAlignment(Qt::AlignCenter);
    right->addWidget(m_status);
    body->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        // With auto-default off, Enter in a text field does not press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    connect(button("Cancel", "wc-cancel"), &QPushButton::clicked, this, &QDialog::reject);
    m_generate = button(QStringLiteral("\u26a1 Generate"), "wc-generate");
    connect(m_generate, &QPushButton::clicked, this, &WordCloudDialog::_wcGenerate);
    connect(button("Export PNG", "wc-export"), &QPushButton::clicked, this, &WordCloudDialog::exportPng);
    connect(button("New Document", "wc-new-doc"), &QPushButton::clicked, this, &WordCloudDialog::newDocument);
    connect(button("Add as Layer", "wc-add-layer"), &QPushButton::clicked, this, &WordCloudDialog::addAsLayer);
    outer->addLayout(buttons);
    // Draws a first preview before any generation; with an empty layout, _wcRender sizes it from
    // the chosen canvas.
    _wcRender();
}

WordCloudDialog::~WordCloudDialog()
{
    // Raises the cancel flag returned by the last startWcGeneration, if a generation was ever
    // started.
    if (m_cancel)
        m_cancel->store(true);
}

QWidget* WordCloudDialog::buildControls()
{
    auto* controls = new QWidget;
    auto* column = new QVBoxLayout(controls);
    column->setSpacing(10);
    for (QWidget* section : {buildWordsSection(), buildTierSection(), buildShapeSection(), buildPaletteSection(),
                             buildOptionsSection()})
        column->addWidget(section);
    column->addStretch(1);
    return controls;
}

void WordCloudDialog::showWordCloud()
{
    // open() shows the dialog and returns at once; raise() brings an already open dialog to the
    // front.
    open();
    raise();
    // Only the first call generates; later calls show the last layout and the controls as they
    // were left.
    if (m_generatedOnce)
        return;
    m_generatedOnce = true;
    _wcGenerate();
}

QString WordCloudDialog::statusText() const
{
    return m_status->text();
}

void WordCloudDialog::setStatus(const QString& text)
{
    m_status->setText(text);
}

// Not const because each call draws a new seed from m_rng, so two snapshots differ in seed even
// with unchanged controls; setSeed makes that sequence repeatable.
WcSettings WordCloudDialog::snapshot()
{
    WcSettings s;
    s.words = m_words->toPlainText();
    for (int i = 0; i < kWcTierCount; ++i) {
        s.tiers[size_t(i)] = m_tiers[size_t(i)]->toPlainText();
        s.tierSizes[size_t(i)] = m_tierSizes[size_t(i)]->value();
    }
    s.shape = m_shape;
    s.shapeText = m_shapeText->text();
    s.customImage = m_customImage;
    s.invertImage = m_invert->isChecked();
    s.fontList = m_font->currentData().toString();
    s.density = m_density->value();
    s.spacing = m_spacing->value();
    s.centerBiggest = m_center->isChecked();
    s.repeatFill = m_repeat->isChecked();
    // The index is cast straight to WcCurveMode, so the combo's item order is the enum's order.
    s.curveMode = WcCurveMode(m_curve->currentIndex());
    s.curveAmount = m_curveAmount->value();
    std::optional<QSize> document;
    // When a document is open, its size goes to wcCanvasSize with the canvas choice; otherwise
    // wcCanvasSize gets no document.
    if (generatorHasDocument(m_state))
        document = QSize(m_state.docW, m_state.docH);
    s.canvas = wcCanvasSize(m_canvasSize->currentData().toString(), document);
    s.seed = quint32(m_rng());
    return s;
}

WcStyle WordCloudDialog::style() const
{
    WcStyle st;
    st.palette = m_palette;
    st.customColours = m_customColours;
    // The outline combo's item order likewise follows WcOutline.
    st.outline = WcOutline(m_outline->currentIndex());
    st.outlineColour = m_outlineColour;
    st.thickness = m_thickness->value();
    st.transparent = m_transparent->isChecked();
    st.fontList = m_font->currentData().toString();
    return st;
}

void WordCloudDialog::_wcGenerate()
{
    // Presses while a run is in flight are dropped; m_generating is cleared only in the generation
    // callback.
    if (m_generating)
        return;
    m_generating = true;
    m_generate->setEnabled(false);
    setStatus(QStringLiteral("Generating\u2026"));
    // The settings are taken once and captured by value, so control changes made during the font
    // request and the generation do not affect this run.
    const WcSettings settings = snapshot();
    // The font first, so that measuring and drawing use the same face.
    m_services.fonts->request(wcFontFamily(settings.fontList), QString::fromLatin1(kDisplayFontAxes), this,
                              [this, settings](bool) {
                                  // The font callback's success flag is ignored, so generation
                                  // starts whether or not the face loaded; m_cancel is replaced
                                  // with this run's flag.
                                  m_cancel = startWcGeneration(settings, this, [this](WcLayout layout) {
                                      setStatus(layout.status);
                                      // The last finished layout stays until a run has one to replace it.
                                      if (layout.ran)
                                          m_layout = std::move(layout);
                                      m_generating = false;
                                      m_generate->setEnabled(true);
                                      _wcRender();
                                      emit generationFinished();
                                  });
                              });
}

void WordCloudDialog::_wcRender()
{
    // Before any generation the layout has no canvas, so it takes the current canvas choice and
    // the empty preview gets the right proportions. Once a canvas is set, a canvas change reaches
    // the preview only through a new generation.
    if (m_layout.canvas.isEmpty()) {
        std::optional<QSize> document;
        if (generatorHasDocument(m_state))
            document = QSize(m_state.docW, m_state.docH);
        m_layout.canvas = wcCanvasSize(m_canvasSize->currentData().toString(), document);
    }
    // The namespace function tc::_wcRender draws the layout in the current style; the view then
    // repaints from m_preview through its reference.
    m_preview = tc::_wcRender(m_layout, style());
    m_previewView->update();
}

void WordCloudDialog::fontChanged()
{
    // A font change loads the face and then redraws the existing layout; word placement is not
    // redone until the next Generate.
    m_services.fonts->request(wcFontFamily(m_font->currentData().toString()), QString::fromLatin1(kDisplayFontAxes), this,
                              [this](bool) { _wcRender(); });
}

bool WordCloudDialog::hasCloud()
{
    // Warns with a toast when nothing was placed; every caller simply returns on false.
    if (m_layout.placed.empty())
        toast(m_state, QString::fromLatin1(kWcNothingPlaced));
    return !m_layout.placed.empty();
}

void WordCloudDialog::exportPng()
{
    if (!hasCloud())
        return;
    // Without a savePath service, or when the user cancels, the path is empty and nothing is
    // exported.
    const QString path = m_services.savePath ? m_services.savePath(QString::fromLatin1(kWcExportName)) : QString();
    if (!path.isEmpty())
        _wcExport(m_state, m_layout, style(), path);
}

void WordCloudDialog::newDocument()
{
    if (!hasCloud())
        return;
    // Passes the rendered preview, so the new document gets the current palette, outline and
    // background; accept() then closes the dialog.
    _wcNewDoc(m_state, m_preview);
    accept();
}

void WordCloudDialog::addAsLayer()
{
    if (!hasCloud())
        return;
    _wcAddLayer(m_state, m_preview);
    accept();
}

WordCloudDialog* showWordCloud(QWidget& window, EditorState& state, const WordCloudServices& services)
{
    // Looks only among the window's direct children for the dialog's object name, so the dialog
    // built on first use is reused and services passed on later calls are ignored.
    auto* dialog = window.findChild<WordCloudDialog*>("modal-wordcloud", Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new WordCloudDialog(state, services, &window);
    dialog->showWordCloud();
    return dialog;
}

} // namespace tc
