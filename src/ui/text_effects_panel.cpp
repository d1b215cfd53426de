/*
 * Builds the Text Effects panel's controls from a draft of the text layer's effects and writes
 * every edit straight into that draft. showTextFxPanel() loads the draft from the active or
 * topmost text layer, rebuild() recreates the whole scrollable body from the draft, and the
 * section builders add one group of controls each. The small helper factories bind each control to
 * a draft field by reference, so the draft always reflects the controls; the layer changes only
 * when "Apply to Text" hands the draft to _tfxApply. Adding, removing, resetting or switching the
 * fill type rebuilds the body, because the set of rows depends on the draft.
 */
#include "ui/text_effects_panel.h"

#include "tools/text_effects.h"

#include "core/editor_state.h"
#include "tools/text_tool.h"
#include "ui/color_well.h"
#include "ui/number_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <memory>

namespace tc {
namespace {

// Section headings are bold rich-text labels sharing one object name for styling.
QLabel* sectionTitle(const QString& text)
{
    auto* l = new QLabel("<b>" + text + "</b>");
    l->setObjectName("text-effects-section");
    return l;
}

// A slider with its value label ("px", "°" or the plain number) that writes `target`.
QWidget* slider(const QString& name, int min, int max, double& target, const QString& unit)
{
    // The slider and its value label share a margin-free row so they line up with other form
    // fields.
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(name);
    s->setRange(min, max);
    // The target is rounded to a whole number for the slider, and every move writes an integer
    // value back into it.
    s->setValue(int(std::lround(target)));
    auto* value = new QLabel;
    value->setMinimumWidth(40);
    // The label shows the number followed by the unit, e.g. 45 with "°" reads "45°"; an empty unit
    // shows the bare number.
    const auto show = [value, unit](int v) { value->setText(QString::number(v) + unit); };
    show(s->value());
    // The connection lives as long as the row widget; the target reference must stay valid while
    // the row exists, which rebuild() ensures by recreating rows when the draft's lists change.
    QObject::connect(s, &QSlider::valueChanged, w, [&target, show](int v) {
        target = v;
        show(v);
    });
    row->addWidget(s, 1);
    row->addWidget(value);
    return w;
}

QSpinBox* number(const QString& name, int min, int max, double& target)
{
    // Spin box range is integers; a fractional stored value shows rounded and is replaced by the
    // integer on the first change.
    auto* b = new NumberBox;
    b->setObjectName(name);
    b->setRange(min, max);
    b->setValue(int(std::lround(target)));
    QObject::connect(b, &QSpinBox::valueChanged, b, [&target](int v) { target = v; });
    return b;
}

ColorWell* well(const QString& name, const QString& title, QString& target)
{
    // The callback needs the well's own hex, but the well does not exist yet when the callback is
    // built; the shared slot is filled in right after construction.
    auto self = std::make_shared<ColorWell*>(nullptr);
    auto* w = new ColorWell(title, [self, &target] { target = (*self)->hex(); });
    *self = w;
    w->setObjectName(name);
    // The initial colour is set after the callback is wired; whether setHex itself calls back is
    // up to ColorWell.
    w->setHex(target);
    return w;
}

QCheckBox* enable(const QString& name, bool& target)
{
    auto* c = new QCheckBox("Enable");
    c->setObjectName(name);
    c->setChecked(target);
    QObject::connect(c, &QCheckBox::toggled, c, [&target](bool on) { target = on; });
    return c;
}

template <class E, size_t N>
QComboBox* choice(const QString& name, const std::array<EnumName<E>, N>& table, const QStringList& labels, E& target)
{
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItems(labels);
    // The entry whose value matches the target becomes current; with no match the combo keeps its
    // first item while the target stays as it was.
    for (size_t i = 0; i < N; ++i)
        if (table[i].value == target)
            c->setCurrentIndex(int(i));
    // Connected after the initial selection so setting it does not write back; index -1 (an
    // emptied combo) leaves the target alone.
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [&table, &target](int i) {
        if (i >= 0)
            target = table[size_t(i)].value;
    });
    return c;
}

} // namespace

