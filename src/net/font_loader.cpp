/*
 * Fetches web font families on demand, registers them with the application font database and tells
 * waiting callers how it went. request moves a family from Unrequested to Loading and queues its
 * waiter. nextAttempt fetches the stylesheet for the next axis variant, onStylesheet picks the
 * files, and fetchFace takes each from the cache or the network. acceptFile registers each file,
 * fileSettled counts the files down, and finish records Loaded or Failed and runs the waiters.
 * Families live in m_families under a trimmed lower-case key; registered faces are shared by
 * content hash through m_registered.
 */
#include "net/font_loader.h"

#include "io/local_store.h"
#include "net/font_catalogue.h"
#include "net/font_stylesheet.h"
#include "net/net_client.h"
#include "net/service_config.h"

#include <QFontDatabase>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <tuple>

namespace tc {
namespace {

QString keyOf(const QString& family)
{
    return family.trimmed().toLower();
}

// The catalogue's spelling of a requestable family.
QString catalogueName(const QString& family)
{
    // Returns the listed spelling, so " open sans " becomes "Open Sans"; unlisted names come back
    // trimmed.
    const QString name = family.trimmed();
    for (auto list : {webFontFamilies(), stylerFontFamilies(), wordCloudFontFamilies()})
        for (std::string_view n : list) {
            const QString listed = QString::fromLatin1(n.data(), qsizetype(n.size()));
            if (listed.compare(name, Qt::CaseInsensitive) == 0)
                return listed;
        }
    return name;
}

QUrl stylesheetUrl(const QString& family, const QString& axes)
{
    QUrl url = serviceEndpoint(Service::FontCss);
    // The service reads "+" as the blank between words of a family name; the axis list keeps its
    // own punctuation.
    QString value = QString::fromLatin1(QUrl::toPercentEncoding(family)).replace(QLatin1String("%20"), QLatin1String("+"));
    // The axis list is percent-encoded except for , ; @ and ., so ital,wght@0,400 passes unchanged
    // and Open Sans with it becomes Open+Sans:ital,wght@0,400.
    if (!axes.isEmpty())
        value += ':' + QString::fromLatin1(QUrl::toPercentEncoding(axes, ",;@."));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("family"), value);
    addQueryValue(query, QStringLiteral("display"), QStringLiteral("swap"));
    url.setQuery(query);
    return url;
}

// One file per face: a whole font when the stylesheet offers one, else the subset with basic
// Latin, else the largest subset. Upright before italic, weights nearest 400 first.
std::vector<FontFace> chooseFiles(const std::vector<FontFace>& faces, const QString& family)
{
    using Key = std::tuple<bool, int, int>;
    // There is one face per italic flag and weight range; a variable 100–900 face and a static 400
    // face are separate keys.
    std::map<Key, FontFace> best;
    auto score = [](const FontFace& f) {
        // Tuples compare left to right: a face without unicode-range beats every subset, then one
        // covering 'A' wins, then the one with the larger range.
        return std::make_tuple(f.unicodeRange.isEmpty(), f.covers('A'), f.rangeSize());
    };
    for (const FontFace& face : faces) {
        if (face.family.compare(family, Qt::CaseInsensitive) != 0)
            continue;
        const Key key{face.italic, face.weightMin, face.weightMax};
        auto it = best.find(key);
        if (it == best.end() || score(face) > score(it->second))
            best[key] = face;
    }
    std::vector<FontFace> out;
    for (auto& [key, face] : best)
        out.push_back(face);
    auto distance = [](const FontFace& f) {
        // The distance is zero when the range holds 400, else the gap to the nearer end. For
        // example, 300 gives 100 and 600–800 gives 200.
        return f.weightMin <= 400 && f.weightMax >= 400 ? 0 : std::min(std::abs(f.weightMin - 400), std::abs(f.weightMax - 400));
    };
    // The sort is stable, so ties keep the map's ascending weightMin, weightMax order.
    std::stable_sort(out.begin(), out.end(), [&](const FontFace& a, const FontFace& b) {
        return std::make_tuple(a.italic, distance(a)) < std::make_tuple(b.italic, distance(b));
    });
    // Italics sort last, so the cap drops them first and keeps the upright faces nearest 400.
    if (out.size() > size_t(FontLoader::kMaxFilesPerFamily))
        out.resize(size_t(FontLoader::kMaxFilesPerFamily));
    return out;
}

} // namespace

FontLoader::FontLoader(NetClient& net, FontCache cache, QObject* parent)
    : QObject(parent), m_net(net), m_cache(std::move(cache))
{
}

