#pragma once

#include "core/layer.h"
#include "core/pending_edit.h"
#include "imaging/compositing_tools.h"
#include "imaging/preview_runner.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tc {

struct EditorState;

// The compositing sliders' values; 0 leaves an effect out.
struct CompositingValues {
    int edgeGlow = 0, feather = 0, colorMatch = 0, colorTint = 0, defringe = 0;
    QString glow = "#ff8844", tint = "#ff8844";
};

// The live preview behind the compositing sliders. The first change keeps the active layer's
// pixels, tied to that layer's identity; every change recomputes from them, so effects never
// pile up. It is a pending edit of the document: switching layers, undo, redo, tabs and document
// replacement put the kept pixels back first (as Reset does, without a notification); any other
// recorded edit records the preview first as "Compositing". Nothing is written into a layer
// that no longer shows the preview. The effects are computed by a PreviewRunner, so dragging a
// slider over a large layer leaves the interface free; only the newest values are shown.
class CompositingPreview {
public:
    explicit CompositingPreview(EditorState& state);
    ~CompositingPreview();
    CompositingPreview(const CompositingPreview&) = delete;
    CompositingPreview& operator=(const CompositingPreview&) = delete;

    bool isOpen() const { return m_pending != nullptr; }
    LayerId layer() const { return m_pending ? m_pending->layer : 0; }

    // _compPreview: the active layer from its kept pixels with the five effects, in order
    // defringe, feather, colour match, tint, edge glow.
    void preview(const CompositingValues& values);
    // Blocks until the newest values are shown (tests, and Apply).
    void waitForPreview();
    // _compApply: keeps the newest preview and records "Compositing".
    void apply();
    // _compReset: puts the kept pixels back; no history.
    void reset();
    // The active layer may have changed: a preview of another layer is put back.
    void activeLayerChanged();

    // Runs whenever the preview ends (applied, reset or put back): the sliders read 0 again.
    std::function<void()> ended;

private:
    void show(Surface picture);
    void putBack();
    void close();
    void recordFirst(EditorState& state);

    EditorState& m_state;
    std::shared_ptr<PendingEdit> m_pending;
    Surface m_shown; // what the layer shows while previewing
    // Colour match's target, the mean of what lies below, taken once per preview.
    std::optional<std::optional<Rgb8>> m_matchTarget;
    PreviewRunner m_runner;
};

} // namespace tc
