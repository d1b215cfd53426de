/*
 * Builds the FX sheet: a dimmed backdrop over the whole window holding a bottom panel with three
 * tab pages, plus a separate intensity bar for preset previews. Preset tiles are redrawn at each
 * opening from the active layer, scaled into a 160-pixel square and passed through every effect
 * preset at 100. Tapping a tile starts the PresetPreview, closes the sheet and shows the bar. The
 * Adjust and Effects pages list rows that close the sheet and then run a named command through the
 * CommandRegistry. The bar drives the same PresetPreview through its slider, Cancel and Apply, and
 * the preview's ended callback hides it; event filters handle Escape and keep sheet and bar placed
 * on resize.
 */
#include "ui/fx_sheet.h"

#include "core/editor_state.h"
#include "imaging/effect_presets.h"
#include "ui/command_registry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <span>

namespace tc {

// One row of the Adjust or Effects page: its label, its glyph and the command id it runs.
struct FxRow {
    const char* name;
    const char* icon;
    const char* command;
};

namespace {

// Side in pixels of each preset tile's square base.
constexpr int kTile = 160;

// _fxAdjustItems and _fxEffectsItems: each runs its command after the sheet closes.
constexpr FxRow kAdjustItems[] = {
    {"Brightness / Contrast", "\u25d0", "filter:brightness"}, {"Hue / Saturation", "\u25d1", "filter:huesat"},
    {"Curves", "\u223f", "showCurves"},                        {"Levels", "\u25a4", "showLevels"},
    {"Color Balance", "\u25c9", "filter:colorbalance"},       {"Invert", "\u25ea", "filter:invert"},
    {"Grayscale", "\u25d0", "filter:grayscale"},               {"Sepia", "\u25d4", "filter:sepia"},
};
constexpr FxRow kEffectsItems[] = {
    {"Gaussian Blur", "\u273a", "filter:blur"},     {"Sharpen", "\u2726", "filter:sharpen"},
    {"Add Noise", "\u2042", "filter:noise"},         {"Motion Blur", "\u21e2", "filter:motionblur"},
    {"Radial Blur", "\u25ce", "filter:radialblur"},  {"Vignette", "\u25ef", "filter:vignette"},
    {"Posterize", "\u25a6", "filter:posterize"},     {"Threshold", "\u25d0", "filter:threshold"},
    {"Emboss", "\u2b22", "filter:emboss"},           {"Find Edges", "\u27c1", "filter:edge"},
    {"Pixelate", "\u25a6", "filter:pixelate"},
};

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The 160 by 160 base of the tiles: the layer scaled to cover it, centred, over "#2a2a32".
Surface presetBase(const Layer* layer)
{
    QImage base(kTile, kTile, QImage::Format_ARGB32_Premultiplied);
    base.fill(QColor("#2a2a32"));
    // A missing layer or an empty canvas leaves just the plain fill.
    if (layer && !layer->canvas.isNull() && !layer->canvas.rect().isEmpty()) {
        const QImage& src = layer->canvas.image();
        // The larger of the two ratios makes the image cover the square, with the overflow cropped
        // evenly. A 320 by 160 layer gets scale max(0.5, 1.0) = 1.0 and is drawn at x −80, losing
        // 80 pixels on each side.
        const double scale = std::max(double(kTile) / src.width(), double(kTile) / src.height());
        const QSizeF size(src.width() * scale, src.height() * scale);
        QPainter p(&base);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF((kTile - size.width()) / 2, (kTile - size.height()) / 2), size), src);
    }
    return Surface::fromImage(base);
}

} // namespace

