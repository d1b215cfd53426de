/*
 * Builds the modal Text Styler: a scrolling form of controls on the left and, on the right, a live
 * preview, a status line and the output buttons. Every control change calls scheduleRedraw, which
 * restarts a zero-interval single-shot timer so that a burst of changes costs one redraw, and
 * m_loading silences it while setSettings writes all controls at once. settings() reads the
 * controls back into a TextStylerSettings, and redraw renders that at preview scale into
 * TsPreview. The output buttons call renderFull, which renders on a worker thread behind a
 * progress dialog, then pass the surface to the matching _ts helper and close the dialog when that
 * succeeds. prepare resets the link to an origin layer and can prefill the controls from the
 * active text layer.
 */
#include "ui/text_styler_dialog.h"

#include "core/editor_state.h"
#include "io/image_codec.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <memory>

namespace tc {

// A slider with its value shown beside it; `step` is the value of one slider notch.
struct TsSlider {
    QSlider* slider;
    QLabel* label;
    // Value of one slider notch. The QSlider holds whole notches, so a zoom of 0.5 to 4 in steps
    // of 0.1 becomes the integer range 5 to 40.
    double step;
    int decimals;
    QString suffix;
    // Turns the integer notch back into a real value, e.g. notch 25 with step 0.05 gives 1.25.
    double value() const { return slider->value() * step; }
    void setValue(double v)
    {
        // Rounds to the nearest notch, so 1.27 with step 0.05 lands on notch 25 (1.25). The label
        // is refreshed here as well because QSlider emits valueChanged only when the notch
        // actually changes, and the label would otherwise stay stale.
        slider->setValue(int(std::lround(v / step)));
        refresh();
    }
    // Formats the value with the fixed decimals and the suffix, e.g. zoom 1 with one decimal and
    // "×" shows "1.0×".
    void refresh() { label->setText(QString::number(value(), 'f', decimals) + suffix); }
};

// A colour swatch that opens the colour chooser.
class TsColorWell : public QToolButton {
public:
    // `changed` runs only after the user picks a valid colour, not when setHex is called from
    // code.
    TsColorWell(const QString& title, std::function<void()> changed) : m_changed(std::move(changed))
    {
        setFixedSize(44, 22);
        connect(this, &QToolButton::clicked, this, [this, title] {
            // QColorDialog returns an invalid colour on cancel, which leaves the swatch and the
            // callback untouched.
            const QColor chosen = QColorDialog::getColor(QColor(m_hex), this, title);
            if (chosen.isValid()) {
                setHex(chosen.name());
                m_changed();
            }
        });
    }
    QString hex() const { return m_hex; }
    void setHex(const QString& hex)
    {
        m_hex = hex;
        // The stylesheet gets the colour as normalised by QColor, while hex() returns the string
        // exactly as it was stored.
        setStyleSheet(QString("QToolButton { background: %1; border: 1px solid palette(mid); border-radius: 3px; }")
                          .arg(QColor(hex).name()));
    }

private:
    QString m_hex;
    std::function<void()> m_changed;
};

// The preview: the picture centred on a checkerboard where it is transparent; dragging on it
// reports the movement.
class TsPreview : public QWidget {
public:
    // Called on a press that starts a drag, before any movement is reported.
    std::function<void()> pressed;
    // Receives the press point and the current point, not the previous move, so a listener can
    // work from the total movement.
    std::function<void(QPointF start, QPointF now)> dragged;
    std::function<void()> resized;
    // Checked on each press. When it is unset or returns false, the press starts no drag.
    std::function<bool()> draggable;

