#pragma once

#include "core/layer.h"
#include "core/surface.h"
#include "imaging/filter_engine.h"
#include "imaging/filter_registry.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace tc {

struct EditorState;

// The one live preview behind every filter and adjustment dialog. Opening keeps the layer's
// pixels (a copy-on-write copy, so nothing is copied); every control change asks for a new
// generation, which a worker computes from those pixels while older generations still running
// are abandoned between bands. The interface thread only swaps the finished result in and asks
// for a redraw of the changed region, so a control change costs it next to nothing. Apply keeps
// what the newest generation shows (waiting for it when it is still being computed), so the
// applied pixels are the last preview's, seed and all.
//
// In adjustment edit mode ("_adj_" + the layer's index) there are no pixels to keep: each change
// writes the adjustment layer's parameters and redraws; Apply records "Edit Adjustment" and
// Cancel puts the parameters back.
//
// Interface thread only, except for the worker it owns.
class LivePreview : public QObject {
    Q_OBJECT
public:
    ~LivePreview() override;

    // A preview of `type` on the active layer; sets currentFilter. Nothing (and no change) for an
    // unknown type, without an active layer, on a group header or an empty filter region.
    static std::unique_ptr<LivePreview> open(EditorState& state, std::string_view type);
    // Edits the parameters of the adjustment layer at `index`; nothing when it is not one.
    static std::unique_ptr<LivePreview> editAdjustment(EditorState& state, int index);

    const FilterInfo* filter() const { return m_info; }
    bool isAdjustment() const { return m_info == nullptr; }
    // The dialog's title and the history label.
    QString title() const;
    // The layer's pixels as they were when the preview opened, and the region that changes.
    const Surface& original() const { return m_original; }
    QRect region() const { return m_region; }

    // A control changed. Random filters draw a new seed unless `settings` has one.
    void preview(FilterSettings settings);
    // Keeps the newest preview and records the history entry. When that preview is still being
    // computed, this returns at once and `closed` follows once it is shown.
    void apply();
    // Restores the pixels (or parameters) as they were when opened.
    void cancel();

    bool isOpen() const { return m_open; }
    // A preview or an Apply is waiting for the worker.
    bool busy() const { return m_open && m_shown != m_requested; }
    // Blocks until the newest preview is shown (and a waiting Apply done). For tests, benchmarks and
    // callers that need the pixels at once.
    void waitForPreview();

signals:
    void busyChanged(bool busy);
    // Share of the running generation done, 0..100, about ten times a second while it runs.
    void progressChanged(int percent);
    void previewShown();
    void closed(bool applied);

private:
    struct Job {
        uint64_t generation = 0;
        FilterSettings settings;
    };
    struct Result {
        uint64_t generation = 0;
        FilterOutcome outcome;
    };

    LivePreview(EditorState& state, LayerId layer);
    void startWorker();
    void stopWorker();
    void work();
    // Takes a finished result, if any, on the interface thread.
    void deliver();
    void commit();
    void finish(bool applied);
    void setBusy(bool busy);

    EditorState& m_state;
    LayerId m_layer;
    const FilterInfo* m_info = nullptr;
    QString m_title;
    Surface m_original;
    QRect m_region;
    std::shared_ptr<const QImage> m_coverage;
    Params m_paramsBackup; // adjustment edit mode
    bool m_open = true;
    bool m_applyPending = false;
    bool m_wasBusy = false;

    uint64_t m_shown = 0;                 // the generation the layer shows
    std::atomic<uint64_t> m_requested{0}; // the newest generation asked for
    std::atomic<int> m_progress{0};
    QTimer m_progressTimer;

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::optional<Job> m_job;
    std::optional<Result> m_result;
    Surface m_spare; // the preview the layer showed before the newest, handed back for reuse
    bool m_stop = false;
    std::thread m_worker;
};

} // namespace tc
