#pragma once

#include "core/editor_state.h"

#include <QString>

namespace tc {

struct DocumentReplacement;

// Project tabs: only the active tab's document is live; the others are parked as ProjectTab
// records whose layers share pixels with whoever else holds them (O(1) per layer).
// Interface thread only.
//
// Project ids follow documents, never tabs or positions: a tab record carries the id of the
// document parked in it, and the active tab's id is the live document's. A document that comes
// to be (a new tab, a new document, an opened image or file, a generator's output, a smart-object
// source) starts with an empty id, and the project store gives it a fresh one when it first saves
// it. Parking and restoring keep the id; nothing else changes it.

// The live document's project id (empty until it first saved). state.wsActiveProjectId mirrors it, but
// the active tab's record is authoritative: code that makes a tab without telling the store
// leaves state.wsActiveProjectId naming the document it parked.
QString _liveProjectId(const EditorState& state);
// Makes `id` the live document's, in the active tab and in state.wsActiveProjectId.
void _setLiveProjectId(EditorState& state, const QString& id);

// Counts a new tab and names it "Untitled " + the counter, skipping names that open tabs already
// carry (a tab restored from the store may be called "Untitled 2" in a later run).
QString _nextUntitledName(EditorState& state);

// The tab record of the live document: the active tab's name (or "Untitled"), its size, layers,
// active layer, view, colours and project id.
ProjectTab _snapshotProject(const EditorState& state);
// Stores the live document into the active tab (keeping the tab's name and smart-object
// reference). Nothing when there is no tab.
void _parkLiveDocument(EditorState& state);
// Makes a tab record the live document, with a history that starts with "Open".
void _restoreProject(EditorState& state, const ProjectTab& tab);

// A new tab "Untitled N" with a white 1200 x 800 document, made active.
void newTab(EditorState& state);
// Nothing when `index` is the active tab or out of range.
void switchTab(EditorState& state, int index);
// Writes a smart-object source tab back into its layer first; refuses to close the last tab.
void closeTab(EditorState& state, int index);
// Ctrl+Tab and Ctrl+Shift+Tab: wrap around; nothing with fewer than two tabs.
void nextTab(EditorState& state);
void previousTab(EditorState& state);
// A non-blank name, trimmed, becomes the tab's name (no history entry). False when refused.
bool renameTab(EditorState& state, int index, const QString& name);
// Asks "Rename tab:" proposing the current name, then renameTab.
void renameTabPrompt(EditorState& state, int index);

// Opens the active smart object's source as a document in a new tab that writes back into the
// layer when closed. Nothing unless the active layer is a smart object with a source.
void editSmartObjectSource(EditorState& state);

// For paths that open their document in a new tab (open image, generators): parks the live
// document and appends an active tab named `name` (or "Untitled N" when empty) with a fresh id,
// for the document that replaces the live one right after. The first tab of a run does not count
// in the tab counter.
void _openTabForNextDocument(EditorState& state, const QString& name);
// _openTabForNextDocument, then replaceDocument.
void openDocumentInNewTab(EditorState& state, DocumentReplacement document, const QString& name);

} // namespace tc
