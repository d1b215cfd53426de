#pragma once

#include "imaging/gradient_map.h"
#include "imaging/tone_adjustments.h"
#include "ui/preview_dialog.h"

#include <array>

class QLabel;

namespace tc {

class ParamForm;

// The Curves graph: 256 units each way, grid lines every 64 units, the identity diagonal, the
// edited channel's curve and its points. Press grabs or adds a point, dragging moves it,
// double-click removes an inner one.
class CurvesGraph : public QWidget {
    Q_OBJECT
public:
    explicit CurvesGraph(CurvesEditor& editor, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {256, 256}; }

signals:
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CurvePoint at(const QMouseEvent* event) const;
    CurvesEditor& m_editor;
};

// "Curves": channel buttons "RGB", "R", "G", "B" and the graph; all four curves apply together.
class CurvesDialog : public PreviewDialog {
    Q_OBJECT
public:
    CurvesDialog(std::unique_ptr<LivePreview> preview, QWidget* parent);
    CurvesEditor& editor() { return m_editor; }

private:
    CurvesEditor m_editor;
};

// The Levels histogram: 256 bars scaled to the largest bin.
class HistogramView : public QWidget {
    Q_OBJECT
public:
    explicit HistogramView(const std::array<uint64_t, 256>& bins, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {256, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<uint64_t, 256> m_bins;
};

// "Levels": the histogram of the pixels it opened on and the five sliders.
class LevelsDialog : public PreviewDialog {
    Q_OBJECT
public:
    LevelsDialog(std::unique_ptr<LivePreview> preview, QWidget* parent);
    ParamForm* form() const { return m_form; }

private:
    ParamForm* m_form;
};

// "Gradient Map": the three colours with their preview bar, the blend, the opacity and five
// presets. Colours and opacity are kept from one use to the next while the program runs.
class GradientMapDialog : public PreviewDialog {
    Q_OBJECT
public:
    GradientMapDialog(std::unique_ptr<LivePreview> preview, QWidget* parent);
    ParamForm* form() const { return m_form; }
    // Sets the three colours of a preset and previews them.
    void setPreset(const GradientMapPreset& preset);

private:
    ParamForm* m_form;
    QWidget* m_bar;
};

} // namespace tc
