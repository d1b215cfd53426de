/*
 * Builds the text tool's option bar and keeps it, the in-place editor overlay and the tool's
 * options in step. Each control's handler goes through change(), which copies the tool's options,
 * edits the copy, hands it to the tool and resyncs the overlay; refresh() pushes the tool's
 * options back into the controls with m_updating set so those updates do not loop back as edits.
 * The bar owns the overlay and a popup of text presets, tells the overlay which widgets keep it
 * open, and, through an event filter on its children, holds off the overlay's blur commit while a
 * control is pressed. onChange reacts to document changes, and font families are requested from
 * the loader so text redraws once a web font arrives.
 */
#include "ui/text_options.h"

#include "core/color.h"
#include "core/compositing.h"
#include "core/editor_state.h"
#include "net/font_loader.h"
#include "text/font_source.h"
#include "tools/text_presets.h"
#include "tools/text_tool.h"
#include "ui/canvas_view.h"
#include "ui/color_well.h"
#include "ui/font_picker.h"
#include "ui/number_box.h"
#include "ui/text_editor_overlay.h"
#include "ui/wrap_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

constexpr int kRowHeight = 32;
const char* const kWarpLabels[] = {"None", "Arc", "Arch", "Wave", "Flag", "Bulge", "Twist", "Inflate", "Squeeze", "Fisheye", "Circle Path"};

// Each control, with its optional label, sits in its own widget so the wrap layout moves label and
// control together onto the next row.
QHBoxLayout* field(WrapLayout* row, const QString& label = {})
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    if (!label.isEmpty())
        l->addWidget(new QLabel(label));
    row->addWidget(w);
    return l;
}

QSpinBox* numberBox(const char* name, int min, int max)
{
    auto* b = new NumberBox;
    b->setObjectName(name);
    b->setRange(min, max);
    return b;
}

