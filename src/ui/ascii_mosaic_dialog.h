#pragma once

#include "generators/ascii_mosaic.h"
#include "generators/latest_job.h"
#include "ui/generator_widgets.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tc {

struct EditorState;

// "ASCII Mosaic" (modal-ascii): the mosaic's controls and a preview drawn again on a worker at
// every control change once a picture is loaded (the run for settings already changed is
// dropped). Built once and kept, so the picture and settings last between openings.
class AsciiMosaicDialog : public QDialog {
    Q_OBJECT
public:
    AsciiMosaicDialog(EditorState& state, GeneratorFiles files, QWidget* parent);

    void showAsciiMosaic();
    void _ascLoadImage(const QString& path);
    // Starts drawing the preview; nothing without a picture.
    void _ascRender();

    AsciiSettings settings() const;
    const QImage& preview() const { return m_preview; }
    QString status() const;
    QString imageInfo() const;
    bool rendering() const { return m_job.pending(); }

signals:
    void previewShown();

private:
    QWidget* buildControls();
    QWidget* buildAdvancedSection();
    void syncVisibility();
    void output(AsciiOutput output);

    EditorState& m_state;
    GeneratorFiles m_files;
    LatestJob m_job{this};
    QImage m_image;
    QString m_imageName;
    QImage m_preview;

    PictureUpload* m_upload = nullptr;
    ValueSlider* m_resolution = nullptr;
    QComboBox* m_ramp = nullptr;
    QLineEdit* m_customRamp = nullptr;
    QButtonGroup* m_styles = nullptr;
    QWidget* m_duoColours = nullptr;
    ColorWell* m_text = nullptr;
    ColorWell* m_background = nullptr;
    QCheckBox* m_transparent = nullptr;
    QCheckBox* m_edge = nullptr;
    QCheckBox* m_dither = nullptr;
    ValueSlider* m_contrast = nullptr;
    ValueSlider* m_brightness = nullptr;
    QCheckBox* m_invert = nullptr;
    QComboBox* m_font = nullptr;
    QCheckBox* m_bold = nullptr;
    PreviewPane* m_pane = nullptr;
};

// The File menu's "ASCII Mosaic…": the window's one dialog, made on first use.
AsciiMosaicDialog* showAsciiMosaic(QWidget& window, EditorState& state, const GeneratorFiles& files);

} // namespace tc
