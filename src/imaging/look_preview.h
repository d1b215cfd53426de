#pragma once

#include "core/layer.h"
#include "core/surface.h"

#include <QString>

#include <memory>

namespace tc {

struct EditorState;
class LookLibrary;

// The look browser's live preview of the active layer's whole surface (the selection is not
// consulted). Opening keeps the layer's pixels; every change recomputes the preview from them, so
// looks never pile up; Apply records "LUT: " + the look's name, Cancel puts the pixels back. The
// browser is modal, so nothing else edits the layer meanwhile. Interface thread only.
class LookPreview {
public:
    // showLUTBrowser's part: nothing, and "Select a layer first", without an active pixel layer.
    // Starts on "orig" at intensity 100 with the layer unchanged.
    static std::unique_ptr<LookPreview> open(EditorState& state, LookLibrary& library);

    const Surface& original() const { return m_backup; }
    const QString& selected() const { return m_selected; }
    int intensity() const { return m_intensity; }
    bool showsBefore() const { return m_before; }
    bool isOpen() const { return m_open; }

    // _lutPick, the Intensity slider (0..100) and _lutToggleBefore; each redraws the preview.
    void pick(const QString& id);
    void setIntensity(int percent);
    void setBefore(bool before);
    // applyLUT: with "orig" chosen this is cancel(); otherwise keeps the look at the intensity and
    // records "LUT: " + its name ("Custom" when the look is gone).
    void apply();
    // cancelLUT.
    void cancel();

private:
    LookPreview(EditorState& state, LookLibrary& library, LayerId layer, Surface backup);
    // _lutLivePreview.
    void show(bool before);

    EditorState& m_state;
    LookLibrary& m_library;
    LayerId m_layer;
    Surface m_backup;
    Surface m_spare; // a previous preview's memory, reused by the next one
    QString m_selected = "orig";
    int m_intensity = 100;
    bool m_before = false;
    bool m_open = true;
};

} // namespace tc
