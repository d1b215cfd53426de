/*
 * Saves and opens projects as background tasks: the work lambda reads or writes on a worker, and
 * the finish lambda applies the outcome to the EditorState. The two lambdas pass the Result
 * through a shared optional that work fills and finish reads. Every load goes through runLoad,
 * which differs only in the read function and in whether the document replaces the current tab or
 * gets a new one. openLoaded then installs the document and records its path as the project file.
 * Saving first takes a snapshot of the live document on the calling thread, then writes that
 * snapshot on the worker.
 */
#include "io/project_commands.h"

#include "core/background_task.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/tabs.h"
#include "io/auto_save.h"
#include "io/project_file.h"
#include "io/save_file.h"

#include <QFileInfo>

#include <memory>
#include <optional>

namespace tc {
namespace {

// Same text as kErrorLoadingProject; loadFailure compares against it so the reason is not said
// twice.
constexpr const char* kBadProject = "Error loading project";

using Loaded = std::optional<Result<ProjectDocument>>;

// How a project opened: in the live document's tab, or in a tab of its own.
enum class Into { CurrentTab, NewTab };

// For "a.tcm", the error "File not found" gives `Error loading project "a.tcm": File not found`,
// while the generic error gives only `Error loading project "a.tcm"`; an empty name (a byte load)
// drops the quoted part.
QString loadFailure(const QString& fileName, const Error& error)
{
    const QString why = QString::fromStdString(error.message);
    QString message = kBadProject;
    if (!fileName.isEmpty())
        message += " \"" + fileName + "\"";
    return why == kBadProject ? message : message + ": " + why;
}

void openLoaded(EditorState& state, ProjectDocument document, const QString& path, Into into)
{
    // The document is moved into the replacement, so the history step carries its layers without a
    // copy.
    DocumentReplacement replacement = toReplacement(std::move(document), "Load Project");
    if (into == Into::NewTab) {
        // The tab is named without the last suffix: "art.v2.tcm" gives "art.v2".
        openDocumentInNewTab(state, std::move(replacement), QFileInfo(path).completeBaseName());
    } else {
        // The record of the document going away gets its last edits before another takes its tab.
        flushPendingAutoSave(state);
        replaceDocument(state, std::move(replacement));
        // Another document now lives in this tab: it must not write over the record of the one it
        // replaced.
        _setLiveProjectId(state, QString());
    }
    // Set in both cases; a load from bytes passes an empty path, so the document then has no
    // project file.
    state._projectFile = path;
    toast(state, "Project loaded");
}

// `read` runs on the worker; it may report progress and stop early when the user cancels.
void runLoad(EditorState& state, const QString& path, std::function<Result<ProjectDocument>(TaskProgress&)> read, Into into)
{
    // Shared by both lambdas: work emplaces the read's Result, and finish takes it out.
    auto loaded = std::make_shared<Loaded>();
    const QString name = QFileInfo(path).fileName();
    BackgroundTask task;
    task.label = "Opening " + (name.isEmpty() ? QStringLiteral("project") : name) + "\u2026";
    task.work = [loaded, read = std::move(read)](TaskProgress& progress) { loaded->emplace(read(progress)); };
    // `state` is captured by reference, so the EditorState must outlive the task.
    task.finish = [&state, loaded, path, name, into] {
        // Work has stored a Result by the time finish runs, so the outer optional is dereferenced
        // directly.
        Result<ProjectDocument>& result = **loaded;
        if (!result) {
            toast(state, loadFailure(name, result.error()));
            return;
        }
        openLoaded(state, std::move(*result), path, into);
    };
    runTask(state, std::move(task));
}

// These checks give precise reasons that loadFailure appends, instead of the reader's generic
// failure.
Result<ProjectDocument> readPath(const QString& path, TaskProgress& progress)
{
    const QFileInfo file(path);
    if (!file.exists())
        return Error{"File not found"};
    if (!file.isFile())
        return Error{"Not a file"};
    // Adapts TaskProgress to the reader's progress and cancellation callbacks, both called on the
    // worker.
    return readProjectFile(path, [&](double f) { progress.set(f); }, [&] { return progress.cancelled(); });
}

} // namespace

QString projectFileName(const EditorState& state)
{
    const int i = state.activeTabIdx;
    // An index of -1 or beyond the tab list means no tab, which falls back to "project.tcm".
    const QString name = i >= 0 && i < int(state.projects.size()) ? state.projects[i].name : QString();
    const QString kept = sanitizeFileName(name);
    return (kept.isEmpty() ? QStringLiteral("project") : kept) + ".tcm";
}

void saveProject(EditorState& state, const QString& path)
{
    // With no layers there is nothing to save: no task runs and no toast is shown.
    if (state.layers.empty())
        return;
    // The snapshot is taken here, on the interface thread, so edits made while the worker writes
    // do not reach the file.
    auto document = std::make_shared<ProjectDocument>(projectDocumentOf(state));
    auto written = std::make_shared<std::optional<Result<void>>>();
    BackgroundTask task;
    task.label = "Saving " + QFileInfo(path).fileName() + "\u2026";
    // A half-written save cannot be abandoned.
    task.cancellable = false;
    task.work = [document, written, path](TaskProgress&) {
        written->emplace(writeProjectFile(path, *document));
        // The snapshot's pixels are released here, not on the interface thread.
        *document = ProjectDocument();
    };
    task.finish = [&state, written, path] {
        // On failure the project file and the clean flag stay as they were.
        if (!**written) {
            toast(state, QString::fromStdString((*written)->error().message));
            return;
        }
        state._projectFile = path;
        toast(state, "Project saved: " + QFileInfo(path).fileName());
        _markClean(state);
    };
    runTask(state, std::move(task));
}

void loadProject(EditorState& state, const QString& path)
{
    runLoad(state, path, [path](TaskProgress& progress) { return readPath(path, progress); }, Into::CurrentTab);
}

void openProjectInNewTab(EditorState& state, const QString& path)
{
    runLoad(state, path, [path](TaskProgress& progress) { return readPath(path, progress); }, Into::NewTab);
}

void loadProjectBytes(EditorState& state, const QByteArray& bytes)
{
    // `bytes` is captured by value, so the worker holds its own QByteArray however long the caller
    // keeps its copy.
    runLoad(state, QString(), [bytes](TaskProgress& progress) {
        return readProjectBytes(bytes, [&](double f) { progress.set(f); }, [&] { return progress.cancelled(); });
    }, Into::CurrentTab);
}

bool isProjectFileName(const QString& path)
{
    // Only the last suffix counts and case is ignored: "a.TAR.JSON" matches, and "a.tcm.bak" does
    // not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "tcm" || suffix == "json";
}

} // namespace tc