    TsPreview()
    {
        setObjectName("ts-preview");
        setMinimumSize(520, 380);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void setPicture(const QImage& image)
    {
        m_image = image;
        update();
    }
    QRectF pictureRect() const
    {
        // Logical size is the pixel size divided by the device pixel ratio, e.g. a 1040×760 image
        // at ratio 2 takes 520×380 widget units.
        const QSizeF s = QSizeF(m_image.size()) / m_image.devicePixelRatioF();
        return QRectF((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF r = pictureRect();
        p.save();
        p.setClipRect(r);
        // 10-unit checker tiles cover the picture rectangle. The clip set above trims the last row
        // and column of tiles to the picture's edge.
        for (int y = 0; y * 10 < r.height(); ++y)
            for (int x = 0; x * 10 < r.width(); ++x)
                p.fillRect(QRectF(r.x() + x * 10, r.y() + y * 10, 10, 10), (x + y) % 2 ? QColor(204, 204, 204) : Qt::white);
        p.restore();
        p.drawImage(r, m_image);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (resized)
            resized();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The press position is kept only when dragging is allowed; otherwise a drag left over
        // from an earlier press is cleared.
        m_drag = draggable && draggable() ? std::optional<QPointF>(e->position()) : std::nullopt;
        if (!m_drag)
            return;
        setCursor(Qt::ClosedHandCursor);
        if (pressed)
            pressed();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_drag && dragged)
            dragged(*m_drag, e->position());
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_drag.reset();
        unsetCursor();
    }

private:
    QImage m_image;
    std::optional<QPointF> m_drag;
};

namespace {

// Lays out widgets side by side with no margins. The trailing stretch keeps them packed to the
// left.
QWidget* row(std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets)
        h->addWidget(x);
    h->addStretch();
    return w;
}

QLabel* hint(const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setStyleSheet("color: palette(mid); font-size: 11px;");
    return l;
}

} // namespace

TextStylerDialog::TextStylerDialog(EditorState& state, Files files, QWidget* parent)
    : QDialog(parent), m_state(state), m_files(std::move(files))
{
    setObjectName("modal-textstyler");
    setWindowTitle("Text Styler");
    setModal(true);
    // A single-shot timer with interval 0 fires on the next event-loop pass, so many
    // scheduleRedraw calls made in one pass produce one redraw.
    m_redraw = new QTimer(this);
    m_redraw->setSingleShot(true);
    m_redraw->setInterval(0);
    connect(m_redraw, &QTimer::timeout, this, &TextStylerDialog::redraw);

    auto* outer = new QHBoxLayout(this);
    auto* scroll = new QScrollArea;
    // The controls are built before setSettings or settings() runs, since both read every control
    // pointer.
    scroll->setWidget(buildControls());
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(360);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* right = new QVBoxLayout;
    m_view = new TsPreview;
    // The preview scale depends on the view's size, so every resize needs a new render.
    m_view->resized = [this] { scheduleRedraw(); };
    // Panning by drag is possible only with the image fill style and a loaded fill image.
    m_view->draggable = [this] { return settings().fillStyle == TsFillStyle::Image && m_ts.fillImage.has_value(); };
    // Records the pan at the press, so panByDrag can offset from it rather than accumulating
    // moves.
    m_view->pressed = [this] { m_dragStartPan = QPointF(m_panX->value(), m_panY->value()); };
    m_view->dragged = [this](QPointF start, QPointF now) { panByDrag(start, now); };
    right->addWidget(m_view, 1);
    m_status = new QLabel("ready");
    m_status->setObjectName("ts-status");
    right->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    // Adds a push button wired to a member slot. Auto-default is off so that Enter in the form
    // does not trigger it.
    auto button = [&](const char* id, const char* label, void (TextStylerDialog::*run)()) {
        auto* b = new QPushButton(QString::fromUtf8(label));
        b->setObjectName(id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, run);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    button("ts-cancel", "Cancel", &QDialog::reject);
    button("ts-export", "Export PNG", &TextStylerDialog::exportPng);
    button("ts-new-doc", "New Document", &TextStylerDialog::newDocument);
    m_applyToLayer = button("ts-apply-layer", "Apply to Layer", &TextStylerDialog::applyToLayer);
    // Stays hidden until prepare links the dialog to a text layer.
    m_applyToLayer->setVisible(false);
    button("ts-add-layer", "Add as Layer", &TextStylerDialog::addAsLayer)->setDefault(true);
    right->addLayout(buttons);
    outer->addLayout(right, 1);
    resize(1120, 720);

    // Default settings fill every control. Their font is then loaded, with a redraw once it
    // arrives.
    setSettings(TextStylerSettings{});
    _tsLoadFont(m_ts, settings().font, redrawWhenLoaded());
}

TextStylerDialog::~TextStylerDialog() = default;

QWidget* TextStylerDialog::buildControls()
{
    auto* panel = new QWidget;
    auto* form = new QFormLayout(panel);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto changed = [this] { scheduleRedraw(); };
    // The slider range is converted to whole notches, e.g. spacing -15 to 60 with step 1 gives -15
    // to 60, and stretch 0.5 to 2.5 with step 0.05 gives 10 to 50.
    auto slider = [&](const char* id, double lo, double hi, double step, int decimals, const char* suffix) {
        auto* s = new TsSlider{new QSlider(Qt::Horizontal), new QLabel, step, decimals, QString::fromUtf8(suffix)};
        s->slider->setObjectName(id);
        s->slider->setRange(int(std::lround(lo / step)), int(std::lround(hi / step)));
        s->label->setMinimumWidth(44);
        connect(s->slider, &QSlider::valueChanged, this, [this, s] {
            s->refresh();
            scheduleRedraw();
        });
        // Each TsSlider is kept in m_sliders, since the connection above and settings() keep using
        // it.
        m_sliders.emplace_back(s);
        return s;
    };
    auto sliderRow = [](TsSlider* s) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(s->slider, 1);
        h->addWidget(s->label);
        return w;
    };
    auto well = [&](const char* id, const char* title) {
        auto* w = new TsColorWell(QString::fromUtf8(title), changed);
        w->setObjectName(id);
        return w;
    };
    // Each table row supplies a label and a value. The value is stored as item data, so settings()
    // and setSettings match entries by value rather than by position.
    auto choice = [&](const char* id, const auto& table) {
        auto* c = new QComboBox;
        c->setObjectName(id);
        for (const auto& row : table)
            c->addItem(QString::fromUtf8(row.label), int(row.value));
        // Fill style and warp choose which rows are visible, so a new choice must re-sync the rows
        // as well as redraw.
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            syncVisibility();
            scheduleRedraw();
        });
        return c;
    };
    auto check = [&](const char* id, const char* label) {
        auto* c = new QCheckBox(QString::fromUtf8(label));
        c->setObjectName(id);
        connect(c, &QCheckBox::toggled, this, [this] {
            syncVisibility();
            scheduleRedraw();
        });
        return c;
    };
    // Rows shown and hidden together stay in the one form, so that every label lines up.
    auto addRow = [form](std::vector<QWidget*>& group, const QString& label, QWidget* field) {
        if (label.isEmpty())
            form->addRow(field);
        else
            form->addRow(label, field);
        group.push_back(field);
    };