QCheckBox* checkBox(const char* name, const QString& label)
{
    auto* c = new QCheckBox(label);
    c->setObjectName(name);
    // These buttons and check boxes take no focus, so clicking them leaves the text field focused
    // and no blur commit starts.
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

QPushButton* button(const char* name, const QString& label)
{
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TextStylesSheet::TextStylesSheet(EditorState& state, TextTool& tool, QWidget* parent) : QFrame(parent)
{
    setObjectName("text-styles-sheet");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel("<b>Text Styles</b>"));
    head->addStretch(1);
    auto* close = button("text-styles-close", QString::fromUtf8("\u2715"));
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    head->addWidget(close);
    column->addLayout(head);
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    int i = 0;
    // Presets fill a two-column grid: the fifth preset (i = 4) goes to row 2, column 0.
    for (const TextPreset& preset : textPresets()) {
        auto* b = new QToolButton;
        b->setObjectName(QString("text-style-") + preset.name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(130, 64);
        // Preview in the preset's own look, roughly: its colour on its highlight (or a neutral
        // backdrop that shows light text), its face and weight.
        const QString bg = preset.bgColor ? preset.bgColor : "#3a3a46";
        b->setStyleSheet(QString("QToolButton { background: %1; color: %2; font-family: '%3'; font-weight: %4; "
                                 "font-style: %5; font-size: 18px; border-radius: 6px; }")
                             .arg(bg, preset.color, preset.font, preset.bold ? "bold" : "normal",
                                  preset.italic ? "italic" : "normal"));
        b->setText(QString::fromUtf8(preset.preview) + "\n" + preset.name);
        b->setToolTip(preset.name);
        // Clicking a preset closes the sheet first, then applies the preset through
        // _applyTextPreset.
        connect(b, &QToolButton::clicked, this, [this, &state, &tool, &preset] {
            hide();
            _applyTextPreset(state, tool, preset);
        });
        grid->addWidget(b, i / 2, i % 2);
        ++i;
    }
    hide();
}

void TextStylesSheet::toggle(QWidget* anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    // adjustSize first so width() is the sheet's real width for the clamping below.
    adjustSize();
    const QPoint below = parentWidget()->mapFromGlobal(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    // The sheet opens 4 px below the anchor and is kept 4 px inside the parent: parent 800 px,
    // sheet 300 px, anchor at x 650 gives x = 496.
    move(std::max(4, std::min(below.x(), parentWidget()->width() - width() - 4)), below.y());
    show();
    raise();
}

// The overlay is parented to the canvas by its own constructor and the sheet to popupParent, so
// both live outside this bar's layout.
TextOptions::TextOptions(EditorState& state, TextTool& tool, CanvasView& canvas, FontLoader& loader, QWidget* popupParent)
    : m_state(state), m_tool(tool), m_canvas(canvas), m_loader(loader), m_editor(new TextEditorOverlay(state, tool, canvas)),
      m_sheet(new TextStylesSheet(state, tool, popupParent)), m_warpLive(new QTimer(this))
{
    setObjectName("opt-text");
    build();
    m_warpLive->setSingleShot(true);
    // Slider movements are coalesced to one render per event-loop turn.
    connect(m_warpLive, &QTimer::timeout, this, [this] { _applyWarpLive(m_state, m_tool, RecordWarp::No); });
    m_editor->keepsOpen = [this](QWidget* w) {
        // No focus widget means focus left the application, which does not keep the field open.
        if (!w)
            return false;
        // Text option controls, the effects panel, colour choosers and other dialogs.
        return isAncestorOf(w) || m_sheet->isAncestorOf(w) || (ownsWidget && ownsWidget(w)) ||
               (m_picker->popup() && m_picker->popup()->isAncestorOf(w)) || w->window() != window();
    };
    // The tool may outlive this bar (the window's children go last).
    m_tool.onSessionChanged = [self = QPointer<TextOptions>(this)] {
        if (!self)
            return;
        self->m_editor->sync();
        self->refresh();
    };
    // Installed once on the children existing after build(); the filter reports their mouse
    // presses to the overlay.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // Fills the controls from the tool's current options.
    refresh();
}

TextOptions::~TextOptions() = default;

template <class F>
void TextOptions::change(F&& edit)
{
    // Edits made while refresh() is filling the controls are ignored, so loading values does not
    // write them back to the tool.
    if (m_updating)
        return;
    TextToolOptions o = m_tool.options();
    edit(o);
    m_tool.setOptions(m_state, o);
    // Resyncing after each edit restyles and repositions the overlay to match the new options.
    m_editor->sync();
}

void TextOptions::build()
{
    // Every field goes into one wrapping row of 32 px lines.
    auto* row = new WrapLayout(this, kRowHeight);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(10);

    m_picker = new FontPicker;
    connect(m_picker, &FontPicker::chosen, this, &TextOptions::chooseFamily);
    field(row)->addWidget(m_picker);

    m_size = numberBox("opt-text-size", 6, 800);
    field(row, "Size")->addWidget(m_size);
    connect(m_size, &QSpinBox::valueChanged, this, [this](int v) { change([v](TextToolOptions& o) { o.size = v; }); });

    auto* styles = field(row);
    m_bold = checkBox("opt-text-bold", "Bold");
    m_italic = checkBox("opt-text-italic", "Italic");
    m_underline = checkBox("opt-text-underline", "Underline");
    m_strike = checkBox("opt-text-strike", "Strikethrough");
    for (QCheckBox* c : {m_bold, m_italic, m_underline, m_strike})
        styles->addWidget(c);
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) { change([on](TextToolOptions& o) { o.bold = on; }); });
    connect(m_italic, &QCheckBox::toggled, this, [this](bool on) { change([on](TextToolOptions& o) { o.italic = on; }); });
    connect(m_underline, &QCheckBox::toggled, this, [this](bool on) { change([on](TextToolOptions& o) { o.underline = on; }); });
    connect(m_strike, &QCheckBox::toggled, this, [this](bool on) { change([on](TextToolOptions& o) { o.strikethrough = on; }); });

    m_color = new ColorWell("Text Color", [this] {
        const QString hex = m_color->hex();
        // A chosen text colour is flagged as the user's pick and also becomes the foreground
        // colour.
        m_state._userPickedTextColor = true;
        change([hex](TextToolOptions& o) { o.color = hex; });
        setFgColor(m_state, hex);
    });
    m_color->setObjectName("opt-text-color");
    field(row, "Color")->addWidget(m_color);

    m_align = new QComboBox;
    m_align->setObjectName("opt-text-align");
    m_align->addItems({"Left", "Center", "Right"});
    field(row, "Align")->addWidget(m_align);
    connect(m_align, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](TextToolOptions& o) { o.align = kTextAlignments[size_t(std::clamp(i, 0, 2))].value; }); });

    m_lineHeight = numberBox("opt-text-lineheight", 80, 300);
    field(row, "Line Ht")->addWidget(m_lineHeight);
    connect(m_lineHeight, &QSpinBox::valueChanged, this, [this](int v) { change([v](TextToolOptions& o) { o.lineHeight = v; }); });
    m_spacing = numberBox("opt-text-spacing", -20, 50);
    field(row, "Spacing")->addWidget(m_spacing);
    connect(m_spacing, &QSpinBox::valueChanged, this, [this](int v) { change([v](TextToolOptions& o) { o.spacing = v; }); });

    auto* stroke = field(row, "Stroke");
    m_stroke = numberBox("opt-text-stroke", 0, 20);
    m_strokeColor = new ColorWell("Stroke Color", [this] {
        const QString hex = m_strokeColor->hex();
        change([hex](TextToolOptions& o) { o.strokeColor = hex; });
    });
    m_strokeColor->setObjectName("opt-text-stroke-color");
    stroke->addWidget(m_stroke);
    stroke->addWidget(m_strokeColor);
    connect(m_stroke, &QSpinBox::valueChanged, this, [this](int v) { change([v](TextToolOptions& o) { o.stroke = v; }); });

    auto* shadow = field(row, "Shadow");
    m_shadow = numberBox("opt-text-shadow", 0, 50);
    m_shadowColor = new ColorWell("Shadow Color", [this] {
        const QString hex = m_shadowColor->hex();
        change([hex](TextToolOptions& o) { o.shadowColor = hex; });
    });
    m_shadowColor->setObjectName("opt-text-shadow-color");
    shadow->addWidget(m_shadow);
    shadow->addWidget(m_shadowColor);
    connect(m_shadow, &QSpinBox::valueChanged, this, [this](int v) { change([v](TextToolOptions& o) { o.shadow = v; }); });

    auto* warp = field(row, "Warp");
    m_warp = new QComboBox;
    m_warp->setObjectName("opt-text-warp");
    for (const char* label : kWarpLabels)
        m_warp->addItem(label);
    m_warpAmount = new QSlider(Qt::Horizontal);
    m_warpAmount->setObjectName("opt-text-warp-amount");
    m_warpAmount->setRange(-100, 100);
    m_warpAmount->setFixedWidth(90);
    auto* apply = button("opt-text-warp-apply", "Apply");
    warp->addWidget(m_warp);
    warp->addWidget(m_warpAmount);
    warp->addWidget(apply);
    // Choosing a warp stores it and renders it at once as a recorded step; index -1 (cleared
    // combo) is ignored.
    connect(m_warp, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_updating || i < 0)
            return;
        change([i](TextToolOptions& o) { o.warp = kTextWarps[size_t(i)].value; });
        _applyWarpLive(m_state, m_tool, RecordWarp::Yes);
    });
    connect(m_warpAmount, &QSlider::valueChanged, this, [this](int v) {
        if (m_updating)
            return;
        change([v](TextToolOptions& o) { o.warpAmount = v; });
        warpMoved();
    });
    // Releasing the slider drops any pending live render and renders once more, recorded.
    connect(m_warpAmount, &QSlider::sliderReleased, this, [this] {
        m_warpLive->stop();
        _applyWarpLive(m_state, m_tool, RecordWarp::Yes);
    });
    connect(apply, &QPushButton::clicked, this, [this] { _applyWarpLive(m_state, m_tool, RecordWarp::Yes); });

    m_vertical = checkBox("opt-text-vertical", "Vert");
    field(row)->addWidget(m_vertical);
    connect(m_vertical, &QCheckBox::toggled, this, [this](bool on) { change([on](TextToolOptions& o) { o.vertical = on; }); });

    auto* extras = field(row);
    auto* effects = button("opt-text-effects", QString::fromUtf8("\u2726 Effects"));
    connect(effects, &QPushButton::clicked, this, [this] {
        if (showEffects)
            showEffects();
    });
    auto* presets = button("opt-text-styles", "Text Styles");
    connect(presets, &QPushButton::clicked, this, [this, presets] { m_sheet->toggle(presets); });
    m_bg = checkBox("opt-text-bg", "Background");
    m_bgColor = new ColorWell("Background Fill", [this] {
        // Choosing a colour while the fill is off turns it on with that colour.
        setTextBackground(m_state, m_tool, newBackgroundFill(m_bgColor->hex()));
        refresh();
    });
    m_bgColor->setObjectName("opt-text-bg-color");
    // The well starts at the default fill colour, used when the box is checked before any colour
    // is picked.
    m_bgColor->setHex(kDefaultBgFillColor);
    connect(m_bg, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        // Checking builds a fill from the well's colour; unchecking removes the fill.
        setTextBackground(m_state, m_tool, on ? std::optional(newBackgroundFill(m_bgColor->hex())) : std::nullopt);
    });
    auto* reset = button("opt-text-reset-fx", "Reset Effects");
    reset->setToolTip("Clear outline, shadow, glow, spacing and background of the text");
    connect(reset, &QPushButton::clicked, this, [this] { _clearTextEffects(m_state, m_tool); });
    for (QWidget* w : std::initializer_list<QWidget*>{effects, presets, m_bg, m_bgColor, reset})
        extras->addWidget(w);
}

