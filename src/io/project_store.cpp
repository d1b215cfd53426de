/*
 * Stores projects in a local store and keeps the welcome screen's recent-projects list, and opens,
 * creates and imports documents from that screen. A project is saved as a JSON record in which
 * each layer image is written as the quoted hash of its PNG, with the PNG bytes kept beside it
 * under that hash; projectFromStored reverses this. The recent list is a compact JSON array stored
 * under one key, and every change to it is read, edited and written inside one store transaction,
 * together with any change to a project record. Opening and creating do their heavy work in a
 * background task. Their finish step then flushes any pending auto-save, replaces the document,
 * sets the live project id and names the active tab.
 */
#include "io/project_store.h"

#include "core/background_task.h"
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/tabs.h"
#include "io/auto_save.h"
#include "io/data_url.h"
#include "io/image_commands.h"
#include "io/image_codec.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tc {
namespace {

// Longest side in pixels of a project thumbnail; smaller documents are not enlarged.
constexpr int kThumbnailSide = 240;
// JPEG quality handed to encodeImage for thumbnails.
constexpr double kThumbnailQuality = 0.5;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Read, change and write the recent list in one transaction, so that an auto-save committing
// on another thread cannot slip in between.
bool updateRecent(LocalStore& store, const std::function<bool(std::vector<RecentEntry>&)>& change)
{
    // set runs only when change returns true, and the transaction receives the combined result.
    return store.transaction([&] {
        // A missing key or text that is not a JSON array gives an empty list.
        std::vector<RecentEntry> list = recentFromJson(store.get(kRecentProjectsKey).value_or(QString()));
        return change(list) && store.set(kRecentProjectsKey, recentToJson(list));
    });
}

DocumentReplacement blankDocument(int w, int h, TaskProgress& progress)
{
    // Invalid sizes, such as a 0 width that sideOf produced from a bad entry, fall back to 1200 ×
    // 800 so a blank document can still be made.
    if (!isValidSurfaceSize(w, h))
        w = 1200, h = 800;
    DocumentReplacement r;
    r.docW = w;
    r.docH = h;
    r.layers.push_back(_filledLayer("Background", w, h, 0xffffffff, progress));
    r.historyLabel = "New Document";
    return r;
}

void nameActiveTab(EditorState& state, const QString& name)
{
    // An index of -1 or one past the end changes nothing and sends no notification.
    if (state.activeTabIdx < 0 || state.activeTabIdx >= int(state.projects.size()))
        return;
    const QString trimmed = name.trimmed();
    // A name that is empty or only whitespace becomes "Untitled".
    state.projects[state.activeTabIdx].name = trimmed.isEmpty() ? QStringLiteral("Untitled") : trimmed;
    notify(state, DocumentChange::Kind::Tabs);
}

// The tab holding the document of `id`, live or parked; -1 when none.
int tabOfProject(const EditorState& state, const QString& id)
{
    if (id.isEmpty())
        return -1;
    for (int i = 0; i < int(state.projects.size()); ++i) {
        // The active tab's id is read from the live state rather than from its projects entry;
        // other tabs keep theirs in projectId.
        const QString held = i == state.activeTabIdx ? _liveProjectId(state) : state.projects[i].projectId;
        if (held == id)
            return i;
    }
    return -1;
}

// Reads a JSON number as a side length. Non-numbers, NaN, infinities and magnitudes of 1e9 or more
// give 0, so the int conversion cannot overflow. Fractions truncate toward zero: 640.9 gives 640
// and -3.5 gives -3.
int sideOf(const QJsonValue& v)
{
    const double d = v.toDouble(0);
    return std::isfinite(d) && std::abs(d) < 1e9 ? int(d) : 0;
}

} // namespace

// The millisecond timestamp orders ids in time. The six-character suffix, drawn from 36 symbols,
// gives 36^6 possibilities, which makes two ids created in the same millisecond unlikely to match.
QString newProjectId()
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return "proj_" + QString::number(nowMs()) + "_" + suffix;
}

// The id is written back even when it was already set, so on return the live document always holds
// a non-empty id.
QString ensureLiveProjectId(EditorState& state)
{
    QString id = _liveProjectId(state);
    if (id.isEmpty())
        id = newProjectId();
    _setLiveProjectId(state, id);
    return id;
}