    m_text = new QPlainTextEdit;
    m_text->setObjectName("ts-text");
    m_text->setFixedHeight(70);
    connect(m_text, &QPlainTextEdit::textChanged, this, changed);
    form->addRow("Text", m_text);
    form->addRow(hint("Multi-line supported. Short bold words show fills best."));

    m_font = new QComboBox;
    m_font->setObjectName("ts-font");
    auto* model = new QStandardItemModel(m_font);
    for (const TsFontGroup& g : tsFontGroups()) {
        auto* header = new QStandardItem(QString::fromUtf8(g.label));
        // Group headers carry no flags, so they show in the list but cannot be selected.
        header->setFlags(Qt::NoItemFlags);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        model->appendRow(header);
        for (const char* family : g.families) {
            auto* item = new QStandardItem("  " + QString::fromUtf8(family));
            // The bare family name is kept in UserRole, while the shown text carries a two-space
            // indent under its header.
            item->setData(QString::fromUtf8(family), Qt::UserRole);
            model->appendRow(item);
        }
    }
    m_font->setModel(model);
    // activated fires only on a user's pick, so setSettings choosing an index does not start a
    // font load from here.
    connect(m_font, &QComboBox::activated, this, [this] { chooseFont(m_font->currentData().toString()); });
    form->addRow("Font", m_font);
    m_size = slider("ts-size", 40, 500, 1, 0, "px");
    form->addRow("Size", sliderRow(m_size));

    m_fillStyle = choice("ts-fill", kTsFillStyles);
    form->addRow("Fill Style", m_fillStyle);

    m_color = well("ts-color", "Color");
    addRow(m_solidRows, "Color", m_color);

    m_color1 = well("ts-color1", "Color 1");
    m_color2 = well("ts-color2", "Color 2");
    m_angle = slider("ts-angle", 0, 360, 1, 0, "\u00b0");
    addRow(m_gradientRows, "Color 1", m_color1);
    addRow(m_gradientRows, "Color 2", m_color2);
    addRow(m_gradientRows, "Angle", sliderRow(m_angle));