void TextOptions::warpMoved()
{
    // During a drag, several value changes in one event-loop turn share one zero-delay render,
    // none of them recorded.
    if (m_warpAmount->isSliderDown()) {
        // The drag records one entry when it ends.
        if (!m_warpLive->isActive())
            m_warpLive->start(0);
        return;
    }
    // A change without a drag (keyboard or a click on the track) is rendered and recorded at once.
    _applyWarpLive(m_state, m_tool, RecordWarp::Yes);
}

void TextOptions::refresh()
{
    const TextToolOptions& o = m_tool.options();
    m_updating = true;
    // The family is reset and requested only when it differs, so each refresh does not reload the
    // picker or ask the loader again.
    if (m_picker->family() != o.font) {
        m_picker->setFamily(o.font);
        requestFamily(o.font);
    }
    m_size->setValue(int(std::lround(o.size)));
    m_bold->setChecked(o.bold);
    m_italic->setChecked(o.italic);
    m_underline->setChecked(o.underline);
    m_strike->setChecked(o.strikethrough);
    m_color->setHex(o.color);
    // The alignment enum's value is used directly as the combo index, so the enum order has to
    // match Left, Center, Right.
    m_align->setCurrentIndex(int(o.align));
    m_lineHeight->setValue(int(std::lround(o.lineHeight)));
    m_spacing->setValue(int(std::lround(o.spacing)));
    m_stroke->setValue(int(std::lround(o.stroke)));
    m_strokeColor->setHex(o.strokeColor);
    m_shadow->setValue(int(std::lround(o.shadow)));
    m_shadowColor->setHex(o.shadowColor);
    m_warp->setCurrentIndex(int(o.warp));
    // The slider is not moved under a dragging pointer.
    if (!m_warpAmount->isSliderDown())
        m_warpAmount->setValue(int(std::lround(o.warpAmount)));
    m_vertical->setChecked(o.vertical);
    const auto& bg = m_tool.bgFill();
    m_bg->setChecked(bg && bg->enabled);
    // With the fill off, the well keeps the last chosen colour for the next time the box is
    // checked.
    if (bg && bg->enabled)
        m_bgColor->setHex(bg->color);
    m_updating = false;
}

