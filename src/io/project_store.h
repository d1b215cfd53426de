#pragma once

#include "core/result.h"
#include "io/local_store.h"
#include "io/project_file.h"

#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct EditorState;

// The project store behind the welcome screen: one record per project id in the local store
// (see LocalStore) and the recent-projects list under the key "tc_recent_projects". Interface
// thread unless a function says otherwise; the functions use localStore() of the calling thread.
//
// Ids follow documents (core/tabs.h): the live document's id is its tab's, and a document that
// has none gets a fresh one from ensureLiveProjectId when first saved.

// "proj_" + milliseconds since 1970 + "_" + six characters of 0-9 and a-z.
QString newProjectId();
// The live document's project id, made now when it has none. Never one another tab holds.
QString ensureLiveProjectId(EditorState& state);

// ---- recent projects ----

inline constexpr const char* kRecentProjectsKey = "tc_recent_projects";
inline constexpr int kMaxRecentProjects = 30;

struct RecentEntry {
    QString id;
    QString name;
    int width = 0, height = 0;
    QString thumb; // JPEG data URL, or empty
    qint64 date = 0; // last save, milliseconds since 1970
    bool operator==(const RecentEntry&) const = default;
};

// The list reads as empty when its JSON is invalid; entries that are not objects are skipped.
std::vector<RecentEntry> recentFromJson(const QString& json);
QString recentToJson(const std::vector<RecentEntry>& entries);
// `entry` at the head, an older entry with its id removed, cut to kMaxRecentProjects.
std::vector<RecentEntry> withRecentEntry(std::vector<RecentEntry> list, RecentEntry entry);

// Newest first; empty when the store is missing or refuses.
std::vector<RecentEntry> wsRecentProjects();
// Puts an entry stamped with the current time at the head of the list. False when the store
// refused.
bool wsAddRecent(const QString& name, int width, int height, const QString& thumb, const QString& id);
// Card menu actions on the entry at `index`. Rename: a non-blank name, trimmed, replaces the
// entry's name only. Duplicate: a new id, an entry named name + " Copy" with the current time
// right after the original, and a copy of the stored record when there is one; gives the new
// id. Delete: the stored record and the entry.
bool wsRenameRecent(int index, const QString& name);
std::optional<QString> wsDuplicateRecent(int index);
bool wsDeleteRecent(int index);

// "just now", "Nm ago", "Nh ago", "Nd ago" (each rounded down), else the local short date.
QString recentAgeText(qint64 dateMs, qint64 nowMs);
// width + "×" + height + " · " + age, the card's second line.
QString recentCardLine(const RecentEntry& entry, qint64 nowMs);

// ---- records ----

// The stored form of a document: the project JSON with image hashes, and the PNG images
// (encoded through the cache, so unchanged pixels cost nothing). Reentrant.
Result<StoredProject> storedProjectOf(const ProjectDocument& document);
// Decodes a stored record (images in parallel), seeding the encoded-image cache. Reentrant.
Result<ProjectDocument> projectFromStored(const StoredProject& stored);
// The thumbnail of the recent list: the composited document scaled so that its larger side is
// at most 240 pixels (never enlarged), as a JPEG data URL of quality 0.5; empty on failure.
// Reentrant.
QString projectThumbnail(const ProjectDocument& document);
// Writes a record and its recent-list entry in one transaction of `store`.
bool storeProjectAndRecent(LocalStore& store, const QString& id, const StoredProject& stored, const RecentEntry& entry);

bool wsSaveProjectData(const QString& id, const ProjectDocument& document);
// Nothing when there is no record; an Error when the record cannot be read.
Result<std::optional<ProjectDocument>> wsLoadProjectData(const QString& id);
bool wsDeleteProjectData(const QString& id);

// ---- welcome screen ----

// Opens the recent entry at `cardIndex` in the active tab, named after the entry, recording
// "Restore Project". A document already open in a tab under that id is switched to instead. No
// record: a blank white document of the entry's size ("New Document"); a record that cannot be
// read does the same and says so.
void wsOpenProject(EditorState& state, int cardIndex);
// A new project: a fresh id, a white width x height document in the active tab named `name` (or
// "Untitled"), "New Document", and a recent entry without thumbnail at once.
void wsCreateProject(EditorState& state, int width, int height, const QString& name);
// An image dropped on the welcome screen: a fresh id, one layer named after the file, "Open
// Image", the tab named after the file without its last extension. False (and nothing changed)
// when the file does not decode.
bool wsOpenImageFile(EditorState& state, const QString& path);
// The Create New Project dialog's size fields: empty, unreadable or 0 gives 1920 x 1080; nothing
// when a value is negative or beyond 16000 (the dialog stays open).
std::optional<QSize> wsNewProjectSize(const QString& widthText, const QString& heightText);

} // namespace tc