PresetBar::PresetBar(PresetPreview& preview, QWidget* window) : QFrame(window), m_preview(preview)
{
    setObjectName("fx-preset-bar");
    setFrameShape(QFrame::StyledPanel);
    // The bar is a child of the window, not of the sheet, so it stays up after the sheet hides.
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    m_name = new QLabel;
    m_name->setObjectName("fx-preset-name");
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    row->addWidget(m_name);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName("fx-intensity");
    m_slider->setRange(0, 100);
    row->addWidget(m_slider, 1);
    m_value = new QLabel("100");
    m_value->setObjectName("fx-intensity-value");
    m_value->setMinimumWidth(28);
    row->addWidget(m_value);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("fx-preset-cancel");
    auto* apply = new QPushButton("Apply");
    apply->setObjectName("fx-preset-apply");
    apply->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(apply);
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        m_value->setText(QString::number(v));
        // Each slider move updates both the number label and the preview's intensity.
        m_preview.setIntensity(v);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { m_preview.cancel(); });
    connect(apply, &QPushButton::clicked, this, [this] { m_preview.commit(); });
    hide();
}

void PresetBar::showFor(const QString& name)
{
    m_name->setText(name);
    {
        // Blocked so the reset to 100 doesn't emit valueChanged and call setIntensity on the
        // preview that just started.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(100);
    }
    // Set by hand because the blocked slider did not update it.
    m_value->setText("100");
    place();
    show();
    raise();
}

void PresetBar::place()
{
    const QWidget* window = parentWidget();
    // At most 460 wide and 40 narrower than the window, centred, 48 pixels above the bottom. A
    // 400-wide window gives a 360-wide bar at x 20.
    const int width = std::min(460, window->width() - 40);
    const int height = sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - 48, width, height);
}

