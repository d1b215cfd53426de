/*
 * Builds the two modal size dialogs over EditorState: Image Size resamples the document, Canvas
 * Size grows or crops it around a chosen anchor. Both use SizeDialog, which holds the form, adds
 * Cancel and an apply button and runs the dialog modally. The apply callback reads each field
 * through typedSide and closes the dialog only when both sides are valid and resizeImage or
 * resizeCanvas returns true. While its lock is checked, Image Size keeps the height in ratio with
 * the width, using the document size from when the dialog opened.
 */
#include "ui/canvas_dialogs.h"

#include "core/canvas_transforms.h"
#include "core/editor_state.h"
#include "ui/number_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <optional>

namespace tc {
namespace {

NumberBox* sideBox(const char* name, int value)
{
    auto* box = new NumberBox;
    box->setObjectName(name);
    // The lower bound of 1 means a committed value is never zero. typedSide still catches an empty
    // or zero entry before the box would clamp it up.
    box->setRange(1, kMaxCanvasSide);
    box->setSuffix(" px");
    box->setValue(value);
    return box;
}

// What the field holds as typed: nothing when it is empty, zero or not a number.
std::optional<int> typedSide(NumberBox* box)
{
    bool ok = false;
    // cleanText drops the " px" suffix. An entry that is empty, "0" or not a number yields
    // nothing, so apply keeps the dialog open instead of resizing to a clamped 1.
    const int v = box->cleanText().trimmed().toInt(&ok);
    if (!ok || v <= 0)
        return std::nullopt;
    // Committing the text makes value() reflect what was typed. A number above the range comes
    // back as the range's top.
    box->interpretText(); // clamps to the range
    return box->value();
}

// The dialog's frame: a title, a form and the two buttons; `apply` closes it when it returns true.
struct SizeDialog {
    // Held by value: the form and every widget added to it are parented to this dialog, so they
    // all go when the SizeDialog leaves scope after exec returns.
    QDialog dialog;
    QFormLayout* form;

    SizeDialog(QWidget* parent, const char* name, const QString& title) : dialog(parent)
    {
        dialog.setObjectName(name);
        dialog.setWindowTitle(title);
        // About 200 pixels of room beyond the title's own width, so the title is not cut short.
        dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) + 200);
        form = new QFormLayout(&dialog);
    }

    void run(const QString& applyLabel, std::function<bool()> apply)
    {
        auto* buttons = new QDialogButtonBox;
        buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
        // ActionRole rather than AcceptRole: the box does not close the dialog on this click. Only
        // the lambda below does, and only when apply succeeds.
        QPushButton* ok = buttons->addButton(applyLabel, QDialogButtonBox::ActionRole);
        ok->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // Capturing this holds because exec() blocks inside run, so the SizeDialog outlives every
        // click.
        QObject::connect(ok, &QPushButton::clicked, &dialog, [this, apply] {
            if (apply())
                dialog.accept();
        });
        form->addRow(buttons);
        dialog.exec();
    }
};

} // namespace

void showImageSizeDialog(QWidget* parent, EditorState& state)
{
    SizeDialog d(parent, "modal-resize", "Image Size");
    auto* width = sideBox("resize-w", state.docW);
    auto* height = sideBox("resize-h", state.docH);
    auto* lock = new QCheckBox("Lock ratio");
    lock->setObjectName("resize-lock");
    lock->setChecked(true);
    d.form->addRow("Width", width);
    d.form->addRow("Height", height);
    d.form->addRow(lock);
    // Copied into the lambda, so the ratio is the one at opening. For example, with an 800×600
    // document, typing 400 sets the height to round(400·600/800) = 300.
    const int docW = state.docW, docH = state.docH;
    // Follows each keystroke, not only the field's commit.
    QObject::connect(width->findChild<QLineEdit*>(), &QLineEdit::textEdited, &d.dialog, [=] {
        bool ok = false;
        const int w = width->cleanText().trimmed().toInt(&ok);
        if (lock->isChecked() && ok && w > 0 && docW > 0)
            height->setValue(int(std::round(double(w) * docH / docW)));
    });
    // The first keystroke replaces the whole width instead of appending to it.
    width->selectAll();
    d.run("Resize", [&] {
        const auto w = typedSide(width), h = typedSide(height);
        // Short-circuits: resizeImage runs only when both sides are valid. A false result from it
        // keeps the dialog open.
        return w && h && resizeImage(state, *w, *h);
    });
}

void showCanvasSizeDialog(QWidget* parent, EditorState& state)
{
    SizeDialog d(parent, "modal-canvas-size", "Canvas Size");
    auto* current = new QLabel(QString::number(state.docW) + " \u00d7 " + QString::number(state.docH));
    current->setObjectName("canvas-current");
    auto* width = sideBox("canvas-w", state.docW);
    auto* height = sideBox("canvas-h", state.docH);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    auto* anchors = new QButtonGroup(&d.dialog);
    // Nine anchors are laid out row-major into a 3×3 grid; for example, i = 4 goes to row 1,
    // column 1. Each button's id is the anchor's enum value, so checkedId converts straight back.
    for (int i = 0; i < 9; ++i) {
        const CanvasAnchorInfo& a = kCanvasAnchors[i];
        auto* b = new QToolButton;
        b->setObjectName(QString("anchor-") + a.key);
        b->setText(QString::fromUtf8(a.arrow));
        b->setCheckable(true);
        b->setFixedSize(32, 32);
        // The dialog is rebuilt on every call, so the centre anchor is chosen on each opening. The
        // exclusive group keeps exactly one button checked, so checkedId below is never -1.
        b->setChecked(a.anchor == CanvasAnchor::MC);
        anchors->addButton(b, int(a.anchor));
        grid->addWidget(b, i / 3, i % 3);
    }
    auto* gridBox = new QWidget;
    gridBox->setLayout(grid);
    d.form->addRow("Current", current);
    d.form->addRow("New Width", width);
    d.form->addRow("New Height", height);
    d.form->addRow("Anchor", gridBox);
    width->selectAll();
    d.run("Apply", [&] {
        const auto w = typedSide(width), h = typedSide(height);
        return w && h && resizeCanvas(state, *w, *h, CanvasAnchor(anchors->checkedId()));
    });
}

} // namespace tc
