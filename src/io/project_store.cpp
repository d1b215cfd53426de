#include "io/project_store.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/tabs.h"
#include "io/data_url.h"
#include "io/image_codec.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

constexpr int kThumbnailSide = 240;
constexpr double kThumbnailQuality = 0.5;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Read, change and write the recent list in one transaction, so that an auto-save committing
// on another thread cannot slip in between.
bool updateRecent(LocalStore& store, const std::function<bool(std::vector<RecentEntry>&)>& change)
{
    return store.transaction([&] {
        std::vector<RecentEntry> list = recentFromJson(store.get(kRecentProjectsKey).value_or(QString()));
        return change(list) && store.set(kRecentProjectsKey, recentToJson(list));
    });
}

Layer whiteBackground(int w, int h)
{
    Layer background("Background", w, h);
    background.canvas.fill(0xffffffff);
    return background;
}

DocumentReplacement blankDocument(int w, int h)
{
    if (!isValidSurfaceSize(w, h))
        w = 1200, h = 800;
    DocumentReplacement r;
    r.docW = w;
    r.docH = h;
    r.layers.push_back(whiteBackground(w, h));
    r.historyLabel = "New Document";
    return r;
}

void nameActiveTab(EditorState& state, const QString& name)
{
    if (state.activeTabIdx < 0 || state.activeTabIdx >= int(state.projects.size()))
        return;
    const QString trimmed = name.trimmed();
    state.projects[state.activeTabIdx].name = trimmed.isEmpty() ? QStringLiteral("Untitled") : trimmed;
    notify(state, DocumentChange::Kind::Tabs);
}

// The tab holding the document of `id`, live or parked; -1 when none.
int tabOfProject(const EditorState& state, const QString& id)
{
    if (id.isEmpty())
        return -1;
    for (int i = 0; i < int(state.projects.size()); ++i) {
        const QString held = i == state.activeTabIdx ? _liveProjectId(state) : state.projects[i].projectId;
        if (held == id)
            return i;
    }
    return -1;
}

int sideOf(const QJsonValue& v)
{
    const double d = v.toDouble(0);
    return std::isfinite(d) && std::abs(d) < 1e9 ? int(d) : 0;
}

} // namespace

QString newProjectId()
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return "proj_" + QString::number(nowMs()) + "_" + suffix;
}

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

bool wsAddRecent(const QString& name, int width, int height, const QString& thumb, const QString& id)
{
    const RecentEntry entry{id, name, width, height, thumb, nowMs()};
    return updateRecent(localStore(), [&](std::vector<RecentEntry>& list) {
        list = withRecentEntry(std::move(list), entry);
        return true;
    });
}

bool wsRenameRecent(int index, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    return updateRecent(localStore(), [&](std::vector<RecentEntry>& list) {
        if (index < 0 || index >= int(list.size()))
            return false;
        list[index].name = trimmed;
        return true;
    });
}

std::optional<QString> wsDuplicateRecent(int index)
{
    LocalStore& store = localStore();
    std::optional<QString> made;
    const bool ok = updateRecent(store, [&](std::vector<RecentEntry>& list) {
        if (index < 0 || index >= int(list.size()))
            return false;
        RecentEntry copy = list[index];
        copy.id = newProjectId();
        copy.name += " Copy";
        copy.date = nowMs();
        if (!store.copyProject(list[index].id, copy.id))
            return false;
        made = copy.id;
        list.insert(list.begin() + index + 1, std::move(copy));
        if (int(list.size()) > kMaxRecentProjects)
            list.resize(kMaxRecentProjects);
        return true;
    });
    return ok ? made : std::nullopt;
}

bool wsDeleteRecent(int index)
{
    LocalStore& store = localStore();
    return updateRecent(store, [&](std::vector<RecentEntry>& list) {
        if (index < 0 || index >= int(list.size()))
            return false;
        if (!list[index].id.isEmpty() && !store.deleteProject(list[index].id))
            return false;
        list.erase(list.begin() + index);
        return true;
    });
}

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
    const bool written = writeProjectJson(buffer, document, [&](QIODevice& out, const Surface& image) {
        auto encoded = encodePngCached(image);
        if (!encoded) {
            failure = encoded.error();
            return false;
        }
        stored.images.emplace(encoded->hash, encoded->png);
        return out.write("\"" + encoded->hash + "\"") == encoded->hash.size() + 2;
    });
    buffer.close();
    if (!written)
        return failure.value_or(Error{"Could not encode the project"});
    return stored;
}

