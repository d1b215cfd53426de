#pragma once

#include "imaging/compositing_preview.h"

#include <QWidget>

#include <map>
#include <string>

class QLabel;
class QSlider;

namespace tc {

class ColorWell;
struct EditorState;

// "◆ Compositing Tools" in the Layer Effects panel: five live sliders over the active layer
// (Apply records them, Reset puts the layer back) and the quick actions.
class CompositingSection : public QWidget {
    Q_OBJECT
public:
    CompositingSection(EditorState& state, QWidget* parent = nullptr);
    CompositingPreview& preview() { return m_preview; }
    // The active layer may have changed.
    void activeLayerChanged() { m_preview.activeLayerChanged(); }

private:
    CompositingValues values() const;
    void zeroSliders();
    // A quick action edits the layer: an open preview is kept first.
    void quickAction(const std::function<void()>& action);

    EditorState& m_state;
    CompositingPreview m_preview;
    std::map<std::string, QSlider*> m_sliders;
    std::map<std::string, QLabel*> m_values;
    ColorWell* m_glow = nullptr;
    ColorWell* m_tint = nullptr;
    QSlider* m_reflect = nullptr;
};

} // namespace tc