TextEffectsPanel::TextEffectsPanel(EditorState& state, TextTool& tool, QWidget* parent)
    : QWidget(parent), m_state(state), m_tool(tool), m_draft(std::make_unique<TextEffectsDraft>())
{
    setObjectName("text-effects-panel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Header: title and a close button, then the scrolling body, then Reset All and Apply to Text
    // below it.
    auto* head = new QHBoxLayout;
    auto* title = new QLabel("Text Effects");
    title->setObjectName("panel-title");
    head->addWidget(title, 1);
    auto* close = new QPushButton(QString::fromUtf8("\u2715"));
    close->setObjectName("text-effects-close");
    close->setFixedWidth(28);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    head->addWidget(close);
    column->addLayout(head);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("text-effects-scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(260);
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton("Reset All");
    reset->setObjectName("text-effects-reset");
    auto* apply = new QPushButton("Apply to Text");
    apply->setObjectName("text-effects-apply");
    buttons->addWidget(reset);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    connect(reset, &QPushButton::clicked, this, [this] {
        _tfxReset(*m_draft);
        rebuild();
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        // The panel closes only when applying succeeds; otherwise it stays open with the draft
        // intact.
        if (_tfxApply(m_state, m_tool, *m_draft))
            setOpen(false);
    });
    // A placeholder body until the first rebuild() replaces it.
    m_body = new QWidget;
    scroll->setWidget(m_body);
    hide();
}

TextEffectsPanel::~TextEffectsPanel() = default;

void TextEffectsPanel::showTextFxPanel()
{
    // An open text is committed first so the layer read below holds its latest state.
    m_tool.commit(m_state, CommitWait::No);
    const int i = activeOrTopTextLayer(m_state);
    *m_draft = draftFromRecord(i >= 0 ? m_state.layers[size_t(i)].textData.get() : nullptr, m_state.fgColor);
    rebuild();
    setOpen(true);
}

void TextEffectsPanel::setOpen(bool open)
{
    // Walks up to the nearest enclosing dock only; an undocked panel just changes its own
    // visibility.
    setVisible(open);
    // Docked, the dock opens and closes with it.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(p)) {
            dock->setVisible(open);
            break;
        }
}

void TextEffectsPanel::rebuild()
{
    // The scroll area is found by the object name set in the constructor.
    auto* scroll = findChild<QScrollArea*>("text-effects-scroll");
    // The new body is built complete before it replaces the old one, so the scroll area never
    // shows a half-built body.
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(4, 0, 4, 0);
    addFillSection(column);
    addOutlines(column);
    addShadows(column);
    addGlowAndDepth(column);
    column->addWidget(sectionTitle("Image Fill (Text Masking)"));
    auto* note = new QLabel("Fill text with a picture in the Text Styler.");
    note->setWordWrap(true);
    column->addWidget(note);
    auto* styler = new QPushButton(QString::fromUtf8("Open Text Styler \u2192"));
    styler->setObjectName("text-effects-styler");
    connect(styler, &QPushButton::clicked, this, [this] {
        // The panel closes first, then the styler opens if a handler is set; without one the
        // button only closes the panel.
        setOpen(false);
        if (openTextStyler)
            openTextStyler();
    });
    column->addWidget(styler);
    column->addStretch(1);
    // The old body may hold the button being clicked: it goes once the click is over.
    if (QWidget* old = scroll->takeWidget()) {
        old->hide();
        // Hidden and unparented so it vanishes at once; deleteLater frees it only after the
        // current event has finished.
        old->setParent(nullptr);
        old->deleteLater();
    }
    scroll->setWidget(m_body);
}

void TextEffectsPanel::addFillSection(QVBoxLayout* to)
{
    to->addWidget(sectionTitle("Fill"));
    auto* form = new QFormLayout;
    TextFill& fill = m_draft->fill;
    // The three labels follow kTextFillTypes' order.
    auto* type = choice("tfx-fill-type", kTextFillTypes, {"Solid", "Linear Gradient", "Radial Gradient"}, fill.type);
    // A different fill type needs different rows (one colour or two plus an angle); the rebuild is
    // queued because this combo belongs to the body being replaced and is still emitting its
    // signal.
    connect(type, &QComboBox::currentIndexChanged, this, [this] { QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection); });
    form->addRow("Type", type);
    // Rows are chosen from the draft's current type, so this branch reflects the type at the time
    // of the rebuild.
    if (fill.type == TextFillType::Solid) {
        form->addRow("Color", well("tfx-fill-color", "Fill Color", fill.color));
    } else {
        form->addRow("Color 1", well("tfx-fill-color1", "Color 1", fill.color1));
        form->addRow("Color 2", well("tfx-fill-color2", "Color 2", fill.color2));
        form->addRow("Angle", slider("tfx-fill-angle", 0, 360, fill.angle, QString::fromUtf8("\u00b0")));
    }
    to->addLayout(form);
}