Result<ProjectDocument> projectFromStored(const StoredProject& stored)
{
    return readProjectJson(stored.record, [&](const QString& value) -> Result<Surface> {
        const QByteArray hash = value.toLatin1();
        const auto it = stored.images.find(hash);
        if (it == stored.images.end())
            return Error{"A layer image is missing from the store"};
        auto surface = decodeLayerImage(it->second);
        if (surface)
            rememberEncodedImage(*surface, it->second, hash);
        return surface;
    });
}

QString projectThumbnail(const ProjectDocument& document)
{
    if (!isValidSurfaceSize(document.docW, document.docH))
        return {};
    const double s = std::min(1.0, double(kThumbnailSide) / std::max(document.docW, document.docH));
    const int w = std::max(1, int(std::lround(document.docW * s)));
    const int h = std::max(1, int(std::lround(document.docH * s)));
    Surface thumb(w, h);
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
        canvas.scale(double(w) / document.docW, double(h) / document.docH);
        _drawLayers(scratch, canvas, false);
    }
    const auto jpeg = encodeImage(thumb, ImageFormat::Jpeg, kThumbnailQuality);
    return jpeg ? toDataUrl("image/jpeg", *jpeg) : QString();
}

bool storeProjectAndRecent(LocalStore& store, const QString& id, const StoredProject& stored, const RecentEntry& entry)
{
    return store.transaction([&] {
        if (!store.putProject(id, stored, entry.date))
            return false;
        std::vector<RecentEntry> list = recentFromJson(store.get(kRecentProjectsKey).value_or(QString()));
        return store.set(kRecentProjectsKey, recentToJson(withRecentEntry(std::move(list), entry)));
    });
}

bool wsSaveProjectData(const QString& id, const ProjectDocument& document)
{
    const auto stored = storedProjectOf(document);
    return stored && localStore().putProject(id, *stored, nowMs());
}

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

void wsOpenProject(EditorState& state, int cardIndex)
{
    const std::vector<RecentEntry> list = wsRecentProjects();
    if (cardIndex < 0 || cardIndex >= int(list.size()))
        return;
    const RecentEntry& entry = list[cardIndex];

    // Two live copies of one record would write over each other: show the open one.
    if (const int open = tabOfProject(state, entry.id); open >= 0) {
        switchTab(state, open);
        if (!state.editorShown)
            launchEditor(state);
        nameActiveTab(state, entry.name);
        return;
    }

    auto loaded = entry.id.isEmpty() ? Result<std::optional<ProjectDocument>>(std::nullopt) : wsLoadProjectData(entry.id);
    if (loaded && *loaded) {
        replaceDocument(state, toReplacement(std::move(**loaded), "Restore Project"));
    } else {
        replaceDocument(state, blankDocument(entry.width, entry.height));
        if (!loaded)
            toast(state, QStringLiteral("The saved project could not be read \u2014 opened a blank document"));
    }
    _setLiveProjectId(state, entry.id.isEmpty() ? newProjectId() : entry.id);
    nameActiveTab(state, entry.name);
}

void wsCreateProject(EditorState& state, int width, int height, const QString& name)
{
    if (!isValidSurfaceSize(width, height))
        return;
    const QString id = newProjectId();
    replaceDocument(state, blankDocument(width, height));
    _setLiveProjectId(state, id);
    nameActiveTab(state, name);
    wsAddRecent(state.projects.empty() ? QStringLiteral("Untitled") : state.projects[state.activeTabIdx].name, width,
                height, QString(), id);
}

bool wsOpenImageFile(EditorState& state, const QString& path)
{
    auto image = decodeImageFile(path);
    if (!image)
        return false;
    const QFileInfo file(path);
    Layer layer;
    layer.name = file.fileName();
    layer.canvas = std::move(*image);
    DocumentReplacement r;
    r.docW = layer.width();
    r.docH = layer.height();
    r.layers.push_back(std::move(layer));
    r.historyLabel = "Open Image";
    replaceDocument(state, std::move(r));
    _setLiveProjectId(state, newProjectId());
    nameActiveTab(state, file.completeBaseName());
    // FIXME: store the before picture for the before/after compare once it exists.
    return true;
}

std::optional<QSize> wsNewProjectSize(const QString& widthText, const QString& heightText)
{
    auto side = [](const QString& text, int fallback) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        return !ok || v == 0 ? fallback : v;
    };
    const QSize size(side(widthText, 1920), side(heightText, 1080));
    if (!isValidSurfaceSize(size.width(), size.height()))
        return std::nullopt;
    return size;
}

} // namespace tc
