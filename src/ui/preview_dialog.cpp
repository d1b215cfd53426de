/*
 * Wraps a LivePreview in a modal dialog that deletes itself when closed. Subclasses add controls
 * to body(), and previewOnChange sends each form change to the preview. While the preview is open,
 * Apply and Cancel are routed to it. The dialog then closes only when the preview emits closed,
 * accepting or rejecting according to its flag.
 */
#include "ui/preview_dialog.h"

#include "ui/param_form.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {

namespace {

// Previews quicker than this show no progress.
constexpr int kProgressAfterMs = 300;

} // namespace

PreviewDialog::PreviewDialog(std::unique_ptr<LivePreview> preview, const QString& objectName, QWidget* parent)
    : QDialog(parent), m_preview(std::move(preview))
{
    setObjectName(objectName);
    setWindowTitle(m_preview->title());
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    m_controls = new QWidget;
    m_body = new QVBoxLayout(m_controls);
    m_body->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_controls);
    m_progress = new QProgressBar;
    m_progress->setObjectName("filter-progress");
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    // Kept in the layout while hidden, so the dialog does not jump when it shows.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->hide();
    outer->addWidget(m_progress);
    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("dialog-cancel");
    // Enter applies, wherever the focus is; only Escape cancels.
    cancel->setAutoDefault(false);
    m_apply = buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
    m_apply->setObjectName("dialog-apply");
    m_apply->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &PreviewDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PreviewDialog::reject);
    outer->addWidget(buttons);

    connect(m_preview.get(), &LivePreview::busyChanged, this, &PreviewDialog::onBusy);
    // The bar shows only after a busy spell has lasted at least 300 ms. Outside a busy spell
    // m_busyFor is invalid, so late progress shows nothing.
    connect(m_preview.get(), &LivePreview::progressChanged, this, [this](int percent) {
        m_progress->setValue(percent);
        if (m_busyFor.isValid() && m_busyFor.elapsed() >= kProgressAfterMs)
            m_progress->show();
    });
    connect(m_preview.get(), &LivePreview::closed, this, [this](bool applied) {
        if (applied)
            QDialog::accept();
        else
            QDialog::reject();
    });
}

PreviewDialog::~PreviewDialog() = default;

// Ending a busy spell always hides the bar and restores the cursor, whether or not the bar was
// shown.
void PreviewDialog::onBusy(bool busy)
{
    if (busy) {
        m_busyFor.start();
        setCursor(Qt::BusyCursor);
        return;
    }
    m_busyFor.invalidate();
    m_progress->hide();
    unsetCursor();
}

void PreviewDialog::previewOnChange(ParamForm* form)
{
    // Each change sends the form's whole value set as new FilterSettings.
    connect(form, &ParamForm::changed, this, [this, form] {
        FilterSettings s;
        s.values = form->values();
        m_preview->preview(std::move(s));
    });
}

void PreviewDialog::accept()
{
    // If the preview is already closed, the dialog accepts at once. Otherwise it waits for closed,
    // which calls QDialog::accept directly and does not come back here.
    if (!m_preview->isOpen())
        return QDialog::accept();
    // Controls hold still while Apply waits for the last preview.
    m_controls->setEnabled(false);
    m_apply->setEnabled(false);
    m_preview->apply();
}

void PreviewDialog::reject()
{
    // If the preview is already closed, the dialog rejects directly.
    if (m_preview->isOpen())
        m_preview->cancel(); // closes through `closed`
    else
        QDialog::reject();
}

// Adds a ParamForm seeded with initial to the body and connects it so that every form change
// re-runs the preview.
FilterDialog::FilterDialog(std::unique_ptr<LivePreview> preview, std::span<const ParamInfo> params, const Params& initial,
                           QWidget* parent)
    : PreviewDialog(std::move(preview), "modal-filter", parent)
{
    m_form = new ParamForm(params, initial);
    body()->addWidget(m_form);
    setMinimumWidth(380);
    previewOnChange(m_form);
}

} // namespace tc