    auto* choose = new QPushButton("Choose Image\u2026");
    choose->setObjectName("ts-choose-image");
    connect(choose, &QPushButton::clicked, this, &TextStylerDialog::chooseImage);
    // An empty label makes the field span the whole form row.
    addRow(m_imageRows, {}, choose);
    m_imageInfo = hint("No image loaded. Drag canvas to pan once loaded.");
    m_imageInfo->setObjectName("ts-image-info");
    addRow(m_imageRows, {}, m_imageInfo);
    m_zoom = slider("ts-zoom", 0.5, 4, 0.1, 1, "\u00d7");
    m_panX = slider("ts-pan-x", -100, 100, 1, 0, "");
    m_panY = slider("ts-pan-y", -100, 100, 1, 0, "");
    addRow(m_imageRows, "Zoom", sliderRow(m_zoom));
    addRow(m_imageRows, "Pan X", sliderRow(m_panX));
    addRow(m_imageRows, "Pan Y", sliderRow(m_panY));
    auto* reset = new QPushButton("\u21ba Reset");
    reset->setObjectName("ts-image-reset");
    // Each setValue emits valueChanged and schedules a redraw. The timer folds the three into one.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_zoom->setValue(1);
        m_panX->setValue(0);
        m_panY->setValue(0);
    });
    m_perLetter = check("ts-per-letter", "Per-letter");
    addRow(m_imageRows, {}, row({reset, m_perLetter}));
    addRow(m_imageRows, {}, hint("Per-letter off = image spans all text. On = each letter has full image."));

    m_outline = check("ts-outline", "Outline (stroke)");
    m_outlineColor = well("ts-outline-color", "Outline Color");
    m_outlineWidth = slider("ts-outline-width", 1, 40, 1, 0, "px");
    // The outline and shadow rows join no group and stay visible whatever their check boxes say.
    form->addRow(m_outline);
    form->addRow("Color", m_outlineColor);
    form->addRow("Width", sliderRow(m_outlineWidth));

    m_shadow = check("ts-shadow", "Shadow");
    m_shadowColor = well("ts-shadow-color", "Shadow Color");
    m_shadowBlur = slider("ts-shadow-blur", 0, 80, 1, 0, "px");
    m_shadowX = slider("ts-shadow-x", -50, 50, 1, 0, "");
    m_shadowY = slider("ts-shadow-y", -50, 50, 1, 0, "");
    form->addRow(m_shadow);
    form->addRow("Color", m_shadowColor);
    form->addRow("Blur", sliderRow(m_shadowBlur));
    form->addRow("Offset X", sliderRow(m_shadowX));
    form->addRow("Offset Y", sliderRow(m_shadowY));

    m_transparent = check("ts-transparent", "Transparent background");
    form->addRow(m_transparent);
    m_bgColor = well("ts-bg-color", "Background Color");
    addRow(m_bgRows, "BG Color", m_bgColor);

    m_advancedToggle = new QPushButton("\u2699 Advanced");
    m_advancedToggle->setObjectName("ts-advanced");
    m_advancedToggle->setCheckable(true);
    // The Advanced button only shows or hides rows. It changes no setting, so it triggers no
    // redraw.
    connect(m_advancedToggle, &QPushButton::toggled, this, &TextStylerDialog::syncVisibility);
    form->addRow(m_advancedToggle);
    std::vector<QWidget*>& adv = m_advancedRows;
    m_stretchX = slider("ts-stretch-x", 0.5, 2.5, 0.05, 2, "");
    m_stretchY = slider("ts-stretch-y", 0.5, 2.5, 0.05, 2, "");
    m_spacing = slider("ts-spacing", -15, 60, 1, 0, "px");
    m_lineHeight = slider("ts-line-height", 0.7, 2, 0.05, 2, "");
    m_arch = slider("ts-arch", -100, 100, 1, 0, "");
    addRow(adv, "Stretch X", sliderRow(m_stretchX));
    addRow(adv, "Stretch Y", sliderRow(m_stretchY));
    addRow(adv, "Spacing", sliderRow(m_spacing));
    addRow(adv, "Line H", sliderRow(m_lineHeight));
    addRow(adv, "Arch", sliderRow(m_arch));
    m_aspect = choice("ts-aspect", kTsAspects);
    addRow(adv, "Aspect", m_aspect);
    m_warp = choice("ts-warp", kTsWarps);
    addRow(adv, "Warp", m_warp);
    m_amount = slider("ts-warp-amount", -100, 100, 1, 0, "");
    // The Amount row has its own group because it depends on both the Advanced toggle and the warp
    // choice.
    addRow(m_amountRows, "Amount", sliderRow(m_amount));
    m_form = form;
    return panel;
}