FontLoader::~FontLoader()
{
    // The faces this loader registered go with it.
    for (const int id : std::as_const(m_registered))
        QFontDatabase::removeApplicationFont(id);
}

// The entry is created on first use with the catalogue spelling as its name; later lookups reuse
// it whatever their case or blanks.
FontLoader::Family& FontLoader::entry(const QString& family)
{
    const QString key = keyOf(family);
    auto it = m_families.find(key);
    if (it == m_families.end()) {
        it = m_families.insert(key, Family{});
        it->name = catalogueName(family);
    }
    return *it;
}

FontLoader::State FontLoader::state(const QString& family) const
{
    const auto it = m_families.constFind(keyOf(family));
    return it == m_families.constEnd() ? State::Unrequested : it->state;
}

bool FontLoader::isLoaded(const QString& family) const
{
    const QString name = family.trimmed();
    if (name.isEmpty())
        return false;
    // Provided names count as loaded even if no face is installed; installed families count
    // regardless of this loader.
    return isProvidedFamily(name) || state(name) == State::Loaded || QFontDatabase::hasFamily(name);
}

void FontLoader::completeLater(Waiter waiter, bool usable)
{
    if (!waiter.done)
        return;
    QTimer::singleShot(0, this, [waiter = std::move(waiter), usable] {
        // hasContext tells "no context given" apart from "context destroyed since"; only the
        // second drops the callback.
        if (!waiter.hasContext || waiter.context)
            waiter.done(usable);
    });
}

void FontLoader::request(const QString& family, const QString& axes, const QObject* context, Done done)
{
    Waiter waiter{context, context != nullptr, std::move(done)};
    const QString name = family.trimmed();
    // Provided, installed or unknown names are only looked up.
    if (!isRequestableFamily(name) || (state(name) == State::Unrequested && QFontDatabase::hasFamily(name))) {
        completeLater(std::move(waiter), isLoaded(name));
        return;
    }
    Family& f = entry(name);
    switch (f.state) {
    // A settled family answers at once, still deferred; a family in flight only gains a waiter.
    case State::Loaded:
    case State::Failed:
        completeLater(std::move(waiter), f.state == State::Loaded);
        return;
    case State::Loading:
        f.waiters.push_back(std::move(waiter));
        return;
    case State::Unrequested:
        break;
    }
    f.state = State::Loading;
    f.waiters.push_back(std::move(waiter));
    // Attempts run in this order: caller's axes, fallback axes, then none, without duplicates.
    // When the caller's axes are empty, the plain request comes first and is tried once.
    for (const QString& a : {axes.trimmed(), QString::fromLatin1(kFallbackFontAxes), QString()})
        if (!f.attempts.contains(a))
            f.attempts << a;
    const QString key = keyOf(name);
    // Started from the event loop, so that no completion can run inside this call.
    QTimer::singleShot(0, this, [this, key] { nextAttempt(key); });
}