void TextOptions::chooseFamily(const QString& family)
{
    change([&family](TextToolOptions& o) { o.font = family; });
    requestFamily(family);
}

void TextOptions::requestFamily(const QString& family)
{
    // The loader leaves provided and installed families alone and asks for a family once.
    if (m_loader.isLoaded(family))
        return;
    // When the family arrives usable, the overlay is resynced and the document recomposited so
    // text already drawn picks up the face; an unusable result changes nothing.
    m_loader.request(family, kPickerFontAxes, this, [this](bool usable) {
        if (!usable)
            return;
        m_editor->sync();
        composite(m_state);
    });
}

void TextOptions::onChange(const DocumentChange& change)
{
    using K = DocumentChange::Kind;
    switch (change.kind) {
    case K::View:
    case K::CanvasSize:
        // sync() places the field too, so the field is positioned again for the new view or canvas
        // size.
        m_editor->place();
        m_editor->sync();
        break;
    case K::Colors:
        m_tool.foregroundChanged(m_state);
        break;
    case K::ToolOptions:
        refresh();
        m_editor->sync();
        break;
    case K::HistoryPanel: {
        // A restored state may name web families this run has not fetched yet.
        QStringList families;
        // Each family is collected once, and only if it has never been requested and is not
        // already loaded, so the loader gets one batch.
        for (const Layer& l : m_state.layers)
            if (l.textData && !families.contains(l.textData->font) &&
                m_loader.state(l.textData->font) == FontLoader::State::Unrequested && !m_loader.isLoaded(l.textData->font))
                families << l.textData->font;
        if (!families.isEmpty())
            m_loader.requestFamilies(families, this, [this] { composite(m_state); });
        break;
    }
    default:
        break;
    }
}

bool TextOptions::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse press on a watched control during a session starts the overlay's hold timer, which
    // blocks its blur commit; the event itself passes on unchanged.
    if (event->type() == QEvent::MouseButtonPress && m_tool.session())
        m_editor->controlPressed();
    return QWidget::eventFilter(watched, event);
}

} // namespace tc
