/*
 * Builds the compositing panel. Five effect sliders and two colour wells feed a live
 * CompositingPreview, which Apply and Reset act on, and a row of quick layer actions sits below.
 * Every slider move, and every colour change while a preview is open, passes the full current
 * values to the preview. When the preview ends, it calls back to zero the sliders without sending
 * another preview. Quick actions first apply any open preview and then run.
 */
#include "ui/compositing_section.h"

#include "core/editor_state.h"
#include "core/layer_commands.h"
#include "imaging/compositing_tools.h"
#include "ui/color_well.h"
#include "ui/wrap_layout.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace tc {
namespace {

struct SliderRow {
    const char* key;
    const char* label;
    int max;
};
// Each row gives the key used in m_sliders, m_values and the object name, then the row label and
// the slider maximum. Every slider here runs from 0.
constexpr SliderRow kRows[] = {
    {"edgeGlow", "Edge Glow", 20}, {"feather", "Feather", 15}, {"colorMatch", "Color Match", 30},
    {"colorTint", "Color Tint", 20}, {"defringe", "Defringe", 10},
};

QSlider* slider(const QString& id, int min, int max, int value)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(id);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

} // namespace

CompositingSection::CompositingSection(EditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_preview(state)
{
    setObjectName("comp-section");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QString::fromUtf8("\u25c6 Compositing Tools"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    v->addWidget(title);
    auto* note = new QLabel(QString::fromUtf8("Adjust sliders then click Apply \u00b7 Ctrl+Z to undo"));
    note->setWordWrap(true);
    v->addWidget(note);
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    v->addLayout(form);
    for (const SliderRow& r : kRows) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // Object names are "comp-" plus the key, for example comp-edgeGlow.
        auto* s = slider(QString("comp-") + r.key, 0, r.max, 0);
        auto* value = new QLabel("0");
        value->setMinimumWidth(28);
        h->addWidget(s, 1);
        h->addWidget(value);
        form->addRow(r.label, row);
        m_sliders[r.key] = s;
        m_values[r.key] = value;
        // Any slider move calls preview with all five values and both colours, not just the one
        // that changed.
        connect(s, &QSlider::valueChanged, this, [this, value](int n) {
            value->setText(QString::number(n));
            m_preview.preview(values());
        });
    }
    // A colour change reaches the preview only while it is open, unlike slider moves, which call
    // preview every time.
    m_glow = new ColorWell("Glow", [this] {
        if (m_preview.isOpen())
            m_preview.preview(values());
    });
    m_glow->setObjectName("comp-glow");
    m_glow->setHex("#ff8844");
    m_tint = new ColorWell("Tint", [this] {
        if (m_preview.isOpen())
            m_preview.preview(values());
    });
    m_tint->setObjectName("comp-tint");
    m_tint->setHex("#ff8844");
    form->addRow("Glow", m_glow);
    form->addRow("Tint", m_tint);
    auto* buttons = new QHBoxLayout;
    auto* apply = new QPushButton(QString::fromUtf8("\u2713 Apply"));
    apply->setObjectName("comp-apply");
    auto* reset = new QPushButton("Reset");
    reset->setObjectName("comp-reset");
    buttons->addWidget(apply);
    buttons->addWidget(reset);
    v->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, [this] { m_preview.apply(); });
    connect(reset, &QPushButton::clicked, this, [this] { m_preview.reset(); });
    // Once the preview ends, the sliders and their labels go back to 0.
    m_preview.ended = [this] { zeroSliders(); };

    auto* reflectRow = new QWidget;
    auto* rh = new QHBoxLayout(reflectRow);
    rh->setContentsMargins(0, 0, 0, 0);
    // The reflection amount runs 20..100 and starts at 60. It is read only when Add Reflection is
    // clicked and is never passed to the preview.
    m_reflect = slider("comp-reflect", 20, 100, 60);
    auto* reflectValue = new QLabel("60%");
    connect(m_reflect, &QSlider::valueChanged, reflectValue, [reflectValue](int n) { reflectValue->setText(QString::number(n) + "%"); });
    rh->addWidget(m_reflect, 1);
    rh->addWidget(reflectValue);
    auto* quick = new QFormLayout;
    quick->setContentsMargins(0, 0, 0, 0);
    quick->addRow("Reflect %", reflectRow);
    v->addLayout(quick);
    // The quick actions wrap rather than widening the panel column.
    auto* actionRow = new WrapRow(30);
    WrapLayout* actions = actionRow->rowLayout();
    // Each pair is a button label and its action. The names array gives the object names in the
    // same order, so the two arrays must stay aligned.
    const std::pair<const char*, std::function<void()>> kActions[] = {
        {"\u2195 Add Reflection", [this] { addReflectionWithAmount(m_state, m_reflect->value()); }},
        {"\u229e Center", [this] { centerLayerOnCanvas(m_state); }},
        {"\u229f Fit 80%", [this] { fitLayerToCanvas(m_state); }},
    };
    const char* names[] = {"comp-add-reflection", "comp-center", "comp-fit"};
    for (size_t i = 0; i < std::size(kActions); ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kActions[i].first));
        b->setObjectName(names[i]);
        actions->addWidget(b);
        // The action is captured by copy because kActions is a local array that is gone once the
        // constructor returns.
        connect(b, &QPushButton::clicked, this, [this, action = kActions[i].second] { quickAction(action); });
    }
    v->addWidget(actionRow);
}

CompositingValues CompositingSection::values() const
{
    CompositingValues v;
    // at() throws for a missing key, so these five keys must match those in kRows.
    v.edgeGlow = m_sliders.at("edgeGlow")->value();
    v.feather = m_sliders.at("feather")->value();
    v.colorMatch = m_sliders.at("colorMatch")->value();
    v.colorTint = m_sliders.at("colorTint")->value();
    v.defringe = m_sliders.at("defringe")->value();
    v.glow = m_glow->hex();
    v.tint = m_tint->hex();
    return v;
}

void CompositingSection::zeroSliders()
{
    for (auto& [key, s] : m_sliders) {
        // Blocking signals keeps setValue from running the valueChanged handler, which would call
        // preview again. The label is therefore set by hand.
        QSignalBlocker block(s);
        s->setValue(0);
        m_values[key]->setText("0");
    }
}

void CompositingSection::quickAction(const std::function<void()>& action)
{
    // An open preview is applied before the action runs, so the action edits the layer with the
    // slider effects already recorded.
    m_preview.apply();
    action();
}

} // namespace tc
