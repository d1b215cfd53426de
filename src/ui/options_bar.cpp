#include "ui/options_bar.h"

#include "core/editor_state.h"
#include "tools/tool.h"
#include "tools/tool_options.h"
#include "ui/command_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace tc {
namespace {

QString qs(std::string_view v)
{
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

} // namespace

OptionsBar::OptionsBar(EditorState& state, const CommandRegistry& commands, QWidget* parent)
    : QStackedWidget(parent), m_state(state), m_commands(commands)
{
    setObjectName("options-bar");
    setFixedHeight(36);
    addWidget(new QWidget); // page 0: tools without options
    for (const OptionGroupSpec& group : optionGroups()) {
        auto* page = new QWidget;
        page->setObjectName(qs(group.id));
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(8, 2, 8, 2);
        for (const OptionSpec& control : group.controls) {
            const std::string id(control.id);
            const QString name = qs(control.id);
            if (control.kind == OptionKind::Button) {
                if (!m_commands.has(qs(control.command)))
                    continue; // a button appears once its command exists
                auto* b = new QPushButton(qs(control.label));
                b->setObjectName(name);
                b->setFocusPolicy(Qt::NoFocus);
                bindButton(b, m_commands, qs(control.command), qs(control.tooltip));
                row->addWidget(b);
                continue;
            }
            if (control.kind == OptionKind::Hint) {
                auto* l = new QLabel(qs(control.label));
                l->setObjectName(name);
                row->addWidget(l);
                continue;
            }
            auto* label = new QLabel(qs(control.label));
            label->setObjectName(name + "-label");
            row->addWidget(label);
            switch (control.kind) {
            case OptionKind::SliderBox:
            case OptionKind::Slider: {
                auto* slider = new QSlider(Qt::Horizontal);
                slider->setObjectName(name);
                slider->setRange(int(control.min), int(control.max));
                slider->setFixedWidth(110);
                slider->setToolTip(qs(control.tooltip));
                row->addWidget(slider);
                QSpinBox* box = nullptr;
                if (control.kind == OptionKind::SliderBox) {
                    box = new QSpinBox;
                    box->setObjectName(name + "-num");
                    box->setRange(int(control.min), int(control.boxMax));
                    row->addWidget(box);
                    connect(box, &QSpinBox::valueChanged, this, [this, id](int v) {
                        if (!m_updating)
                            setOptionBox(m_state, id, v);
                    });
                }
                connect(slider, &QSlider::valueChanged, this, [this, id](int v) {
                    if (!m_updating)
                        setOptionValue(m_state, id, v);
                });
                m_refreshers.push_back([this, id, slider, box] {
                    slider->setValue(int(optionValue(m_state, id)));
                    if (box)
                        box->setValue(int(optionBoxValue(m_state, id)));
                });
                break;
            }
            case OptionKind::Box: {
                auto* box = new QSpinBox;
                box->setObjectName(name);
                box->setRange(int(control.min), int(control.max));
                row->addWidget(box);
                connect(box, &QSpinBox::valueChanged, this, [this, id](int v) {
                    if (!m_updating)
                        setOptionValue(m_state, id, v);
                });
                m_refreshers.push_back([this, id, box] { box->setValue(int(optionValue(m_state, id))); });
                break;
            }
            case OptionKind::Choice: {
                auto* combo = new QComboBox;
                combo->setObjectName(name);
                for (std::string_view c : control.choices)
                    combo->addItem(qs(c));
                row->addWidget(combo);
                connect(combo, &QComboBox::currentIndexChanged, this, [this, id](int i) {
                    if (!m_updating)
                        setOptionValue(m_state, id, i);
                });
                m_refreshers.push_back([this, id, combo] { combo->setCurrentIndex(int(optionValue(m_state, id))); });
                break;
            }
            case OptionKind::Check: {
                auto* check = new QCheckBox;
                check->setObjectName(name);
                row->addWidget(check);
                connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
                    if (!m_updating)
                        setOptionValue(m_state, id, on ? 1 : 0);
                });
                m_refreshers.push_back([this, id, check] { check->setChecked(optionValue(m_state, id) != 0); });
                break;
            }
            default:
                break;
            }
        }
        row->addStretch(1);
        m_pageOf[std::string(group.id)] = addWidget(page);
    }
    refreshValues();
    showGroupForTool();
}

void OptionsBar::showGroupForTool()
{
    const ToolInfo* info = findTool(m_state.tool);
    const auto it = info ? m_pageOf.find(std::string(info->optionsGroup)) : m_pageOf.end();
    setCurrentIndex(it == m_pageOf.end() ? 0 : it->second);
    // Some controls of a shared group belong to one tool (the wand's tolerance, the pencil's
    // switches).
    for (const OptionGroupSpec& group : optionGroups())
        for (const OptionSpec& control : group.controls) {
            if (control.onlyForTool.empty())
                continue;
            const bool shown = control.onlyForTool == m_state.tool;
            const QString name = qs(control.id);
            for (const QString& n : {name, name + "-num", name + "-label"})
                if (QWidget* w = findChild<QWidget*>(n))
                    w->setVisible(shown);
        }
}

void OptionsBar::refreshValues()
{
    m_updating = true;
    for (auto& f : m_refreshers)
        f();
    m_updating = false;
}

} // namespace tc