// ---- recent projects ----

std::vector<RecentEntry> recentFromJson(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    std::vector<RecentEntry> list;
    if (!doc.isArray())
        return list;
    for (const QJsonValue& v : doc.array()) {
        // Non-object elements are skipped; missing fields become empty strings, sides of 0 and a
        // date of 0.
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        RecentEntry e;
        e.id = o.value("id").toString();
        e.name = o.value("name").toString();
        e.width = sideOf(o.value("width"));
        e.height = sideOf(o.value("height"));
        e.thumb = o.value("thumb").toString();
        e.date = o.value("date").toInteger(0);
        list.push_back(std::move(e));
    }
    return list;
}

QString recentToJson(const std::vector<RecentEntry>& entries)
{
    QJsonArray array;
    for (const RecentEntry& e : entries)
        array.append(QJsonObject{{"id", e.id},
                                 {"name", e.name},
                                 {"width", e.width},
                                 {"height", e.height},
                                 {"thumb", e.thumb},
                                 {"date", qint64(e.date)}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Moves entry to the head, dropping any older entry with the same id, then trims the tail to
// kMaxRecentProjects. For example, [A, B, C] with a new B becomes [B, A, C].
std::vector<RecentEntry> withRecentEntry(std::vector<RecentEntry> list, RecentEntry entry)
{
    std::erase_if(list, [&](const RecentEntry& e) { return e.id == entry.id; });
    list.insert(list.begin(), std::move(entry));
    if (int(list.size()) > kMaxRecentProjects)
        list.resize(kMaxRecentProjects);
    return list;
}

std::vector<RecentEntry> wsRecentProjects()
{
    return recentFromJson(localStore().get(kRecentProjectsKey).value_or(QString()));
}

// The entry is dated now, so it goes to the head of the list.
bool wsAddRecent(const QString& name, int width, int height, const QString& thumb, const QString& id)
{
    const RecentEntry entry{id, name, width, height, thumb, nowMs()};
    return updateRecent(localStore(), [&](std::vector<RecentEntry>& list) {
        list = withRecentEntry(std::move(list), entry);
        return true;
    });
}

// An empty id or blank name is refused before the store is touched. The list is written only if
// the stored record's rename succeeds, and the record is renamed even when the id is not listed.
bool wsRenameProject(const QString& id, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || id.isEmpty())
        return false;
    LocalStore& store = localStore();
    return updateRecent(store, [&](std::vector<RecentEntry>& list) {
        for (RecentEntry& e : list)
            if (e.id == id)
                e.name = trimmed;
        return store.renameProject(id, trimmed);
    });
}

// The original is found through wsProjectEntry, so a project that is stored but not listed can
// also be duplicated. The copy gets a fresh id, " Copy" added to its name and today's date.
std::optional<QString> wsDuplicateProject(const QString& id)
{
    const auto original = wsProjectEntry(id);
    if (!original)
        return std::nullopt;
    LocalStore& store = localStore();
    RecentEntry copy = *original;
    copy.id = newProjectId();
    copy.name += " Copy";
    copy.date = nowMs();
    const bool ok = updateRecent(store, [&](std::vector<RecentEntry>& list) {
        // If the copy or its rename fails, the list is left unwritten and no id is returned.
        if (!store.copyProject(id, copy.id) || !store.renameProject(copy.id, copy.name))
            return false;
        // Right after the original, or at the head when the original is no longer listed.
        const auto at = std::find_if(list.begin(), list.end(), [&](const RecentEntry& e) { return e.id == id; });
        // Duplicating B in [A, B, C] gives [A, B, B Copy, C]; the cap that follows may then drop
        // C.
        list.insert(at == list.end() ? list.begin() : at + 1, copy);
        if (int(list.size()) > kMaxRecentProjects)
            list.resize(kMaxRecentProjects);
        return true;
    });
    return ok ? std::optional<QString>(copy.id) : std::nullopt;
}

bool wsDeleteProject(const QString& id)
{
    if (id.isEmpty())
        return false;
    LocalStore& store = localStore();
    // The entry is removed from the list, but the list is written only if the record was deleted.
    return updateRecent(store, [&](std::vector<RecentEntry>& list) {
        std::erase_if(list, [&](const RecentEntry& e) { return e.id == id; });
        return store.deleteProject(id);
    });
}

// Merges the recent list with every stored record that is not listed, so projects that fell off
// the capped list still appear. A listed entry wins over its stored info. The result is sorted
// newest first, and the stable sort keeps entries with equal dates in their merged order.
std::vector<RecentEntry> wsAllProjects()
{
    std::vector<RecentEntry> all = wsRecentProjects();
    for (const StoredProjectInfo& info : localStore().projectInfos()) {
        const auto listed = std::find_if(all.begin(), all.end(), [&](const RecentEntry& e) { return e.id == info.id; });
        if (listed != all.end())
            continue;
        all.push_back(RecentEntry{info.id, info.name.isEmpty() ? QStringLiteral("Untitled") : info.name, info.width,
                                  info.height, info.thumb, info.savedAt});
    }
    std::stable_sort(all.begin(), all.end(), [](const RecentEntry& a, const RecentEntry& b) { return a.date > b.date; });
    return all;
}

int highestUntitledNumber()
{
    // Only names that are exactly "Untitled" plus 1 to 9 digits count, so toInt cannot overflow.
    // "Untitled 3" and "Untitled 12" give 12, while "Untitled 3 Copy" is ignored.
    static const QRegularExpression untitled("^Untitled (\\d{1,9})$");
    int highest = 0;
    for (const RecentEntry& e : wsAllProjects())
        if (const auto m = untitled.match(e.name); m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    return highest;
}

std::optional<RecentEntry> wsProjectEntry(const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    // Searches the merged list, so ids that exist only in the store are found too.
    for (RecentEntry& e : wsAllProjects())
        if (e.id == id)
            return std::move(e);
    return std::nullopt;
}

// Integer division rounds down: an age of 90 minutes, 5,400,000 ms, gives 1 and so "1h ago". A
// date in the future gives a negative age and shows "just now". From 30 days on, the date is shown
// in the system locale's short format.
QString recentAgeText(qint64 dateMs, qint64 now)
{
    const qint64 age = now - dateMs;
    constexpr qint64 kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
    if (age < kMinute)
        return "just now";
    if (age < kHour)
        return QString::number(age / kMinute) + "m ago";
    if (age < kDay)
        return QString::number(age / kHour) + "h ago";
    if (age < 30 * kDay)
        return QString::number(age / kDay) + "d ago";
    return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(dateMs).date(), QLocale::ShortFormat);
}

// Gives text such as "1920×1080 · 5m ago".
QString recentCardLine(const RecentEntry& entry, qint64 now)
{
    return QString::number(entry.width) + QStringLiteral("\u00d7") + QString::number(entry.height) +
           QStringLiteral(" \u00b7 ") + recentAgeText(entry.date, now);
}

// ---- records ----

Result<StoredProject> storedProjectOf(const ProjectDocument& document)
{
    StoredProject stored;
    QBuffer buffer(&stored.record);
    buffer.open(QIODevice::WriteOnly);
    std::optional<Error> failure;
    // Each image handed to the callback is written into the JSON as its quoted PNG hash, and its
    // bytes go into stored.images under that hash, so identical images are kept once.
    const bool written = writeProjectJson(buffer, document, [&](QIODevice& out, const Surface& image) {
        auto encoded = encodePngCached(image);
        if (!encoded) {
            failure = encoded.error();
            return false;
        }
        stored.images.emplace(encoded->hash, encoded->png);
        // Succeeds only when all of the hash bytes and both quote marks were written.
        return out.write("\"" + encoded->hash + "\"") == encoded->hash.size() + 2;
    });
    buffer.close();
    if (!written)
        return failure.value_or(Error{"Could not encode the project"});
    return stored;
}

Result<ProjectDocument> projectFromStored(const StoredProject& stored)
{
    // The string read where an image belongs is used as a hash key into stored.images; a hash with
    // no entry is an error.
    return readProjectJson(stored.record, [&](const QString& value, ImageKinds kinds) -> Result<Surface> {
        const QByteArray hash = value.toLatin1();
        const auto it = stored.images.find(hash);
        if (it == stored.images.end())
            return Error{"A layer image is missing from the store"};
        auto surface = decodeLayerImage(it->second, kinds);
        if (surface)
            rememberEncodedImage(*surface, it->second, hash);
        return surface;
    });
}

QString projectThumbnail(const ProjectDocument& document)
{
    if (!isValidSurfaceSize(document.docW, document.docH))
        return {};
    // The scale is capped at 1. A 4000 × 2000 document gives s = 240 / 4000 = 0.06 and a 240 × 120
    // thumbnail, while a 100 × 50 document stays 100 × 50.
    const double s = std::min(1.0, double(kThumbnailSide) / std::max(document.docW, document.docH));
    const int w = std::max(1, int(std::lround(document.docW * s)));
    const int h = std::max(1, int(std::lround(document.docH * s)));
    Surface thumb(w, h);
    // If the surface cannot be allocated, no thumbnail is made and an empty string is returned.
    if (thumb.isNull())
        return {};
    {
        // A scratch state of this thread: _drawLayers reads layers and keeps temporaries in it.
        EditorState scratch;
        scratch.docW = document.docW;
        scratch.docH = document.docH;
        scratch.layers = document.layers;
        Canvas2D canvas(thumb);
        canvas.setImageSmoothingEnabled(true);
        canvas.setImageSmoothingQuality(SmoothingQuality::High);
        // Separate x and y factors map the document exactly onto the rounded thumbnail size.
        canvas.scale(double(w) / document.docW, double(h) / document.docH);
        _drawLayers(scratch, canvas, false);
    }
    const auto jpeg = encodeImage(thumb, ImageFormat::Jpeg, kThumbnailQuality);
    // An empty string stands for no thumbnail when JPEG encoding fails.
    return jpeg ? toDataUrl("image/jpeg", *jpeg) : QString();
}

bool storeProjectAndRecent(LocalStore& store, const QString& id, const StoredProject& stored, const RecentEntry& entry)
{
    return store.transaction([&] {
        // The entry's date, name and thumbnail are saved with the record. If the put fails, the
        // recent list is not touched.
        if (!store.putProject(id, stored, entry.date, entry.name, entry.thumb))
            return false;
        std::vector<RecentEntry> list = recentFromJson(store.get(kRecentProjectsKey).value_or(QString()));
        return store.set(kRecentProjectsKey, recentToJson(withRecentEntry(std::move(list), entry)));
    });
}

bool wsSaveProjectData(const QString& id, const ProjectDocument& document)
{
    const auto stored = storedProjectOf(document);
    // Writes only the record and leaves the recent list alone. If encoding fails, the store is not
    // touched.
    return stored && localStore().putProject(id, *stored, nowMs());
}

// There are three outcomes: an error when the store read or decoding fails, an empty optional when
// there is no record for the id, and otherwise the document.
Result<std::optional<ProjectDocument>> wsLoadProjectData(const QString& id)
{
    auto stored = localStore().getProject(id);
    if (!stored)
        return stored.error();
    if (!*stored)
        return std::optional<ProjectDocument>();
    auto document = projectFromStored(**stored);
    if (!document)
        return document.error();
    return std::optional<ProjectDocument>(std::move(*document));
}

bool wsDeleteProjectData(const QString& id)
{
    return localStore().deleteProject(id);
}

// ---- welcome screen ----

void wsOpenProject(EditorState& state, const QString& id)
{
    // An id that is neither listed nor stored does nothing.
    const std::optional<RecentEntry> found = wsProjectEntry(id);
    if (!found)
        return;
    const RecentEntry entry = *found;

    // Two live copies of one record would write over each other: show the open one.
    if (const int open = tabOfProject(state, entry.id); open >= 0) {
        switchTab(state, open);
        if (!state.editorShown)
            launchEditor(state);
        // The tab takes the name from the list, so a rename made on the welcome screen shows up.
        nameActiveTab(state, entry.name);
        return;
    }

    struct Loaded {
        std::optional<ProjectDocument> document;
        bool unreadable = false;
        DocumentReplacement blank;
    };
    // The work and finish closures share this object: work fills it, and finish reads it
    // afterwards.
    auto loaded = std::make_shared<Loaded>();
    BackgroundTask task;
    task.label = "Opening " + entry.name + "\u2026";
    task.work = [loaded, entry](TaskProgress& progress) {
        auto record = wsLoadProjectData(entry.id);
        if (record && *record)
            loaded->document = std::move(**record);
        else
            loaded->blank = blankDocument(entry.width, entry.height, progress);
        // A missing record and an unreadable one both produce a blank of the listed size; only a
        // read or decode error counts as unreadable.
        loaded->unreadable = !record;
    };
    task.finish = [&state, loaded, entry] {
        // Done before the document and live id change, while the outgoing document is still live.
        flushPendingAutoSave(state);
        if (loaded->document) {
            replaceDocument(state, toReplacement(std::move(*loaded->document), "Restore Project"));
            _setLiveProjectId(state, entry.id);
        } else {
            replaceDocument(state, std::move(loaded->blank));
            // A record that cannot be read is never written over: the stand-in gets an id of its
            // own, is stored only once edited, and the record stays until the user deletes it.
            _setLiveProjectId(state, loaded->unreadable ? newProjectId() : entry.id);
            // Set to true only for an unreadable record, and cleared for a missing one.
            state._placeholder = loaded->unreadable;
            if (loaded->unreadable)
                toast(state, "Cannot open \"" + entry.name +
                                 "\": the saved project cannot be read. It is kept until you delete it; a blank document "
                                 "opened instead");
        }
        nameActiveTab(state, entry.name);
    };
    runTask(state, std::move(task));
}

void wsCreateProject(EditorState& state, int width, int height, const QString& name)
{
    // An invalid size returns without starting a task.
    if (!isValidSurfaceSize(width, height))
        return;
    auto blank = std::make_shared<DocumentReplacement>();
    BackgroundTask task;
    task.label = QString("Creating a %1 \u00d7 %2 project\u2026").arg(width).arg(height);
    task.work = [blank, width, height](TaskProgress& progress) { *blank = blankDocument(width, height, progress); };
    task.finish = [&state, blank, name, width, height] {
        // A missing or null first layer means allocation failed. The current document, its id and
        // any pending auto-save are then left as they were.
        if (blank->layers.empty() || blank->layers[0].canvas.isNull()) {
            toast(state, "Not enough memory for a project of this size");
            return;
        }
        flushPendingAutoSave(state);
        const QString id = newProjectId();
        replaceDocument(state, std::move(*blank));
        _setLiveProjectId(state, id);
        nameActiveTab(state, name);
        // Lists the name after nameActiveTab has trimmed it or defaulted it to "Untitled", with no
        // thumbnail yet.
        wsAddRecent(state.projects.empty() ? QStringLiteral("Untitled") : state.projects[state.activeTabIdx].name,
                    width, height, QString(), id);
    };
    runTask(state, std::move(task));
}

void wsOpenImageFile(EditorState& state, const QString& path)
{
    // The image takes the active tab, as a project of its own.
    openImageFile(state, path, [](EditorState& s, const QString& tabName) {
        // Flushed while the previous project's id is still live, before a new id replaces it.
        flushPendingAutoSave(s);
        _setLiveProjectId(s, newProjectId());
        nameActiveTab(s, tabName);
    });
    // FIXME: store the before picture for the before/after compare once it exists.
}

Result<QSize> wsNewProjectSize(const QString& widthText, const QString& heightText)
{
    // Empty or non-integer text, such as "12.5", and the value 0 fall back to the default.
    // Negative values and values above kMaxSurfaceSide are rejected. For example, " 800 " gives
    // 800, "" gives 1920 for the width, and "-5" gives an error.
    auto side = [](const QString& text, int fallback) -> std::optional<int> {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok || v == 0)
            return fallback;
        if (v < 1 || v > kMaxSurfaceSide)
            return std::nullopt;
        return int(v);
    };
    const auto w = side(widthText, 1920), h = side(heightText, 1080);
    // Either side being out of range rejects both, with one message.
    if (!w || !h)
        return Error{"Width and height must be whole numbers from 1 to " + std::to_string(kMaxSurfaceSide) + " px"};
    return QSize(*w, *h);
}

} // namespace tc
