#pragma once

#include "core/perspective.h"
#include "core/surface.h"

#include <QDialog>

#include <array>

class QLabel;
class QSlider;

namespace tc {

struct EditorState;

// "Perspective / 3D Transform": six sliders, each redrawing the 240 x 180 preview and showing its
// value; "Cancel", "Reset" and "Apply". The layer is untouched until Apply. A corner behind the
// viewer draws the outline in red with a note, and Apply is refused.
class PerspectiveDialog : public QDialog {
    Q_OBJECT
public:
    PerspectiveDialog(EditorState& state, QWidget* parent);

    PerspectiveParams params() const;
    void setParams(const PerspectiveParams& params);
    void reset3DTransform();
    void apply3DTransform();
    void cancel3DTransform() { reject(); }
    // The preview as drawn (for tests and the look of it).
    const QImage& preview() const { return m_preview; }

private:
    void redraw();

    EditorState& m_state;
    std::array<QSlider*, 6> m_sliders{};
    std::array<QLabel*, 6> m_values{};
    QLabel* m_view = nullptr;
    QLabel* m_note = nullptr;
    Surface m_source; // the layer at the opening, reduced to preview size
    double m_sourceW = 1, m_sourceH = 1;
    QImage m_preview;
};

// Opens the dialog on the active layer (a pixel layer).
void show3DTransform(EditorState& state, QWidget* parent);

} // namespace tc
