/*
 * Builds a form of parameter controls from a table of ParamInfo and keeps the current values in
 * m_values, seeded from `initial` or each parameter's default. addRow creates the widgets for each
 * parameter kind and wires their signals to store(). store() drops values acceptsValue refuses and
 * emits changed only on a real change. addRow also registers a setter per key, so setValue moves
 * the widget itself and the change flows through the same path. The lambdas keep pointers into the
 * caller's specs, so that table must outlive the form. Two helpers convert between "#rrggbb" text
 * and packed 0xRRGGBB.
 */
#include "ui/param_form.h"

#include "core/color.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace tc {

std::optional<unsigned> parseHexColour(const QString& text)
{
    const auto rgb = hexToRgb(text.trimmed().toStdString());
    if (!rgb)
        return std::nullopt;
    // Packs the channels: "#1a2b3c" gives 0x1a2b3c.
    return unsigned(rgb->r) << 16 | unsigned(rgb->g) << 8 | unsigned(rgb->b);
}

QString hexColourText(unsigned rgb)
{
    // The inverse of parseHexColour; any bits above the low 24 are ignored.
    return rgbToHex((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

namespace {

QString text(std::string_view s)
{
    // A string_view need not end in a null, so the explicit size is passed.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

ParamForm::ParamForm(std::span<const ParamInfo> specs, const Params& initial, QWidget* parent) : QWidget(parent)
{
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(0, 0, 0, 0);
    for (const ParamInfo& info : specs) {
        // Seeded before addRow, which reads the initial value from m_values.
        m_values[std::string(info.key)] = param(initial, info.key, info.def);
        addRow(info);
    }
}

void ParamForm::store(const ParamInfo& info, double value)
{
    if (!acceptsValue(info, value))
        return;
    double& slot = m_values[std::string(info.key)];
    // Equal values emit nothing, so widget echoes and repeated sets of one value stay quiet.
    if (slot == value)
        return;
    slot = value;
    emit changed();
}

void ParamForm::setValue(std::string_view key, double value)
{
    // Unknown keys are ignored.
    if (const auto it = m_setters.find(key); it != m_setters.end())
        it->second(value);
}

void ParamForm::addRow(const ParamInfo& info)
{
    if (info.dividerBefore) {
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        m_form->addRow(rule);
    }
    const QString name = "param-" + text(info.key);
    const double initial = m_values[std::string(info.key)];
    const std::string key(info.key);
    switch (info.kind) {
    case ParamKind::Slider: {
        // The slider counts steps from the minimum; the field shows and takes the value itself.
        const int steps = int(std::lround((info.max - info.min) / info.step));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(name);
        slider->setRange(0, steps);
        slider->setValue(int(std::lround((initial - info.min) / info.step)));
        auto* field = new QDoubleSpinBox;
        field->setObjectName(name + "-value");
        field->setRange(info.min, info.max);
        field->setDecimals(info.decimals);
        field->setSingleStep(info.step);
        field->setSuffix(text(info.suffix));
        field->setValue(initial);
        // The field reports only when typing is committed, not on each keystroke.
        field->setKeyboardTracking(false);
        field->setMinimumWidth(72);
        auto* row = new QHBoxLayout;
        row->addWidget(slider, 1);
        row->addWidget(field);
        m_form->addRow(text(info.label), row);
        const ParamInfo* s = &info;
        connect(slider, &QSlider::valueChanged, this, [this, s, field](int i) {
            const double v = s->min + i * s->step;
            // The blocker keeps the field from re-entering its own handler. field->value() is the
            // value after the spin box has clamped and rounded it to its decimals.
            const QSignalBlocker quiet(field);
            field->setValue(v);
            store(*s, field->value());
        });
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, s, slider](double v) {
            // A typed value lands on the nearest step, as the slider can show it.
            const int i = int(std::lround((v - s->min) / s->step));
            const QSignalBlocker quiet(slider);
            slider->setValue(i);
            store(*s, s->min + i * s->step);
        });
        // The slider's own handler updates the field and stores the value; a value on the current
        // step changes nothing and stays silent.
        m_setters[key] = [s, slider](double v) { slider->setValue(int(std::lround((v - s->min) / s->step))); };
        break;
    }
    case ParamKind::Check: {
        auto* box = new QCheckBox(text(info.label));
        box->setObjectName(name);
        box->setChecked(initial != 0);
        m_form->addRow(box);
        const ParamInfo* s = &info;
        connect(box, &QCheckBox::toggled, this, [this, s](bool on) { store(*s, on ? 1 : 0); });
        m_setters[key] = [box](double v) { box->setChecked(v != 0); };
        break;
    }
    case ParamKind::Choice: {
        auto* list = new QComboBox;
        list->setObjectName(name);
        for (const ChoiceOption& c : info.choices)
            list->addItem(text(c.label), text(c.value));
        list->setCurrentIndex(int(initial));
        m_form->addRow(text(info.label), list);
        const ParamInfo* s = &info;
        connect(list, &QComboBox::currentIndexChanged, this, [this, s](int i) { store(*s, i); });
        m_setters[key] = [list](double v) { list->setCurrentIndex(int(v)); };
        break;
    }
    case ParamKind::Colour: {
        auto* field = new QLineEdit(hexColourText(unsigned(initial)).toUpper());
        field->setObjectName(name);
        // Partial input is allowed while typing: up to six hex digits with an optional "#".
        field->setValidator(new QRegularExpressionValidator(QRegularExpression("#?[0-9A-Fa-f]{0,6}"), field));
        field->setMaximumWidth(90);
        auto* swatch = new QToolButton;
        swatch->setObjectName(name + "-swatch");
        swatch->setFixedSize(28, 22);
        auto paint = [swatch](unsigned rgb) { swatch->setStyleSheet("background:" + hexColourText(rgb) + ";border:1px solid #888;"); };
        paint(unsigned(initial));
        auto* row = new QHBoxLayout;
        row->addWidget(swatch);
        row->addWidget(field);
        row->addStretch(1);
        m_form->addRow(text(info.label), row);
        const ParamInfo* s = &info;
        // The field is rewritten only when its text does not already parse to this colour, so a
        // typed "#ab12cd" keeps its lower case.
        auto set = [this, s, field, paint](unsigned rgb) {
            paint(rgb);
            const QSignalBlocker quiet(field);
            if (parseHexColour(field->text()) != rgb)
                field->setText(hexColourText(rgb).toUpper());
            store(*s, rgb);
        };
        connect(field, &QLineEdit::textEdited, this, [field, set](const QString& t) {
            // Only a full six-digit entry applies; "#ab1" still being typed changes nothing.
            if (const auto rgb = parseHexColour(t); rgb && t.trimmed().remove('#').size() == 6)
                set(*rgb);
        });
        connect(swatch, &QToolButton::clicked, this, [this, s, set] {
            // The dialog opens on the stored colour. Cancelling gives an invalid colour, which is
            // ignored.
            const QColor chosen = QColorDialog::getColor(QColor(hexColourText(unsigned(m_values[std::string(s->key)]))), this,
                                                         text(s->label));
            if (chosen.isValid())
                set(unsigned(chosen.rgb() & 0xffffff));
        });
        // The double is truncated to unsigned before packing.
        m_setters[key] = [set](double v) { set(unsigned(v)); };
        break;
    }
    }
}

} // namespace tc
