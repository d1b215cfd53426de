#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QToolButton;

namespace tc {

struct EditorState;

// "Color": saturation-brightness box, hue strip, hex field, R G B sliders and the CMYK readout.
// Dragging the box or the strip keeps the picker's HSB state, so the hue survives greys.
class ColorPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColorPanel(EditorState& state, QWidget* parent = nullptr);
    // Brings every control in line with fgColor and the HSB state.
    void refresh();

signals:
    void pickColorRequested(bool foreground);

private:
    class SatBrightBox;
    class HueStrip;
    void commitHex();

    EditorState& m_state;
    SatBrightBox* m_box;
    HueStrip* m_hue;
    QToolButton* m_swatch;
    QLineEdit* m_hex;
    // Typed into since the field last showed the colour: only then does leaving it commit.
    bool m_hexTyped = false;
    QSlider* m_rgb[3];
    QSpinBox* m_rgbNum[3];
    QLineEdit* m_cmyk[4];
    bool m_updating = false;
};

} // namespace tc
