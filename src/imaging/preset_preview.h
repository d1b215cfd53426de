#pragma once

#include "core/layer.h"
#include "core/pending_edit.h"
#include "core/surface.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tc {

struct EditorState;
struct EffectPreset;

// The effect presets' preview on one layer (held by identity) with its intensity bar. It is a
// pending edit of the document and the bar is not modal: any other edit that is recorded first
// records the preview as its own entry ("Preset: " + name) holding the document as it was before
// that edit, so the two entries stay apart; undo, redo, a History row, a tab switch, a document
// replacement and deleting the layer cancel it silently. Nothing is written into a layer that no
// longer shows the preview. Interface thread only.
class PresetPreview {
public:
    explicit PresetPreview(EditorState& state);
    ~PresetPreview();
    PresetPreview(const PresetPreview&) = delete;
    PresetPreview& operator=(const PresetPreview&) = delete;

    // _applyPreset: an unknown id does nothing; "No active layer" without one; "Nothing to apply
    // to" for an empty region (the selection's rectangle cut to the layer, else the whole layer).
    // A running preview is cancelled silently first; the new one starts at intensity 100.
    bool start(std::string_view presetId);
    // _fxPreviewPreset at 0..100, always from the kept pixels.
    void setIntensity(int percent);
    // _applyPresetCommit: records "Preset: " + name and says "Applied: " + name.
    void commit();
    // _cancelPreset: puts the kept pixels back and, unless silent, says "Preset cancelled".
    void cancel(bool silent = false);

    bool isRunning() const { return m_pending != nullptr; }
    const EffectPreset* preset() const { return m_preset; }
    int intensity() const { return m_intensity; }
    LayerId layer() const { return m_pending ? m_pending->layer : 0; }
    QRect region() const { return m_region; }

    // Runs whenever a preview ends, however it ends: the bar hides.
    std::function<void()> ended;

private:
    void show();
    void putBack();
    void close();
    void recordFirst(EditorState& state);

    EditorState& m_state;
    std::shared_ptr<PendingEdit> m_pending;
    const EffectPreset* m_preset = nullptr;
    QRect m_region;
    int m_intensity = 100;
    Surface m_shown; // what the layer shows while previewing
    // The document when the preview started, for recording the preview on its own.
    std::vector<Layer> m_layersBefore;
    int m_docW = 0, m_docH = 0, m_activeBefore = 0;
};

} // namespace tc