FxSheet::FxSheet(EditorState& state, const CommandRegistry& commands, QWidget* window)
    : QWidget(window), m_state(state), m_commands(commands), m_preview(state)
{
    setObjectName("fx-sheet-backdrop");
    m_bar = new PresetBar(m_preview, window);
    // Whenever the preview ends, the bar hides.
    m_preview.ended = [this] { m_bar->hide(); };

    m_panel = new QFrame(this);
    m_panel->setObjectName("fx-sheet");
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(m_panel);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel("FX");
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    top->addWidget(title);
    top->addStretch(1);
    auto* close = new QToolButton;
    close->setObjectName("fx-sheet-close");
    close->setText(QString::fromUtf8("\u2715"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &FxSheet::closeSheet);
    top->addWidget(close);
    column->addLayout(top);

    auto* tabs = new QHBoxLayout;
    m_tabButtons = new QButtonGroup(this);
    // Each tab's key and label; its index is both the button id and the page index.
    const char* kTabs[][2] = {{"presets", "Presets"}, {"adjust", "Adjust"}, {"effects", "Effects"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(kTabs[i][1]);
        b->setObjectName(QString("fx-tab-") + kTabs[i][0]);
        b->setCheckable(true);
        m_tabButtons->addButton(b, i);
        tabs->addWidget(b);
    }
    column->addLayout(tabs);
    // kTabs is captured by value, an array of pointers to string literals, so the lambda doesn't
    // depend on this local after the constructor returns.
    connect(m_tabButtons, &QButtonGroup::idClicked, this, [this, kTabs](int i) { setTab(kTabs[i][0]); });

    m_pages = new QStackedWidget;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_presetGrid = new QWidget;
    m_presetGrid->setObjectName("fx-presets");
    // The grid is the widget's layout, which renderPresets() fetches back through layout().
    new QGridLayout(m_presetGrid);
    scroll->setWidget(m_presetGrid);
    // Page order must match setTab's indices: 0 presets, 1 adjust, 2 effects.
    m_pages->addWidget(scroll);
    m_pages->addWidget(commandList(kAdjustItems));
    m_pages->addWidget(commandList(kEffectsItems));
    column->addWidget(m_pages, 1);

    // The window's filter is for resizes; the application-wide one sees Escape from any widget.
    window->installEventFilter(this);
    // Escape closes the sheet before the editor's own keys see it.
    qApp->installEventFilter(this);
    hide();
}

QWidget* FxSheet::commandList(std::span<const FxRow> rows)
{
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setSpacing(2);
    for (const FxRow& r : rows) {
        // Label is the glyph, three spaces and the name; a "›" laid out inside the button at the
        // right ignores the mouse so clicks reach the button.
        auto* b = new QPushButton(QString::fromUtf8(r.icon) + "   " + QString::fromUtf8(r.name));
        b->setObjectName("fx-row");
        b->setFlat(true);
        b->setStyleSheet("text-align: left; padding: 6px 10px;");
        auto* more = new QLabel(QString::fromUtf8("\u203a"), b);
        more->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* inner = new QHBoxLayout(b);
        inner->setContentsMargins(0, 0, 10, 0);
        inner->addStretch(1);
        inner->addWidget(more);
        const QString id = QString::fromUtf8(r.command);
        connect(b, &QPushButton::clicked, this, [this, id] {
            // The sheet closes before the command runs.
            closeSheet();
            m_commands.run(id);
        });
        column->addWidget(b);
    }
    column->addStretch(1);
    return list;
}

void FxSheet::openSheet()
{
    m_preview.cancel(true);
    renderPresets();
    // Re-checks the remembered tab's button and page.
    setTab(m_tab);
    place();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

void FxSheet::closeSheet()
{
    hide();
}

void FxSheet::setTab(const QString& tab)
{
    // An unknown name maps to index 0 and is stored as "presets", so m_tab always holds one of the
    // three keys.
    const int i = tab == "adjust" ? 1 : tab == "effects" ? 2 : 0;
    m_tab = i == 1 ? "adjust" : i == 2 ? "effects" : "presets";
    m_tabButtons->button(i)->setChecked(true);
    m_pages->setCurrentIndex(i);
}

void FxSheet::applyPreset(const QString& id)
{
    // If the preview doesn't start, nothing changes and the sheet stays open.
    if (!m_preview.start(id.toStdString()))
        return;
    closeSheet();
    m_bar->showFor(text(m_preview.preset()->name));
}

void FxSheet::renderPresets()
{
    auto* grid = static_cast<QGridLayout*>(m_presetGrid->layout());
    // Deletes the previous tiles and their layout items before rebuilding.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Surface base = presetBase(getActiveLayer(m_state));
    int i = 0;
    for (const EffectPreset& p : effectPresets()) {
        // Each tile starts as a copy of the base and gets the preset over its whole rect at
        // intensity 100, reading from the unchanged base.
        Surface tile = base;
        applyEffectPreset(base, tile, tile.rect(), p, 100);
        auto* b = new QToolButton;
        b->setObjectName("fx-preset-" + text(p.id));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(QIcon(QPixmap::fromImage(tile.image())));
        // Icons are 128 by 128, the tile size divided by 1.25.
        b->setIconSize(QSize(kTile, kTile) / 1.25);
        b->setText(text(p.name).replace("&", "&&")); // not a mnemonic
        b->setAutoRaise(true);
        const QString id = text(p.id);
        connect(b, &QToolButton::clicked, this, [this, id] { applyPreset(id); });
        // Three columns: preset i goes to row i / 3, column i % 3, so i = 7 lands at row 2, column
        // 1.
        grid->addWidget(b, i / 3, i % 3);
        ++i;
    }
}

void FxSheet::place()
{
    const QWidget* window = parentWidget();
    // The backdrop covers the window; the panel is at most 520 wide, 82% of the height, centred
    // and touching the bottom. A 1000 by 800 window gives a 520 by 656 panel at (240, 144).
    setGeometry(window->rect());
    const int width = std::min(520, window->width());
    const int height = window->height() * 82 / 100;
    m_panel->setGeometry((window->width() - width) / 2, window->height() - height, width, height);
}

bool FxSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is consumed only while the sheet is open, from whichever object it reaches first.
    if (event->type() == QEvent::KeyPress && isOpen() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closeSheet();
        return true;
    }
    // Resizes are acted on only when they come from the window.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        if (isOpen())
            place();
        if (m_bar->isVisible())
            m_bar->place();
    }
    return QWidget::eventFilter(watched, event);
}

void FxSheet::mousePressEvent(QMouseEvent* event)
{
    // Only the dimmed area gets here: the panel takes its own clicks.
    closeSheet();
    // Accepted so the press doesn't travel on to the window.
    event->accept();
}

void FxSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Black at alpha 110 dims the editor behind the panel.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

} // namespace tc
