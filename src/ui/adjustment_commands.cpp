// Adjustment layers, the Smart Filters panel's place and the before/after comparison.
#include "ui/main_window.h"

#include "core/before_after.h"
#include "imaging/adjustment_layers.h"
#include "imaging/live_preview.h"
#include "ui/param_form.h"
#include "ui/preview_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QToolButton>

namespace tc {

// Adds one command per entry of adjustmentTypes() and then the before/after command. Every command
// is enabled only while a document is open. The type's command id and name are converted with
// their explicit sizes, so neither needs a terminating null. Each adjustment command's action
// copies the type into its own std::string. It captures the editor state by reference, so the
// command relies on m_state living as long as the command list.
void MainWindow::registerAdjustmentCommands()
{
    EditorState& s = m_state;
    const auto document = [this] { return hasDocument(); };
    for (const AdjustmentType& t : adjustmentTypes()) {
        const QString label = "Adj: " + QString::fromUtf8(t.name.data(), qsizetype(t.name.size()));
        m_commands.add(Command{QString::fromUtf8(t.command.data(), qsizetype(t.command.size())), label,
                               [&s, type = std::string(t.type)] { addAdjLayer(s, type); }, document});
    }
    addCommand("showBefore", "Compare Before/After", [&s] { showBefore(s); }, document);
}

// Gives up silently when LivePreview cannot preview the layer at this index, or when the layer's
// adjType matches no known type. Otherwise the dialog starts from the type's parameter list and
// the layer's current values.
void MainWindow::editAdjustmentLayer(int index)
{
    auto preview = LivePreview::editAdjustment(m_state, index);
    if (!preview)
        return;
    const AdjustmentType* type = findAdjustmentType(m_state.layers[size_t(index)].adjType);
    if (!type)
        return;
    auto* dialog = new FilterDialog(std::move(preview), type->params, m_state.layers[size_t(index)].adjParams, this);
    // A type's optional note becomes a word-wrapped row at the foot of the dialog's form. A type
    // with an empty note adds nothing.
    if (!type->note.empty()) {
        auto* note = new QLabel(QString::fromUtf8(type->note.data(), qsizetype(type->note.size())));
        note->setWordWrap(true);
        dialog->form()->form()->addRow(note);
    }
    // open() shows the dialog window-modally without blocking, so this method returns while
    // editing goes on.
    dialog->open();
}

QToolButton* MainWindow::makeCompareButton()
{
    // Shows the original while held; leaving the button ends it like letting go.
    auto* b = new QToolButton;
    b->setText(QString::fromUtf8("\u25d1"));
    b->setObjectName("btn-compare");
    b->setToolTip("Hold to see original (or press \\)");
    b->setAutoRaise(true);
    // NoFocus leaves keyboard focus where it was when the button is clicked.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::pressed, this, [this] {
        // Pressing with no document open does nothing. Releasing always calls showAfter, so ending
        // the comparison never depends on a document.
        if (hasDocument())
            showBefore(m_state);
    });
    connect(b, &QToolButton::released, this, [this] { showAfter(m_state); });
    return b;
}

} // namespace tc
