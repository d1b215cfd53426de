#pragma once

#include <QByteArray>
#include <QString>

namespace tc {

struct EditorState;

// Project files as commands: Save Project, Save Project As and Open Project. Interface thread;
// the reading, decoding and encoding run as background tasks (core/background_task.h), so the
// document changes when the task finishes.
//
// The live document remembers the project file it came from or was last saved to
// (EditorState::_projectFile): Save writes there without asking.

// The active tab's name with every character other than ASCII letters, digits, "_", "-", "."
// and blank removed ("project" when nothing remains or there is no tab), + ".tcm".
QString projectFileName(const EditorState& state);
// Writes the live document to `path`, reports "Project saved: " + the file's name, marks the
// document clean and makes `path` its project file. A failure says why and changes nothing.
void saveProject(EditorState& state, const QString& path);

// Open Project: replaces the live document in the current tab (which keeps its name) and records
// "Load Project"; the document gets a fresh project id, and what a pending auto-save would have
// written for the document it replaces is written first. A file that does not open is reported
// as `Error loading project "name"` with the reason when there is one more precise than that,
// and leaves the document, history and tabs as they were.
void loadProject(EditorState& state, const QString& path);
// The project as a document of its own, in a new active tab named after the file (the first tab
// when there is none yet).
void openProjectInNewTab(EditorState& state, const QString& path);
void loadProjectBytes(EditorState& state, const QByteArray& bytes);

// ".tcm" and ".json", the suffixes project files are recognised by.
bool isProjectFileName(const QString& path);

} // namespace tc
