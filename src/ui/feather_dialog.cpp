/*
 * Runs a modal Feather Selection dialog with one NumberBox limited to 1 to 100 and returns its
 * value on OK, or nothing when the dialog is rejected.
 */
#include "ui/feather_dialog.h"

#include "ui/number_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

namespace tc {

std::optional<int> askFeatherRadius(QWidget* parent, int initial)
{
    QDialog dialog(parent);
    dialog.setObjectName("modal-feather");
    const QString title = "Feather Selection";
    dialog.setWindowTitle(title);
    // Wide enough for the whole title beside the window manager's buttons.
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) + 160);
    auto* form = new QFormLayout(&dialog);
    auto* radius = new NumberBox;
    radius->setObjectName("feather-radius");
    radius->setRange(1, 100);
    radius->setSuffix(" px");
    radius->setValue(initial);
    // Selected so that typing replaces the starting radius.
    radius->selectAll();
    form->addRow("Radius", radius);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The box's text is interpreted before value() is read, so a number still being typed when OK
    // is pressed is the one returned.
    radius->interpretText();
    return radius->value();
}

} // namespace tc
