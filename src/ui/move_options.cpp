/*
 * Builds the move tool's options row and the floating Distribute & Align pop-up that hangs off it.
 * MoveOptions registers its commands first and then binds small buttons to them by command id, so
 * each button runs whatever its command does. The pop-up keeps its own DistributeAlignOptions,
 * which change only through _daSelect, and its Apply button runs the "distributeAlignAdvanced"
 * command; that command reads those options back through options(). Opening and closing go through
 * _toggleDA, an application-wide press filter and hideEvent, which between them keep the toolbar
 * button's checked state matching the pop-up's visibility.
 */
#include "ui/move_options.h"

#include "core/editor_state.h"
#include "ui/command_registry.h"
#include "ui/wrap_layout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace tc {
namespace {

// One pop-up button: the row it sits in, the value stored in the options when chosen, and the text
// it shows.
struct Choice {
    const char* row;
    const char* value;
    const char* label;
};
// Buttons appear in this order within their row; valueOf hands out views of these string literals.
constexpr std::array kChoices{
    Choice{"axis", "h", "\u2194 Horizontal"}, Choice{"axis", "v", "\u2195 Vertical"},
    Choice{"align", "start", "Start"},        Choice{"align", "center", "Center"},
    Choice{"align", "end", "End"},            Choice{"align", "none", "None"},
    Choice{"spacing", "gaps", "Equal Gaps"},  Choice{"spacing", "edges", "Equal Edges"},
};
// Row keys and headings in display order; a row gets only the choices whose row field equals its
// key.
constexpr std::array<std::pair<const char*, const char*>, 3> kRows{
    {{"axis", "Primary Axis"}, {"align", "Cross-Axis Alignment"}, {"spacing", "Spacing Mode"}}};

// The options' values as the arrangement reads them (static strings, so views stay valid).
std::string_view valueOf(const QString& row, const QString& choice)
{
    // Linear scan; a pair that is not in the table, such as ("axis", "x"), falls through to an
    // empty view.
    for (const Choice& c : kChoices)
        if (row == c.row && choice == c.value)
            return c.value;
    return {};
}

// Width is the text's advance plus 16 px, never under 32: text 10 px wide gives 32, text 40 px
// wide gives 56. With no focus policy, a click does not take keyboard focus.
QPushButton* smallButton(const QString& text, const QString& name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(std::max(32, b->fontMetrics().horizontalAdvance(text) + 16));
    return b;
}

} // namespace

// One heading and one line of buttons per kRows entry, each line in its own exclusive group, so
// exactly one choice per row is checked.
DistributeAlignPopup::DistributeAlignPopup(const CommandRegistry& commands, QPushButton* button, QWidget* parent)
    : QFrame(parent), m_button(button)
{
    setObjectName("da-popup");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(6);
    for (const auto& [row, title] : kRows) {
        column->addWidget(new QLabel(title));
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        for (const Choice& c : kChoices) {
            if (QString(c.row) != row)
                continue;
            // The object name has the form "da-<row>-<value>", e.g. "da-align-center"; _daSelect
            // finds the button again by that name.
            auto* b = smallButton(QString::fromUtf8(c.label), QString("da-%1-%2").arg(c.row, c.value));
            b->setCheckable(true);
            group->addButton(b);
            line->addWidget(b);
            // Copied into QStrings so that the lambda holds values of its own.
            const QString r = c.row, v = c.value;
            connect(b, &QPushButton::clicked, this, [this, r, v] { _daSelect(r, v); });
        }
        line->addStretch(1);
        column->addLayout(line);
    }
    auto* apply = new QPushButton("Apply to Selected Layers");
    apply->setObjectName("da-apply");
    apply->setFocusPolicy(Qt::NoFocus);
    // Apply runs the registered command, which must exist before this pop-up is built; MoveOptions
    // registers it first.
    bindButton(apply, commands, "distributeAlignAdvanced", "Apply to Selected Layers");
    column->addWidget(apply);
    // Defaults go through _daSelect so that the options and the checked buttons start out in
    // agreement.
    _daSelect("axis", "h");
    _daSelect("align", "start");
    _daSelect("spacing", "gaps");
    hide();
    // A filter on the whole application sees presses on every widget, which is what lets a press
    // outside close the pop-up; the destructor removes it.
    qApp->installEventFilter(this);
}

DistributeAlignPopup::~DistributeAlignPopup()
{
    qApp->removeEventFilter(this);
}

void DistributeAlignPopup::_daSelect(const QString& row, const QString& choice)
{
    const std::string_view v = valueOf(row, choice);
    if (v.empty())
        return;
    // The axis keeps only the first character, 'h' or 'v'.
    if (row == "axis")
        m_options.axis = v[0];
    else if (row == "align")
        m_options.align = v;
    else
        m_options.spacing = v;
    // Checking a button in an exclusive group unchecks the row's previous choice, which keeps the
    // buttons right when the selection is made in code rather than by a click.
    if (auto* b = findChild<QPushButton*>(QString("da-%1-%2").arg(row, choice)))
        b->setChecked(true);
}

// Centres the pop-up under its button and clamps it 8 px in from the parent's edges. Example:
// parent 800 wide, pop-up 300, button centre at 780 gives 630, clamped to 492. If the pop-up is
// wider than the parent minus 16, maxLeft stays at 8.
void DistributeAlignPopup::place()
{
    QWidget* p = parentWidget();
    // Resized to its content first, so width() is the current width used for centring.
    adjustSize();
    const QPoint below = m_button->mapTo(p, QPoint(m_button->width() / 2, m_button->height() + 6));
    const int maxLeft = std::max(8, p->width() - width() - 8);
    move(std::clamp(below.x() - width() / 2, 8, maxLeft), below.y());
}