void FontLoader::requestFamilies(const QStringList& families, const QObject* context, std::function<void()> allSettled)
{
    // The counter and callback are shared by every completion. Since request never completes
    // inside its own call, the count reaches the full number before any decrement.
    auto remaining = std::make_shared<int>(0);
    auto settled = std::make_shared<std::function<void()>>(std::move(allSettled));
    QStringList seen;
    for (const QString& family : families) {
        const QString name = family.trimmed();
        // Each family is counted once, compared without case; unrequestable names are not waited
        // on.
        if (!isRequestableFamily(name) || seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        ++*remaining;
        request(name, QString::fromLatin1(kPickerFontAxes), context, [remaining, settled](bool) {
            if (--*remaining == 0 && *settled)
                (*settled)();
        });
    }
    // With nothing to wait for, allSettled still runs later from the event loop, and not at all if
    // the context has gone.
    if (*remaining == 0 && *settled) {
        QPointer<const QObject> guard(context);
        const bool hasContext = context != nullptr;
        QTimer::singleShot(0, this, [guard, hasContext, settled] {
            if (!hasContext || guard)
                (*settled)();
        });
    }
}

void FontLoader::nextAttempt(const QString& key)
{
    Family& f = m_families[key];
    if (f.attempts.isEmpty()) {
        finish(key, false);
        return;
    }
    const QString axes = f.attempts.takeFirst();
    const QUrl url = stylesheetUrl(f.name, axes);
    m_net.get(url, FetchKind::Stylesheet, {url.host()}, this,
              [this, key](const FetchResult& result) { onStylesheet(key, result); });
}

void FontLoader::onStylesheet(const QString& key, const FetchResult& result)
{
    Family& f = m_families[key];
    if (!result.ok()) {
        nextAttempt(key);
        return;
    }
    // Keeps only faces naming this family, one per style, up to the cap.
    const std::vector<FontFace> files = chooseFiles(parseFontFaces(QString::fromUtf8(result.body), result.url), f.name);
    // Font files come from the service's font host, or from the stylesheet's own host when a
    // proxy serves both.
    QStringList fontHosts{QString::fromLatin1(kFontFileHost), result.url.host()};
    std::vector<FontFace> allowed;
    for (const FontFace& face : files)
        if (isPermittedFetchAddress(face.url, fontHosts))
            allowed.push_back(face);
    // A stylesheet with no permitted file counts as a failed attempt, and the next variant is
    // tried.
    if (allowed.empty()) {
        nextAttempt(key);
        return;
    }
    // The count is set before any fetch, so no settling file can reach zero early. The byte total
    // restarts with each attempt.
    f.pendingFiles = int(allowed.size());
    f.keptFiles = 0;
    f.bytes = 0;
    for (const FontFace& face : allowed)
        fetchFace(key, face, fontHosts);
}

void FontLoader::fetchFace(const QString& key, const FontFace& face, const QStringList& fontHosts)
{
    if (const auto cached = m_cache.find(face.url)) {
        const QUrl url = face.url;
        const QByteArray bytes = *cached;
        // Deferred so a cached file settles from the event loop rather than inside onStylesheet's
        // loop.
        QTimer::singleShot(0, this, [this, key, url, bytes] { acceptFile(key, url, bytes, true); });
        return;
    }
    m_net.get(face.url, FetchKind::Font, fontHosts, this, [this, key](const FetchResult& result) {
        if (result.ok())
            acceptFile(key, result.url, result.body, false);
        else
            fileSettled(key);
    });
}

void FontLoader::acceptFile(const QString& key, const QUrl& url, const QByteArray& bytes, bool fromCache)
{
    Family& f = m_families[key];
    // Bytes are counted before the checks, so rejected files also use up the family's allowance.
    f.bytes += bytes.size();
    if (!hasFontMagic(bytes) || f.bytes > kMaxBytesPerFamily) {
        fileSettled(key);
        return;
    }
    const QString hash = sha256Hex(bytes);
    // Identical bytes register once: the id is looked up by content hash and reused across
    // families, but it must still name this family.
    int id = m_registered.value(hash, -1);
    if (id < 0) {
        id = QFontDatabase::addApplicationFontFromData(bytes);
        if (id < 0) {
            fileSettled(key);
            return;
        }
        if (!QFontDatabase::applicationFontFamilies(id).contains(f.name, Qt::CaseInsensitive)) {
            // A file that names another family would shadow or add a family nobody asked for.
            QFontDatabase::removeApplicationFont(id);
            fileSettled(key);
            return;
        }
        m_registered.insert(hash, id);
    } else if (!QFontDatabase::applicationFontFamilies(id).contains(f.name, Qt::CaseInsensitive)) {
        fileSettled(key);
        return;
    }
    ++f.keptFiles;
    if (!fromCache)
        m_cache.store(url, bytes);
    fileSettled(key);
}

void FontLoader::fileSettled(const QString& key)
{
    Family& f = m_families[key];
    // Waits until every file of the attempt has settled. One kept file makes the family loaded;
    // otherwise the next axis variant is tried.
    if (--f.pendingFiles > 0)
        return;
    if (f.keptFiles > 0)
        finish(key, true);
    else
        nextAttempt(key);
}

void FontLoader::finish(const QString& key, bool loaded)
{
    Family& f = m_families[key];
    // The state is set before the waiters run, so a callback that requests the same family is
    // answered from Loaded or Failed instead of joining a finished list.
    f.state = loaded ? State::Loaded : State::Failed;
    f.attempts.clear();
    const QString name = f.name;
    const std::vector<Waiter> waiters = std::move(f.waiters);
    f.waiters.clear();
    // Callers may request more families from here: `f` is not touched again.
    for (const Waiter& w : waiters)
        if (w.done && (!w.hasContext || w.context))
            w.done(loaded);
    if (loaded)
        emit familyLoaded(name);
    else
        emit familyFailed(name);
}

FontLoader& fontLoader()
{
    static QPointer<FontLoader> loader;
    // The loader is created on first use and parented to the network client, which deletes it with
    // itself. The guarded pointer then reads null, and the next call builds a new loader.
    if (!loader)
        loader = new FontLoader(netClient(), FontCache(dataDirectory() + QStringLiteral("/fonts")), &netClient());
    return *loader;
}

} // namespace tc