TextStylerSettings TextStylerDialog::settings() const
{
    TextStylerSettings s;
    s.text = m_text->toPlainText();
    // Reads the UserRole family, not the indented display text.
    s.font = m_font->currentData().toString();
    s.size = m_size->value();
    s.fillStyle = TsFillStyle(m_fillStyle->currentData().toInt());
    s.color = m_color->hex();
    s.color1 = m_color1->hex();
    s.color2 = m_color2->hex();
    s.angle = m_angle->value();
    s.zoom = m_zoom->value();
    s.panX = m_panX->value();
    s.panY = m_panY->value();
    s.perLetter = m_perLetter->isChecked();
    s.outline = m_outline->isChecked();
    s.outlineColor = m_outlineColor->hex();
    s.outlineWidth = m_outlineWidth->value();
    s.shadow = m_shadow->isChecked();
    s.shadowColor = m_shadowColor->hex();
    s.shadowBlur = m_shadowBlur->value();
    s.shadowX = m_shadowX->value();
    s.shadowY = m_shadowY->value();
    s.transparent = m_transparent->isChecked();
    s.bgColor = m_bgColor->hex();
    s.stretchX = m_stretchX->value();
    s.stretchY = m_stretchY->value();
    s.spacing = m_spacing->value();
    s.lineHeight = m_lineHeight->value();
    s.arch = m_arch->value();
    s.aspect = TsAspect(m_aspect->currentData().toInt());
    s.warp = TsWarp(m_warp->currentData().toInt());
    s.warpAmount = m_amount->value();
    return s;
}

void TextStylerDialog::setSettings(const TextStylerSettings& s)
{
    m_loading = true;
    // Setting identical text is skipped, because setPlainText emits textChanged and resets the
    // editor's cursor and undo history.
    if (m_text->toPlainText() != s.text)
        m_text->setPlainText(s.text);
    int font = m_font->findData(s.font);
    if (font < 0) {
        // A family from a text layer that the list does not offer goes on top.
        auto* model = static_cast<QStandardItemModel*>(m_font->model());
        auto* item = new QStandardItem(s.font + " (from layer)");
        item->setData(s.font, Qt::UserRole);
        // A later call with the same family finds this inserted row through findData, so it is not
        // added twice.
        model->insertRow(0, item);
        font = 0;
    }
    m_font->setCurrentIndex(font);
    m_size->setValue(s.size);
    m_fillStyle->setCurrentIndex(m_fillStyle->findData(int(s.fillStyle)));
    m_color->setHex(s.color);
    m_color1->setHex(s.color1);
    m_color2->setHex(s.color2);
    m_angle->setValue(s.angle);
    m_zoom->setValue(s.zoom);
    m_panX->setValue(s.panX);
    m_panY->setValue(s.panY);
    m_perLetter->setChecked(s.perLetter);
    m_outline->setChecked(s.outline);
    m_outlineColor->setHex(s.outlineColor);
    m_outlineWidth->setValue(s.outlineWidth);
    m_shadow->setChecked(s.shadow);
    m_shadowColor->setHex(s.shadowColor);
    m_shadowBlur->setValue(s.shadowBlur);
    m_shadowX->setValue(s.shadowX);
    m_shadowY->setValue(s.shadowY);
    m_transparent->setChecked(s.transparent);
    m_bgColor->setHex(s.bgColor);
    m_stretchX->setValue(s.stretchX);
    m_stretchY->setValue(s.stretchY);
    m_spacing->setValue(s.spacing);
    m_lineHeight->setValue(s.lineHeight);
    m_arch->setValue(s.arch);
    m_aspect->setCurrentIndex(m_aspect->findData(int(s.aspect)));
    m_warp->setCurrentIndex(m_warp->findData(int(s.warp)));
    m_amount->setValue(s.warpAmount);
    // Once all controls are written, the flag is cleared and a single visibility sync and redraw
    // follow.
    m_loading = false;
    syncVisibility();
    scheduleRedraw();
}

