#pragma once

#include <QWidget>

#include <map>
#include <string>

class QLabel;
class QSlider;
class QVBoxLayout;

namespace tc {

class ColorWell;
struct EditorState;

// "Layer Effects": the quick effects of every selected layer, live while a slider moves, one
// history entry when it is let go. Collapsible by its title.
class LayerEffectsPanel : public QWidget {
    Q_OBJECT
public:
    LayerEffectsPanel(EditorState& state, QWidget* parent = nullptr);

    // Loads the active layer's quick effects into the controls.
    void renderFxPanel();
    // Where the compositing tools sit, between the outline and "Reset All Effects".
    QVBoxLayout* toolsArea() const { return m_toolsArea; }
    // No height of its own is claimed: in the smallest window the column keeps the other panels
    // whole and the effects (which scroll) take whatever room is left.
    QSize minimumSizeHint() const override { return QSize(QWidget::minimumSizeHint().width(), 0); }

private:
    void sliderMoved(const std::string& key, QSlider* slider, int value);
    void sliderReleased(QSlider* slider);
    void colourPicked(bool shadow);

    EditorState& m_state;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_toolsArea = nullptr;
    std::map<std::string, QSlider*> m_sliders;
    std::map<std::string, QLabel*> m_values;
    ColorWell* m_shadowColor = nullptr;
    ColorWell* m_outlineColor = nullptr;
    bool m_loading = false;
    int m_pressedAt = 0;
};

} // namespace tc
