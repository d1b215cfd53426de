#pragma once

#include "imaging/live_preview.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>
#include <span>

class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tc {

class ParamForm;

// The frame every live-preview dialog shares: its controls on top, then a progress bar that shows
// when a preview takes long, then Cancel and Apply. Apply keeps the last preview (waiting for it
// when it is still being computed, with the controls held); Cancel, Escape and closing the
// window restore what was there. The dialog deletes itself once closed.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(std::unique_ptr<LivePreview> preview, const QString& objectName, QWidget* parent);
    ~PreviewDialog() override;

    LivePreview& preview() { return *m_preview; }
    void accept() override;
    void reject() override;

protected:
    // Where subclasses put their controls, above the buttons.
    QVBoxLayout* body() const { return m_body; }
    // Every change of the form's values asks for a preview with them.
    void previewOnChange(ParamForm* form);

private:
    void onBusy(bool busy);

    std::unique_ptr<LivePreview> m_preview;
    QVBoxLayout* m_body;
    QProgressBar* m_progress;
    QPushButton* m_apply;
    QWidget* m_controls;
    QElapsedTimer m_busyFor;
};

// The one dialog built from a parameter table: every filter with controls, and the adjustment
// layers' editing (which passes its own table and the layer's values).
class FilterDialog : public PreviewDialog {
    Q_OBJECT
public:
    FilterDialog(std::unique_ptr<LivePreview> preview, std::span<const ParamInfo> params, const Params& initial,
                 QWidget* parent);
    ParamForm* form() const { return m_form; }

private:
    ParamForm* m_form;
};

} // namespace tc
