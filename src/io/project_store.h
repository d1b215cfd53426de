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
// Every project the welcome screen reaches ("All projects…"): each recent entry (a project not
// saved yet has only its entry) and each stored record, the most recent first. A record off the
// recent list shows the name and thumbnail it was last saved with.
std::vector<RecentEntry> wsAllProjects();
// The largest N of the projects named "Untitled N", 0 when none: new documents count on from it,
// so that their names do not repeat those in the store.
int highestUntitledNumber();
// The entry of `id` in wsAllProjects().
std::optional<RecentEntry> wsProjectEntry(const QString& id);

// Card menu actions, by project id: auto-save reorders the list under an open menu. Rename: a
// non-blank name, trimmed, replaces the entry's name and the stored record's shown name.
// Duplicate: a new id, an entry named name + " Copy" with the current time right after the
// original (at the head when the original is off the list), and a copy of the stored record when
// there is one; gives the new id. Delete: the stored record and the entry.
bool wsRenameProject(const QString& id, const QString& name);
std::optional<QString> wsDuplicateProject(const QString& id);
bool wsDeleteProject(const QString& id);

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
//
// Each replaces the live document in the active tab, after handing what a pending auto-save would
// write to the store. The record is read and decoded, and a large blank page made, as a
// background task (core/background_task.h).

// Opens the project `id` named after its entry, recording "Restore Project". A document already
// open in a tab under that id is switched to instead. No record: a blank white document of the
// entry's size ("New Document"). A record that cannot be read is said so and never written over:
// a blank stand-in with an id of its own opens, stored only once it is edited.
void wsOpenProject(EditorState& state, const QString& id);
// A new project: a fresh id, a white width x height document in the active tab named `name` (or
// "Untitled"), "New Document", and a recent entry without thumbnail at once.
void wsCreateProject(EditorState& state, int width, int height, const QString& name);
// An image dropped on the welcome screen: a fresh id, one layer named after the file, "Open
// Image", the tab named after the file without its last extension. A file that does not open is
// reported and changes nothing.
void wsOpenImageFile(EditorState& state, const QString& path);
// The Create New Project dialog's size fields: empty, unreadable or 0 gives 1920 x 1080; a value
// below 1 or beyond 16000 is refused with a message that says the range (the dialog stays open).
Result<QSize> wsNewProjectSize(const QString& widthText, const QString& heightText);

} // namespace tc
