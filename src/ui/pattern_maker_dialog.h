#pragma once

#include "generators/latest_job.h"
#include "generators/pattern.h"
#include "ui/generator_widgets.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tc {

struct EditorState;

// "Pattern Maker" (modal-pattern): the tile's controls, and a preview drawn again on a worker at
// every control change (the run for settings already changed is dropped). Built once and kept,
// so its settings last between openings.
class PatternMakerDialog : public QDialog {
    Q_OBJECT
public:
    PatternMakerDialog(EditorState& state, GeneratorFiles files, QWidget* parent);

    // Shows the dialog; the first opening draws in Shape mode.
    void showPatternMaker();
    void _patSetMode(PatternMode mode);
    void _patLoadImage(const QString& path);
    // Starts drawing the preview of the current settings.
    void _patRender();

    PatternSettings settings() const;
    const QImage& preview() const { return m_preview; }
    QString status() const;
    QString imageInfo() const;
    // A preview run has not handed its picture back yet.
    bool rendering() const { return m_job.pending(); }

signals:
    void previewShown();

private:
    QWidget* buildControls();
    QWidget* buildShapeSection();
    QWidget* buildImageSection();
    QWidget* buildLayoutSection();
    QWidget* buildCamoSection();
    QWidget* buildAdvancedSection();
    void syncVisibility();
    void output(PatternOutput output);

    EditorState& m_state;
    GeneratorFiles m_files;
    LatestJob m_job{this};
    bool m_opened = false;
    PatternMode m_mode = PatternMode::Shape;
    QString m_shape = "heart";
    QImage m_image;
    QString m_imageName;
    int m_camoSeed = 1;
    QImage m_preview;

    QButtonGroup* m_modes = nullptr;
    QWidget* m_shapeSection = nullptr;
    QWidget* m_imageSection = nullptr;
    QWidget* m_layoutSection = nullptr;
    QWidget* m_shapeColours = nullptr;
    QWidget* m_imageColours = nullptr;
    QWidget* m_camoSection = nullptr;
    QWidget* m_scatterControls = nullptr;
    PictureUpload* m_upload = nullptr;
    QComboBox* m_layout = nullptr;
    ValueSlider* m_itemSize = nullptr;
    ValueSlider* m_spacing = nullptr;
    ValueSlider* m_rotation = nullptr;
    ColorWell* m_itemColour = nullptr;
    ColorWell* m_background = nullptr;
    QCheckBox* m_transparent = nullptr;
    ColorWell* m_imageBackground = nullptr;
    QCheckBox* m_repeat = nullptr;
    ValueSlider* m_tileSize = nullptr;
    ValueSlider* m_randomRotation = nullptr;
    ValueSlider* m_randomSize = nullptr;
    ValueSlider* m_scatterDensity = nullptr;
    ValueSlider* m_scatterSeed = nullptr;
    QComboBox* m_camoStyle = nullptr;
    QComboBox* m_palette = nullptr;
    QWidget* m_customWells = nullptr;
    std::array<ColorWell*, 4> m_custom{};
    ValueSlider* m_blobSize = nullptr;
    ValueSlider* m_density = nullptr;
    ValueSlider* m_roughness = nullptr;
    PreviewPane* m_pane = nullptr;
};

// The File menu's "Pattern Maker…": the window's one dialog, made on first use.
PatternMakerDialog* showPatternMaker(QWidget& window, EditorState& state, const GeneratorFiles& files);

} // namespace tc