void TextEffectsPanel::addOutlines(QVBoxLayout* to)
{
    auto* head = new QHBoxLayout;
    head->addWidget(sectionTitle("Outlines"), 1);
    auto* add = new QPushButton("+ Add");
    add->setObjectName("tfx-outline-add");
    connect(add, &QPushButton::clicked, this, [this] {
        // A new outline starts at size 3 in black; the rebuild here runs at once, and the old body
        // is only freed later by deleteLater.
        m_draft->outlines.push_back(TextOutline{3, "#000000"});
        rebuild();
    });
    head->addWidget(add);
    to->addLayout(head);
    if (m_draft->outlines.empty())
        to->addWidget(new QLabel("No outlines. Click + Add to create one."));
    // Object names carry the row's position, so after a removal the later rows get names one
    // lower.
    for (size_t i = 0; i < m_draft->outlines.size(); ++i) {
        TextOutline& o = m_draft->outlines[i];
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel("Size"));
        row->addWidget(number(QString("tfx-outline-size-%1").arg(i), 1, 50, o.size));
        row->addWidget(well(QString("tfx-outline-color-%1").arg(i), "Outline Color", o.color));
        auto* remove = new QPushButton(QString::fromUtf8("\u2715"));
        remove->setObjectName(QString("tfx-outline-remove-%1").arg(i));
        remove->setFixedWidth(28);
        // The row index is captured by value; the entry is erased at once and the controls, whose
        // references point into the list, are rebuilt on the next event-loop turn.
        connect(remove, &QPushButton::clicked, this, [this, i] {
            m_draft->outlines.erase(m_draft->outlines.begin() + qsizetype(i));
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        row->addWidget(remove);
        to->addLayout(row);
    }
}

void TextEffectsPanel::addShadows(QVBoxLayout* to)
{
    auto* head = new QHBoxLayout;
    head->addWidget(sectionTitle("Shadows"), 1);
    auto* add = new QPushButton("+ Add");
    add->setObjectName("tfx-shadow-add");
    connect(add, &QPushButton::clicked, this, [this] {
        // A new shadow takes the values 3, 3, 5, black and 80 in the struct's field order.
        m_draft->shadows.push_back(TextShadow{3, 3, 5, "#000000", 80});
        rebuild();
    });
    head->addWidget(add);
    to->addLayout(head);
    if (m_draft->shadows.empty())
        to->addWidget(new QLabel("No shadows. Click + Add to create one."));
    for (size_t i = 0; i < m_draft->shadows.size(); ++i) {
        TextShadow& s = m_draft->shadows[i];
        // The draft itself is changed, so the spin box shows 100 and applying stores 100.
        if (s.opacity == 0)
            s.opacity = 100; // a stored 0 draws at full strength
        // Each shadow is a two-row grid: X/Y offsets on top, blur and opacity below, colour and
        // remove in the fifth column.
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel("X"), 0, 0);
        grid->addWidget(number(QString("tfx-shadow-x-%1").arg(i), -50, 50, s.offsetX), 0, 1);
        grid->addWidget(new QLabel("Y"), 0, 2);
        grid->addWidget(number(QString("tfx-shadow-y-%1").arg(i), -50, 50, s.offsetY), 0, 3);
        grid->addWidget(new QLabel("Blur"), 1, 0);
        grid->addWidget(number(QString("tfx-shadow-blur-%1").arg(i), 0, 60, s.blur), 1, 1);
        grid->addWidget(new QLabel("Op%"), 1, 2);
        grid->addWidget(number(QString("tfx-shadow-opacity-%1").arg(i), 0, 100, s.opacity), 1, 3);
        grid->addWidget(well(QString("tfx-shadow-color-%1").arg(i), "Shadow Color", s.color), 0, 4);
        auto* remove = new QPushButton(QString::fromUtf8("\u2715"));
        remove->setObjectName(QString("tfx-shadow-remove-%1").arg(i));
        remove->setFixedWidth(28);
        connect(remove, &QPushButton::clicked, this, [this, i] {
            m_draft->shadows.erase(m_draft->shadows.begin() + qsizetype(i));
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        // Removal works like outline removal: erase now, rebuild on the next event-loop turn.
        grid->addWidget(remove, 1, 4);
        to->addLayout(grid);
    }
}

void TextEffectsPanel::addGlowAndDepth(QVBoxLayout* to)
{
    const QString px = " px";
    to->addWidget(sectionTitle("Outer Glow"));
    auto* glow = new QFormLayout;
    glow->addRow(enable("tfx-glow-enable", m_draft->glow.enabled));
    glow->addRow("Color", well("tfx-glow-color", "Glow Color", m_draft->glow.color));
    glow->addRow("Blur", slider("tfx-glow-blur", 1, 60, m_draft->glow.blur, px));
    // Spread has no unit suffix, so its label shows the bare number.
    glow->addRow("Spread", slider("tfx-glow-spread", 1, 20, m_draft->glow.spread, {}));
    to->addLayout(glow);

    to->addWidget(sectionTitle("3D Extrusion"));
    auto* ext = new QFormLayout;
    ext->addRow(enable("tfx-extrusion-enable", m_draft->extrusion.enabled));
    ext->addRow("Depth", slider("tfx-extrusion-depth", 1, 30, m_draft->extrusion.depth, px));
    ext->addRow("Color", well("tfx-extrusion-color", "Extrusion Color", m_draft->extrusion.color));
    // The six direction labels follow kExtrusionAngles' order.
    ext->addRow("Angle", choice("tfx-extrusion-angle", kExtrusionAngles,
                                {QString::fromUtf8("\u2198 Bottom-Right"), QString::fromUtf8("\u2199 Bottom-Left"),
                                 QString::fromUtf8("\u2197 Top-Right"), QString::fromUtf8("\u2196 Top-Left"),
                                 QString::fromUtf8("\u2193 Down"), QString::fromUtf8("\u2192 Right")},
                                m_draft->extrusion.angle));
    to->addLayout(ext);

    to->addWidget(sectionTitle("Bevel / Emboss"));
    auto* bevel = new QFormLayout;
    bevel->addRow(enable("tfx-bevel-enable", m_draft->bevel.enabled));
    // Style labels follow kBevelStyles' order.
    bevel->addRow("Style", choice("tfx-bevel-style", kBevelStyles, {"Raised", "Sunken", "Pillow"}, m_draft->bevel.style));
    bevel->addRow("Depth", slider("tfx-bevel-depth", 1, 10, m_draft->bevel.depth, px));
    bevel->addRow("Softness", slider("tfx-bevel-softness", 0, 10, m_draft->bevel.softness, px));
    to->addLayout(bevel);

    to->addWidget(sectionTitle("Inner Shadow"));
    auto* inner = new QFormLayout;
    inner->addRow(enable("tfx-inner-enable", m_draft->innerShadow.enabled));
    // Inner shadow offsets are whole numbers from -20 to 20.
    inner->addRow("X", number("tfx-inner-x", -20, 20, m_draft->innerShadow.x));
    inner->addRow("Y", number("tfx-inner-y", -20, 20, m_draft->innerShadow.y));
    inner->addRow("Blur", slider("tfx-inner-blur", 1, 20, m_draft->innerShadow.blur, px));
    inner->addRow("Color", well("tfx-inner-color", "Inner Shadow Color", m_draft->innerShadow.color));
    to->addLayout(inner);
}

} // namespace tc
