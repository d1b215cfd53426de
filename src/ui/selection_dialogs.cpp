/*
 * Builds the Color Range and Refine Selection Edge dialogs over the editor state. Color Range is
 * modeless and deletes itself on close. It starts picking through showColorRange and registers
 * _colorRangePicked so that each pick redraws its preview. Its destructor calls closeColorRange
 * while picking state remains. Refine Edge is a modal dialog on the stack: it opens only when
 * refineSelectionEdge returns true, and its sliders are read into RefineEdgeSettings only after
 * Apply.
 */
#include "ui/selection_dialogs.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "selection/color_select.h"
#include "selection/selection_refine.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tc {
namespace {

// A slider with its value label beside it, the label following as it moves.
QSlider* addSlider(QFormLayout* form, const QString& label, const QString& id, int min, int max, int value, const QString& unit)
{
    // Once added to the form, the row widget is owned by the form's parent widget, along with the
    // slider and label in it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(id);
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setMinimumWidth(180);
    auto* shown = new QLabel;
    shown->setObjectName(id + "-value");
    shown->setMinimumWidth(44);
    // The lambda holds its own copy of unit. Because the label is the connection's context, the
    // connection ends when the label is destroyed.
    const auto follow = [shown, unit](int v) { shown->setText(QString::number(v) + unit); };
    // Called once so the label shows the starting value before the slider ever moves.
    follow(value);
    QObject::connect(slider, &QSlider::valueChanged, shown, follow);
    layout->addWidget(slider, 1);
    layout->addWidget(shown);
    form->addRow(label, row);
    return slider;
}

class ColorRangeDialog : public QDialog {
public:
    ColorRangeDialog(QWidget* parent, EditorState& state) : QDialog(parent), m_state(state)
    {
        setObjectName("modal-color-range");
        setWindowTitle("Color Range");
        // Modeless, so the canvas still receives the click that picks the colour.
        setModal(false);
        // The destructor therefore runs for OK, Cancel and closing the window alike, and the
        // picking cleanup depends on that.
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        auto* hint = new QLabel("Click on the canvas to select a color, then adjust fuzziness.");
        hint->setWordWrap(true);
        layout->addWidget(hint);
        auto* form = new QFormLayout;
        m_fuzziness = addSlider(form, "Fuzziness", "color-range-fuzziness", 1, 200, 40, "");
        layout->addLayout(form);
        m_preview = new QLabel;
        m_preview->setObjectName("color-range-preview");
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setMinimumSize(200, 100);
        layout->addWidget(m_preview);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
        buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
        // Applies with the fuzziness at the moment of OK, before accept() closes and deletes the
        // dialog.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            applyColorRange(m_state, m_fuzziness->value());
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        connect(m_fuzziness, &QSlider::valueChanged, this, [this] { updatePreview(); });
        showColorRange(m_state);
        // The callback captures this, so it must not outlive the dialog; the destructor's test of
        // this member leads to closeColorRange.
        m_state._colorRangePicked = [this] { updatePreview(); };
    }

    ~ColorRangeDialog() override
    {
        // Closing by any way gives the document's clicks back to the tools.
        if (m_state._colorRangePicking || m_state._colorRangePicked)
            closeColorRange(m_state);
    }

private:
    // _updateColorRangePreview
    void updatePreview()
    {
        // Until a colour has been picked there is no target, and the preview stays empty.
        if (!m_state.colorRangeTarget)
            return;
        // The slider value is tripled: the default 40 becomes 120, and the slider's 1 to 200 range
        // becomes 3 to 600.
        const QImage preview = colorRangePreview(mainComposite(m_state), *m_state.colorRangeTarget, 3 * m_fuzziness->value());
        m_preview->setPixmap(QPixmap::fromImage(preview));
    }

    EditorState& m_state;
    QSlider* m_fuzziness;
    QLabel* m_preview;
};

} // namespace

void showColorRangeDialog(QWidget* parent, EditorState& state)
{
    // Kept alive only by its Qt parent and deleted when it closes; nothing else holds the pointer.
    auto* dialog = new ColorRangeDialog(parent, state);
    // Shown before it is placed, so width() is its laid-out width.
    dialog->show();
    // Beside the picture rather than over its middle, where the pick is made.
    if (parent) {
        // Near the parent's right edge: a 1600-wide parent and a 300-wide dialog put its left edge
        // at x 1000, 120 pixels down, mapped to global coordinates.
        const QPoint corner = parent->mapToGlobal(QPoint(parent->width() - dialog->width() - 300, 120));
        dialog->move(corner);
    }
}

void showRefineEdgeDialog(QWidget* parent, EditorState& state)
{
    // Without a usable selection, no dialog opens.
    if (!refineSelectionEdge(state))
        return;
    // A modal dialog on the stack. Every control is parented to it, so they are still alive when
    // read after exec() and are deleted when the function ends.
    QDialog dialog(parent);
    dialog.setObjectName("modal-refine-edge");
    dialog.setWindowTitle("Refine Selection Edge");
    auto* form = new QFormLayout(&dialog);
    QSlider* smooth = addSlider(form, "Smooth", "refine-smooth", 0, 20, 2, "");
    QSlider* feather = addSlider(form, "Feather", "refine-feather", 0, 50, 1, "px");
    QSlider* shift = addSlider(form, "Contract/Expand", "refine-shift", -20, 20, 0, "px");
    QSlider* edge = addSlider(form, "Edge Detection", "refine-edge", 0, 20, 0, "px");
    auto* output = new QComboBox;
    output->setObjectName("refine-output");
    // The index is cast straight to RefineOutput, so these items must follow that enum's order.
    output->addItems({"Selection", "Layer Mask", "New Layer"});
    form->addRow("Output", output);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton("Apply", QDialogButtonBox::AcceptRole)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel or closing the dialog applies nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    RefineEdgeSettings settings;
    settings.smooth = smooth->value();
    settings.feather = feather->value();
    settings.shift = shift->value();
    settings.edge = edge->value();
    settings.output = RefineOutput(output->currentIndex());
    applyRefineEdge(state, settings);
}

} // namespace tc
