#pragma once

#include "core/background_task.h"
#include "core/layer.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace tc {

// What changed, so the interface knows what to re-read. The model never calls widgets; it
// announces changes and the interface observes.
struct DocumentChange {
    enum class Kind {
        Canvas,       // the picture changed inside `dirty` (document pixels; empty = everything)
        CanvasSize,   // the document size changed
        View,         // zoom or pan changed
        LayersPanel,  // layer list, names, selection or flags
        QuickFxPanel, // the active layer's quick effects
        HistoryPanel,
        FilterStackPanel,
        Tabs,
        Tool,
        ToolStatus, // what the status line says of the tool (EditorState::_toolStatus)
        ToolOptions, // a control of the options bar changed
        Colors,
        Palette, // the palette popup's grid or source
        Selection,
        Guides,      // guides or grid
        Overlays,    // tool previews and other drawing over the picture
        Rulers,      // rulers shown or hidden
        EditorShown, // the editor replaced the welcome screen, or the other way round
    };
    Kind kind;
    QRect dirty;
};

// Single-shot timers the model asks for. The interface runs them and calls back into the model
// (onRenderScaleTimer and friends) when they fire; starting one that runs restarts it.
enum class EditorTimer { RenderScale, AutoSave, LaunchRulers };

// The model's only way out to the interface; the base class does nothing, which is what
// headless use needs. Tests use a recording fake.
class EditorHooks {
public:
    virtual ~EditorHooks() = default;
    // A short message on the notification line.
    virtual void toast(const QString& message) { (void)message; }
    virtual void changed(const DocumentChange& change) { (void)change; }
    // Ask for _doComposite at the next display frame.
    virtual void requestFrame() {}
    virtual void startTimer(EditorTimer timer, int milliseconds) { (void)timer, (void)milliseconds; }
    virtual void stopTimer(EditorTimer timer) { (void)timer; }
    // A pending timer fires now instead of later; nothing when it is not pending. Used before the
    // live document is replaced, so that what the auto-save would write is not lost.
    virtual void flushTimer(EditorTimer timer) { (void)timer; }
    // Long work: see runTask.
    virtual void runTask(BackgroundTask task) { runTaskHere(task); }
    // A text prompt; nothing when cancelled.
    virtual std::optional<QString> prompt(const QString& message, const QString& proposed)
    {
        (void)message, (void)proposed;
        return std::nullopt;
    }
    // The canvas area's size in interface pixels, for fitting the document.
    virtual QSize canvasAreaSize() const { return QSize(1400, 800); }
};

} // namespace tc
