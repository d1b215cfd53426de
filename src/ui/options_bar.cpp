/*
 * Builds the tool options bar as a stack of pages, one per option group in the table, with page 0
 * left empty for tools that have none. Each control writes its changes to the editor state through
 * the option functions and adds a refresher that reads the state back; refreshValues runs these
 * with m_updating set, so updates made in code are not written back. showGroupForTool picks the
 * page for the current tool, hides controls that belong to other tools, and fitHeight then sizes
 * the bar to as many wrapped rows as that page needs.
 */
#include "ui/options_bar.h"

#include "core/editor_state.h"
#include "tools/tool.h"
#include "tools/tool_options.h"
#include "ui/command_registry.h"
#include "ui/number_box.h"
#include "ui/wrap_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace tc {
namespace {

QString qs(std::string_view v)
{
    // The explicit length means the view need not end in a terminating zero.
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// A slider that would like 110 pixels and makes do with 50.
class OptionSlider : public QSlider {
public:
    OptionSlider() : QSlider(Qt::Horizontal) { setMinimumWidth(50); }
    // Reports 110 px as preferred, while the minimum width set above lets the layout shrink it to
    // 50.
    QSize sizeHint() const override { return QSize(110, QSlider::sizeHint().height()); }
};

// A label with its controls, kept together on one row of the bar.
QHBoxLayout* fieldLayout(WrapLayout* row, int spacing, const QString& name = {})
{
    // The name, of the form "<id>-field", is how showGroupForTool finds a field to show or hide.
    auto* field = new QWidget;
    field->setObjectName(name);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    row->addWidget(field);
    return layout;
}

} // namespace

OptionsBar::OptionsBar(EditorState& state, const CommandRegistry& commands, QWidget* parent)
    : QStackedWidget(parent), m_state(state), m_commands(commands)
{
    setObjectName("options-bar");
    // One row plus 4 px to start; fitHeight adjusts it to the page in view.
    setFixedHeight(kRowHeight + 4);
    addWidget(new QWidget); // page 0: tools without options
    for (const OptionGroupSpec& group : optionGroups()) {
        auto* page = new QWidget;
        page->setObjectName(qs(group.id));
        auto* row = new WrapLayout(page, kRowHeight);
        row->setContentsMargins(8, 2, 8, 2);
        row->setSpacing(12);
        QHBoxLayout* buttons = nullptr; // consecutive buttons wrap together
        for (const OptionSpec& control : group.controls) {
            const std::string id(control.id);
            const QString name = qs(control.id);
            if (control.kind == OptionKind::Button) {
                // A skipped button does not end the run, so the buttons on either side still share
                // one field.
                if (!m_commands.has(qs(control.command)))
                    continue; // a button appears once its command exists
                if (!buttons)
                    buttons = fieldLayout(row, 2);
                auto* b = new QPushButton(qs(control.label));
                b->setObjectName(name);
                b->setFocusPolicy(Qt::NoFocus);
                // As wide as their short labels: the style's wide default spreads them out.
                b->setFixedWidth(std::max(36, b->fontMetrics().horizontalAdvance(b->text()) + 16));
                bindButton(b, m_commands, qs(control.command), qs(control.tooltip));
                buttons->addWidget(b);
                continue;
            }
            // Any other kind of control ends the current run of buttons.
            buttons = nullptr;
            QHBoxLayout* field = fieldLayout(row, 4, name + "-field");
            if (control.kind == OptionKind::Hint) {
                auto* l = new QLabel(qs(control.label));
                l->setObjectName(name);
                field->addWidget(l);
                continue;
            }
            if (control.kind == OptionKind::Check) {
                // The box carries its own label, which toggles it too.
                auto* check = new QCheckBox(qs(control.label));
                check->setObjectName(name);
                check->setToolTip(qs(control.tooltip));
                field->addWidget(check);
                // While refreshValues is setting the boxes, m_updating keeps each change from
                // being written back into the state.
                connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
                    if (!m_updating)
                        setOptionValue(m_state, id, on ? 1 : 0);
                });
                m_refreshers.push_back([this, id, check] { check->setChecked(optionValue(m_state, id) != 0); });
                continue;
            }
            auto* label = new QLabel(qs(control.label));
            label->setObjectName(name + "-label");
            field->addWidget(label);
            switch (control.kind) {
            case OptionKind::SliderBox:
            case OptionKind::Slider: {
                auto* slider = new OptionSlider;
                slider->setObjectName(name);
                slider->setRange(int(control.min), int(control.max));
                slider->setToolTip(qs(control.tooltip));
                field->addWidget(slider, 1);
                QSpinBox* box = nullptr;
                // The number box has its own upper limit, boxMax, and goes through setOptionBox,
                // separate from the slider's value.
                if (control.kind == OptionKind::SliderBox) {
                    box = new NumberBox;
                    box->setObjectName(name + "-num");
                    box->setRange(int(control.min), int(control.boxMax));
                    field->addWidget(box);
                    connect(box, &QSpinBox::valueChanged, this, [this, id](int v) {
                        if (!m_updating)
                            setOptionBox(m_state, id, v);
                    });
                }
                connect(slider, &QSlider::valueChanged, this, [this, id](int v) {
                    if (!m_updating)
                        setOptionValue(m_state, id, v);
                });
                // Slider and box each read back their own state value, so they agree once the
                // state does.
                m_refreshers.push_back([this, id, slider, box] {
                    slider->setValue(int(optionValue(m_state, id)));
                    if (box)
                        box->setValue(int(optionBoxValue(m_state, id)));
                });
                break;
            }
            case OptionKind::Box: {
                auto* box = new NumberBox;
                box->setObjectName(name);
                box->setRange(int(control.min), int(control.max));
                field->addWidget(box);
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
                field->addWidget(combo);
                // The option stores the chosen item's index.
                connect(combo, &QComboBox::currentIndexChanged, this, [this, id](int i) {
                    if (!m_updating)
                        setOptionValue(m_state, id, i);
                });
                m_refreshers.push_back([this, id, combo] { combo->setCurrentIndex(int(optionValue(m_state, id))); });
                break;
            }
            // Other kinds get only their label.
            default:
                break;
            }
        }
        // addWidget returns the page's index; the map leads from group id to that index.
        m_pageOf[std::string(group.id)] = addWidget(page);
    }
    refreshValues();
    showGroupForTool();
}

