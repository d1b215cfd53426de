/*
 * Builds the modal dialogs for the compositing commands and the gradient preset swatch grid they
 * share. Each ask function builds its dialog on the stack and runs it with exec. It reads the
 * widgets only when the dialog was accepted and returns nothing on cancel. The child widgets
 * belong to the dialog through its layout, so pointers to them stay valid until the function
 * returns.
 */
#include "ui/compositing_dialogs.h"

#include "ui/color_well.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace tc {
namespace {

QString text(std::string_view s)
{
    // The size is passed explicitly, because a string_view need not end in a null.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QDialogButtonBox* buttons(QDialog& dialog, const QString& acceptText)
{
    auto* box = new QDialogButtonBox;
    box->addButton("Cancel", QDialogButtonBox::RejectRole);
    // Accept is the default button, so Enter applies.
    box->addButton(acceptText, QDialogButtonBox::AcceptRole)->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return box;
}

} // namespace

QWidget* gradientPresetGrid(const QString& objectName, std::function<void(const GradientPreset&)> picked, QButtonGroup** group)
{
    auto* swatches = new QWidget;
    auto* grid = new QGridLayout(swatches);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    // The group is parented to the grid widget, so it lives as long as the swatches do. A
    // QButtonGroup is exclusive by default, which keeps one swatch checked at a time.
    auto* buttons = new QButtonGroup(swatches);
    for (size_t i = 0; i < kGradientPresets.size(); ++i) {
        const GradientPreset& p = kGradientPresets[i];
        auto* swatch = new QToolButton;
        swatch->setObjectName(objectName);
        swatch->setCheckable(true);
        swatch->setToolTip(text(p.name));
        swatch->setFixedSize(36, 24);
        swatch->setStyleSheet(QString("QToolButton { border: 1px solid palette(mid); border-radius: 3px;"
                                      " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:0.5 %2, stop:1 %3); }"
                                      " QToolButton:checked { border: 2px solid palette(highlight); }")
                                  .arg(text(p.c1), text(p.c2), text(p.c3)));
        buttons->addButton(swatch, int(i));
        // Each swatch's click passes picked a copy of its own preset.
        QObject::connect(swatch, &QToolButton::clicked, swatches, [picked, p] { picked(p); });
        // Row and column come from the index. For example, preset 10 lands at row 1, column 2.
        grid->addWidget(swatch, int(i) / 8, int(i) % 8);
    }
    // Callers that do not manage the checked state pass null for group.
    if (group)
        *group = buttons;
    return swatches;
}

std::optional<int> askFeatherLayerEdges(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName("modal-feather-edges");
    dialog.setWindowTitle("Feather Layer Edges");
    auto* form = new QFormLayout(&dialog);
    auto* note = new QLabel("Softens the edges of transparent/cutout layers to help them blend with the background.");
    note->setWordWrap(true);
    form->addRow(note);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* radius = new QSlider(Qt::Horizontal);
    radius->setObjectName("feather-edges-radius");
    radius->setRange(1, 15);
    radius->setValue(2);
    auto* value = new QLabel("2px");
    // The label follows the slider, so the pixels shown match the value returned on Apply.
    QObject::connect(radius, &QSlider::valueChanged, value, [value](int v) { value->setText(QString::number(v) + "px"); });
    h->addWidget(radius, 1);
    h->addWidget(value);
    form->addRow("Radius", row);
    form->addRow(buttons(dialog, "Apply"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The slider is still alive here because the dialog that owns it is still in scope.
    return radius->value();
}

std::optional<GradientFill> askGradientBackground(QWidget* parent, const GradientFill& initial)
{
    QDialog dialog(parent);
    dialog.setObjectName("modal-gradient-bg");
    dialog.setWindowTitle("Generate Gradient Background");
    auto* form = new QFormLayout(&dialog);
    auto* c1 = new ColorWell("Color 1", {});
    auto* c2 = new ColorWell("Color 2", {});
    auto* c3 = new ColorWell("Color 3", {});
    c1->setHex(initial.c1), c2->setHex(initial.c2), c3->setHex(initial.c3);
    // Picking a preset overwrites the three colour wells but leaves the direction and "3 Colors"
    // as they are. No button group is handed back.
    QWidget* swatches = gradientPresetGrid("grad-preset", [=](const GradientPreset& p) {
        c1->setHex(text(p.c1)), c2->setHex(text(p.c2)), c3->setHex(text(p.c3));
    }, nullptr);
    form->addRow(swatches);
    form->addRow("Color 1", c1);
    form->addRow("Color 2", c2);
    form->addRow("Color 3", c3);
    auto* direction = new QComboBox;
    direction->setObjectName("grad-direction");
    for (const GradientDirection& d : kGradientDirections)
        if (d.value != "radial-br")
            direction->addItem(text(d.label), text(d.value));
    // An initial direction missing from the list gives -1 from findData, so the first item is
    // selected instead.
    direction->setCurrentIndex(std::max(0, direction->findData(QString::fromStdString(initial.direction))));
    form->addRow("Direction", direction);
    auto* three = new QCheckBox("3 Colors");
    three->setChecked(initial.threeStops);
    form->addRow(three);
    form->addRow(buttons(dialog, "Apply to Background Layer"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The direction returned is the item's stored data value, not its shown label.
    return GradientFill{c1->hex(), c2->hex(), c3->hex(), direction->currentData().toString().toStdString(), three->isChecked()};
}

} // namespace tc