void TextStylerDialog::syncVisibility()
{
    // Visibility follows the current controls, not a stored settings value.
    const TextStylerSettings s = settings();
    auto show = [this](const std::vector<QWidget*>& rows, bool on) {
        for (QWidget* field : rows)
            m_form->setRowVisible(field, on);
    };
    const bool advanced = m_advancedToggle->isChecked();
    show(m_solidRows, s.fillStyle == TsFillStyle::Solid);
    show(m_gradientRows, s.fillStyle == TsFillStyle::Gradient);
    show(m_imageRows, s.fillStyle == TsFillStyle::Image);
    show(m_bgRows, !s.transparent);
    show(m_advancedRows, advanced);
    // Amount shows only when Advanced is open and a warp other than None is chosen.
    show(m_amountRows, advanced && s.warp != TsWarp::None);
}

void TextStylerDialog::prepare(bool fromActiveTextLayer)
{
    // The origin link is cleared first, so a dialog opened without a text layer never applies to
    // one left from an earlier run.
    m_ts.originLayer.reset();
    m_ts.originLayerIdx = -1;
    m_applyToLayer->setVisible(false);
    if (fromActiveTextLayer) {
        const Layer* layer = getActiveLayer(m_state);
        if (layer && layer->textData && !layer->textData->text.isEmpty()) {
            TextStylerSettings s = settings();
            // The return value reports whether the layer was warped. In that case Advanced is
            // opened so the warp controls are visible.
            const bool warped = _tsPrefillFromLayer(s, *layer->textData);
            setSettings(s);
            _tsLoadFont(m_ts, s.font, redrawWhenLoaded());
            if (warped)
                m_advancedToggle->setChecked(true);
            // Both the layer id and its index at this moment are kept. applyToLayer later checks
            // that the origin still exists.
            m_ts.originLayer = layer->id;
            m_ts.originLayerIdx = m_state.activeLayerIdx;
            m_applyToLayer->setVisible(true);
        } else {
            // Requested from a layer that is not a non-empty text layer, the dialog still opens
            // with its current settings and Apply stays hidden.
            toast(m_state, "No text layer active \u2014 open a text layer first");
        }
    }
    scheduleRedraw();
}

QString TextStylerDialog::status() const
{
    return m_status->text();
}

void TextStylerDialog::scheduleRedraw()
{
    // start restarts a pending timer, so repeated calls before it fires still give one redraw.
    if (!m_loading)
        m_redraw->start();
}

void TextStylerDialog::redrawNow()
{
    // Stops a pending timer so the immediate redraw is not followed by a duplicate.
    m_redraw->stop();
    redraw();
}

void TextStylerDialog::redraw()
{
    const TextStylerSettings s = settings();
    const QSize canvas = tsCanvasSize(s, m_state);
    const QSizeF room = QSizeF(m_view->size()) - QSizeF(16, 16);
    // The canvas is fitted into the view minus a 16-unit margin. A 1600×900 canvas in a 536×396
    // view gives room 520×380 and scale min(0.325, 0.42) = 0.325. The 0.01 floor keeps a collapsed
    // view from giving a zero or negative scale.
    m_viewScale = std::max(0.01, std::min(room.width() / canvas.width(), room.height() / canvas.height()));
    const double dpr = m_view->devicePixelRatioF();
    const Surface* picture = m_ts.fillImage ? &*m_ts.fillImage : nullptr;
    // Renders at scale times device pixel ratio for sharp device pixels. Marking the image with
    // that ratio makes pictureRect show it at the logical size. If nothing is rendered, the
    // previous picture stays up, but the status line still updates.
    if (auto drawn = _tsRender(s, picture, canvas, m_viewScale * dpr)) {
        m_preview = std::move(*drawn);
        QImage shown = m_preview.image();
        shown.setDevicePixelRatio(dpr);
        m_view->setPicture(shown);
    }
    m_status->setText(tsStatusText(s, canvas));
}

std::function<void()> TextStylerDialog::redrawWhenLoaded()
{
    // A web family may arrive after the dialog has gone.
    return [self = QPointer<TextStylerDialog>(this)] {
        if (self)
            self->scheduleRedraw();
    };
}

void TextStylerDialog::chooseFont(const QString& family)
{
    _tsLoadFont(m_ts, family, redrawWhenLoaded());
    scheduleRedraw();
}