void OptionsBar::fitHeight()
{
    // As many rows as the current group needs at this width.
    const QWidget* page = currentWidget();
    // The wrap layout reports the height its rows need at this width; a page with no layout, such
    // as page 0, gets one row.
    const int h = page && page->layout() ? page->layout()->heightForWidth(width()) : kRowHeight + 4;
    // Setting the height only when it differs stops the resize it causes from setting it again.
    if (h != height())
        setFixedHeight(h);
}

void OptionsBar::resizeEvent(QResizeEvent* event)
{
    QStackedWidget::resizeEvent(event);
    fitHeight();
}

void OptionsBar::showGroupForTool()
{
    const ToolInfo* info = findTool(m_state.tool);
    // A tool that is not found, or whose group has no page, shows the empty page 0.
    const auto it = info ? m_pageOf.find(std::string(info->optionsGroup)) : m_pageOf.end();
    setCurrentIndex(it == m_pageOf.end() ? 0 : it->second);
    // Some controls of a shared group belong to one tool (the wand's tolerance, the pencil's
    // switches).
    for (const OptionGroupSpec& group : optionGroups())
        for (const OptionSpec& control : group.controls) {
            // Runs through every group, not only the one shown; only fields naming a tool are
            // affected, and they are visible only when that tool is current.
            if (control.onlyForTool.empty())
                continue;
            const bool shown = control.onlyForTool == m_state.tool;
            const QString name = qs(control.id);
            if (QWidget* w = findChild<QWidget*>(name + "-field"))
                w->setVisible(shown);
        }
    fitHeight();
}

void OptionsBar::addPage(const std::string& group, QWidget* page)
{
    // A later page under the same group id takes over the mapping; the view is refreshed at once
    // in case the current tool names it.
    m_pageOf[group] = addWidget(page);
    showGroupForTool();
}

void OptionsBar::refreshValues()
{
    m_updating = true;
    for (auto& f : m_refreshers)
        f();
    m_updating = false;
}

} // namespace tc