void DistributeAlignPopup::_toggleDA()
{
    if (isVisible()) {
        hide();
        return;
    }
    // Repositioned on every opening, following the button's current place in the parent.
    place();
    show();
    raise();
    // The button stays checked while the pop-up is open; hideEvent clears it however the pop-up
    // closes.
    m_button->setChecked(true);
}

void DistributeAlignPopup::hideEvent(QHideEvent* event)
{
    m_button->setChecked(false);
    QFrame::hideEvent(event);
}

bool DistributeAlignPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Presses on the button are left alone; if they hid the pop-up, the button's own click
        // would then find it hidden and open it again.
        if (w && w->window() == window() && w != this && !isAncestorOf(w) && w != m_button && !m_button->isAncestorOf(w))
            hide();
    }
    // The press is never consumed, so it still reaches the widget it was aimed at.
    return QFrame::eventFilter(watched, event);
}

MoveOptions::MoveOptions(EditorState& state, CommandRegistry& commands, QWidget* popupParent) : m_state(state)
{
    setObjectName("opt-move");
    // Groups wrap onto further 32 px rows when the bar is narrow.
    auto* row = new WrapLayout(this, 32);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(12);
    // Each group is one widget, so the wrap layout moves its buttons together.
    auto group = [row] {
        auto* field = new QWidget;
        auto* layout = new QHBoxLayout(field);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        row->addWidget(field);
        return layout;
    };
    auto add = [&commands](QHBoxLayout* into, const QString& text, const char* name, const char* command, const char* tooltip = nullptr) {
        auto* b = smallButton(text, name);
        bindButton(b, commands, command, tooltip ? QString::fromUtf8(tooltip) : QString());
        into->addWidget(b);
        return b;
    };

    // Commands that work on layers are enabled only while the editor is shown with at least one
    // layer.
    const auto document = [&state] { return state.editorShown && !state.layers.empty(); };
    commands.add(Command{"toggleDA", "Advanced Distribute & Align", [this] { m_popup->_toggleDA(); }, document});
    // The pop-up closes only when the arrangement reports true; otherwise it stays open with its
    // choices.
    commands.add(Command{"distributeAlignAdvanced", "Distribute & Align Selected Layers", [this, &state] {
                             if (distributeAlignAdvanced(state, m_popup->options()))
                                 m_popup->hide();
                         }, document});

    QHBoxLayout* transform = group();
    // This command has no enable condition; flipping the flag is followed by refresh so the
    // button's label follows it.
    commands.add(Command{"toggleUniformScale", "Toggle Uniform Scaling", [this] {
                             m_state._uniformScale = !m_state._uniformScale;
                             refresh();
                         }, {}});
    // Starts with no text; refresh supplies the label and width.
    m_uniform = add(transform, {}, "opt-move-uniform", "toggleUniformScale", "Corner handles keep proportions (Shift inverts)");
    add(transform, "\u2b21 Transform", "opt-move-transform", "freeTransform");
    add(transform, "\u229e Perspective", "opt-move-perspective", "show3DTransform");

    QHBoxLayout* align = group();
    struct Align {
        const char *symbol, *mode, *tooltip;
    };
    for (const Align& a : {Align{"\u2af7", "left", "Align Left"}, Align{"\u2aff", "centerH", "Align Center Horizontal"},
                           Align{"\u2af8", "right", "Align Right"}, Align{"\u22a4", "top", "Align Top"},
                           Align{"\u229e", "centerV", "Align Center Vertical"}, Align{"\u22a5", "bottom", "Align Bottom"}}) {
        // Command ids take the form "alignLayers:centerH", and button names "opt-align-centerH".
        const QByteArray id = QByteArray("alignLayers:") + a.mode;
        add(align, QString::fromUtf8(a.symbol), QByteArray("opt-align-").append(a.mode).constData(), id.constData(), a.tooltip);
    }

    QHBoxLayout* distribute = group();
    // The group is exclusive, so checking one arrangement button unchecks the others.
    auto* arrangement = new QButtonGroup(this);
    for (const Align& d : {Align{"Row", "h", "Distribute Horizontally (row)"}, Align{"Col", "v", "Distribute Vertically (column)"},
                           Align{"Grid", "grid", "Auto-arrange in grid"}}) {
        const QString id = QString("distributeLayers:") + d.mode;
        const std::string mode = d.mode;
        const QString name = QString("opt-distribute-") + d.mode;
        // The button is checked inside the command, so the highlight follows the arrangement
        // whenever the command runs, not only on a click.
        commands.add(Command{id, QString("Distribute Layers: ") + d.symbol, [this, &state, mode, name] {
                                 distributeLayers(state, mode);
                                 // The arrangement last chosen stays highlighted.
                                 if (auto* b = findChild<QPushButton*>(name))
                                     b->setChecked(true);
                             }, document});
        QPushButton* b = add(distribute, QString::fromUtf8(d.symbol), name.toUtf8().constData(), id.toUtf8().constData(), d.tooltip);
        b->setCheckable(true);
        arrangement->addButton(b);
    }
    auto* daButton = add(distribute, "\u229e Distribute+Align", "opt-distribute-align", "toggleDA", "Advanced Distribute & Align");
    daButton->setCheckable(true);
    // Parented to popupParent rather than to this row, so it can float over the window; place maps
    // the button into that parent.
    m_popup = new DistributeAlignPopup(commands, daButton, popupParent);
    refresh();
}

void MoveOptions::refresh()
{
    m_uniform->setText(m_state._uniformScale ? "\U0001f517 Uniform" : "\U0001f513 Free");
    // Width is the label's advance plus 20 px, so it changes with the label.
    m_uniform->setFixedWidth(m_uniform->fontMetrics().horizontalAdvance(m_uniform->text()) + 20);
}

} // namespace tc