void TextStylerDialog::chooseImage()
{
    const QString path = m_files.open("Choose Image", "Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.tif *.tiff *.svg)");
    // An empty path means the file chooser was cancelled.
    if (path.isEmpty())
        return;
    const auto bytes = readImageFile(path);
    // A read error is carried into the same Result as a decode error, so one check below covers
    // both.
    auto image = bytes ? decodeImageFileData(*bytes, path) : Result<Surface>(bytes.error());
    if (!image) {
        toast(m_state, "Could not load image.");
        return;
    }
    // The new image replaces any earlier one. Zoom and pan keep their current values.
    m_ts.fillImage = std::move(image.value());
    m_imageInfo->setText(QString("Loaded: %1\u00d7%2px \u2014 drag canvas to pan")
                             .arg(m_ts.fillImage->width())
                             .arg(m_ts.fillImage->height()));
    scheduleRedraw();
}

void TextStylerDialog::panByDrag(QPointF start, QPointF now)
{
    if (!m_ts.fillImage)
        return;
    const TextStylerSettings s = settings();
    // Dividing by the preview scale converts widget units into canvas pixels, e.g. a 65-unit drag
    // at scale 0.325 is 200 canvas pixels.
    const QPointF moved = (now - start) / m_viewScale;
    const QPointF pan = tsPanAfterDrag(m_dragStartPan, moved, m_ts.fillImage->size(), tsCanvasSize(s, m_state), s.zoom);
    // Pan sliders have step 1, so the computed pan is rounded to whole notches. Each setValue
    // schedules a redraw.
    m_panX->setValue(std::round(pan.x()));
    m_panY->setValue(std::round(pan.y()));
}

std::optional<Surface> TextStylerDialog::renderFull(double scale)
{
    // Settings, canvas size and fill image are all taken before the worker starts, so the thread
    // reads only these locals and never the widgets.
    const TextStylerSettings s = settings();
    const QSize canvas = tsCanvasSize(s, m_state);
    const std::optional<Surface> picture = m_ts.fillImage;
    std::atomic<int> percent{0};
    std::atomic<bool> stop{false};
    std::optional<Surface> result;
    QProgressDialog progress("Rendering\u2026", "Cancel", 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    // Renders that finish within 300 ms never show the progress dialog.
    progress.setMinimumDuration(300);
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The progress callback publishes the fraction done as a percentage and returns false once
        // Cancel was pressed, asking the render to stop.
        result = _tsRender(s, picture ? &*picture : nullptr, canvas, scale, [&](double done) {
            percent = int(done * 100);
            return !stop.load();
        });
    }));
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        // Capped at 99 so the progress dialog, which resets itself on reaching its maximum, stays
        // up until the thread has finished.
        progress.setValue(std::min(99, percent.load()));
        if (progress.wasCanceled())
            stop = true;
    });
    tick.start(50);
    worker->start();
    // The local event loop keeps the UI and the 50 ms tick running until the worker's finished
    // signal quits it.
    loop.exec();
    // Waiting guarantees the thread has ended before `worker` deletes it and before `result` is
    // read.
    worker->wait();
    tick.stop();
    progress.reset();
    // No result without a cancel is reported as too large. A cancel returns nothing silently.
    if (stop || !result) {
        if (!stop)
            toast(m_state, "The picture is too large to render");
        return std::nullopt;
    }
    return result;
}

void TextStylerDialog::exportPng()
{
    // The file name is suggested from the text. The export renders at twice the canvas size.
    const QString path = m_files.save("Export PNG", tsExportFileName(settings().text), "PNG (*.png)");
    if (path.isEmpty())
        return;
    if (const auto doubled = renderFull(2))
        _tsExport(m_state, *doubled, path);
}

void TextStylerDialog::newDocument()
{
    // The dialog closes only when rendering produced a picture. A cancelled or failed render keeps
    // it open.
    if (const auto picture = renderFull(1)) {
        _tsNewDoc(m_state, settings(), *picture);
        accept();
    }
}

void TextStylerDialog::applyToLayer()
{
    // Refused before anything is rendered.
    if (m_ts.originLayer && !tsOriginPresent(m_state, m_ts)) {
        toast(m_state, "Original layer no longer exists");
        return;
    }
    // The dialog closes only when both the render and the apply step succeed.
    if (const auto picture = renderFull(1); picture && _tsApplyToLayer(m_state, m_ts, settings(), *picture))
        accept();
}

void TextStylerDialog::addAsLayer()
{
    // Adds the rendered picture as a layer, then closes. A cancelled or failed render leaves the
    // dialog open.
    if (const auto picture = renderFull(1)) {
        _tsAddLayer(m_state, settings(), *picture);
        accept();
    }
}

} // namespace tc
