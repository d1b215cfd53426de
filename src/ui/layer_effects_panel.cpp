/*
 * The Layer Effects panel: one labelled slider per kFxSliders entry, grouped into titled sections,
 * plus shadow and outline colour wells, all mirroring the active layer. renderFxPanel loads the
 * layer's values with signals blocked and m_loading set. User changes go through sliderMoved,
 * sliderReleased and colourPicked to _applyFxSlider or _applyFxColor, and into history entries. A
 * drag applies every step but adds one history entry on release, and only if the value differs
 * from where the press started.
 */
#include "ui/layer_effects_panel.h"

#include "core/editor_state.h"
#include "core/history.h"
#include "styles/style_commands.h"
#include "ui/color_well.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tc {
namespace {

QString text(std::string_view s)
{
    // The explicit length is needed because a string_view need not end in a null character.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A linear search of kFxSliders; an unknown key gives nullptr.
const FxSlider* sliderOf(const std::string& key)
{
    for (const FxSlider& s : kFxSliders)
        if (s.key == key)
            return &s;
    return nullptr;
}

} // namespace

LayerEffectsPanel::LayerEffectsPanel(EditorState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName("fx-panel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_body = new QWidget;
    // The effects scroll within the panel: the side column never needs to scroll for them.
    auto* scroll = new QScrollArea;
    scroll->setObjectName("fx-scroll");
    scroll->setWidget(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll, 1);

    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(4, 0, 4, 4);
    // startSection reassigns form and section through the by-reference capture, so later rows go
    // into the newest section.
    QFormLayout* form = nullptr;
    std::string_view section;
    auto startSection = [&](std::string_view name) {
        auto* title = new QLabel(text(name));
        title->setObjectName("fx-section");
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        body->addWidget(title);
        form = new QFormLayout;
        form->setContentsMargins(0, 0, 0, 0);
        body->addLayout(form);
        section = name;
    };
    auto addWell = [&](bool shadow) {
        auto* well = new ColorWell("Color", [this, shadow] { colourPicked(shadow); });
        well->setObjectName(shadow ? "fx-shadowColor" : "fx-outlineColor");
        form->addRow("Color", well);
        (shadow ? m_shadowColor : m_outlineColor) = well;
    };
    for (const FxSlider& s : kFxSliders) {
        // A new section starts whenever the section name changes, so each section's entries must
        // be contiguous in kFxSliders. When leaving "Drop Shadow", its colour well is added first
        // so that it ends that section.
        if (s.section != section) {
            if (section == "Drop Shadow")
                addWell(true);
            startSection(s.section);
        }
        const std::string key(s.key);
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName("fx-" + text(s.key));
        // The range is truncated to int, so the slider moves in whole units.
        slider->setRange(int(s.min), int(s.max));
        slider->setSingleStep(1);
        auto* value = new QLabel;
        value->setObjectName("fx-" + text(s.key) + "-val");
        value->setMinimumWidth(40);
        h->addWidget(slider, 1);
        h->addWidget(value);
        form->addRow(text(s.label), row);
        m_sliders[key] = slider;
        m_values[key] = value;
        connect(slider, &QSlider::valueChanged, this, [this, key, slider](int v) { sliderMoved(key, slider, v); });
        // The value at the start of a drag is kept, for sliderReleased to compare against.
        connect(slider, &QSlider::sliderPressed, this, [this, slider] { m_pressedAt = slider->value(); });
        connect(slider, &QSlider::sliderReleased, this, [this, slider] { sliderReleased(slider); });
    }
    // The outline well goes into whichever section comes last.
    addWell(false);

    m_toolsArea = new QVBoxLayout;
    m_toolsArea->setContentsMargins(0, 4, 0, 4);
    body->addLayout(m_toolsArea);
    auto* reset = new QPushButton("Reset All Effects");
    reset->setObjectName("fx-reset");
    connect(reset, &QPushButton::clicked, this, [this] {
        resetFx(m_state);
        renderFxPanel();
    });
    body->addWidget(reset);
    renderFxPanel();
}

void LayerEffectsPanel::renderFxPanel()
{
    const Layer* layer = getActiveLayer(m_state);
    // With no active layer, every control is disabled and shows zeros and the default colours.
    m_body->setEnabled(layer != nullptr);
    const LayerFx fx = layer ? layer->fx : LayerFx{};
    // QSignalBlocker silences valueChanged during loading. m_loading also makes sliderMoved return
    // if it is reached anyway.
    m_loading = true;
    for (const FxSlider& s : kFxSliders) {
        const std::string key(s.key);
        const double v = layer ? fx.*s.field : 0;
        QSignalBlocker block(m_sliders[key]);
        m_sliders[key]->setValue(int(std::lround(v)));
        // The text is rounded to two decimals before the unit: a value of 3.456 shows as 3.46.
        m_values[key]->setText(QString::number(std::round(v * 100) / 100) + text(s.unit));
    }
    // An empty colour falls back to black for the shadow and white for the outline.
    m_shadowColor->setHex(layer && !fx.shadowColor.isEmpty() ? fx.shadowColor : QString("#000000"));
    m_outlineColor->setHex(layer && !fx.outlineColor.isEmpty() ? fx.outlineColor : QString("#ffffff"));
    m_loading = false;
}

void LayerEffectsPanel::sliderMoved(const std::string& key, QSlider* slider, int value)
{
    if (m_loading || !getActiveLayer(m_state))
        return;
    const FxSlider* s = sliderOf(key);
    m_values[key]->setText(QString::number(value) + text(s->unit));
    _applyFxSlider(m_state, key, value);
    // A step from the keyboard, the wheel or a click beside the handle is a whole change.
    if (!slider->isSliderDown())
        pushHistory(m_state, "Layer Effect");
}

void LayerEffectsPanel::sliderReleased(QSlider* slider)
{
    // A drag that ends where it began adds nothing: pressed at 10, moved away and released at 10
    // leaves no entry.
    if (getActiveLayer(m_state) && slider->value() != m_pressedAt)
        pushHistory(m_state, "Layer Effect");
}

void LayerEffectsPanel::colourPicked(bool shadow)
{
    if (!getActiveLayer(m_state))
        return;
    // The well's current hex is applied, and every pick adds one history entry.
    _applyFxColor(m_state, shadow, (shadow ? m_shadowColor : m_outlineColor)->hex());
    pushHistory(m_state, shadow ? "Shadow Color" : "Outline Color");
}

} // namespace tc
