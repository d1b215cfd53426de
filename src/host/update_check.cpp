/*
 * Checks once, a little after start, whether the product site announces a newer release, and
 * offers it in a banner. start schedules check, which fetches the feed with a time-stamped query.
 * onFeed parses the feed, compares versions, skips a dismissed release and keeps the feed for the
 * banner. Download opens downloadAddress's choice through openUrl. Dismissal stores the feed's
 * version in the local store, so later checks stay silent for that release.
 */
#include "host/update_check.h"

#include "core/app_config.h"
#include "io/local_store.h"
#include "net/net_client.h"
#include "net/service_config.h"
#include "ui/update_banner.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

namespace tc {
namespace {

QString withoutLeadingV(QString text)
{
    text = text.trimmed();
    if (text.startsWith('v') || text.startsWith('V'))
        text = text.mid(1).trimmed();
    return text;
}

QString siteAddress(const QString& path)
{
    return QStringLiteral("https://") + QLatin1String(config::kWebSite) + path;
}

bool opensAsIs(const QString& address)
{
    // An empty address is passed over unparsed; any other goes through the same check openUrl
    // applies.
    return !address.isEmpty() && isPermittedUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace

bool isNewerVersion(const QString& a, const QString& b)
{
    const QStringList pa = a.split('.'), pb = b.split('.');
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // ok is false before each part, and a part that is missing or not a number counts as 0.
        // Example: 2.0 against 1.9.9 differs at the first part (2 > 1), so the answer is true
        // after one step.
        bool ok = false;
        const qlonglong x = i < pa.size() ? pa[i].toLongLong(&ok) : 0;
        const qlonglong xa = ok ? x : 0;
        const qlonglong y = i < pb.size() ? pb[i].toLongLong(&ok) : 0;
        const qlonglong yb = ok ? y : 0;
        if (xa != yb)
            return xa > yb;
    }
    // Equal in every part, so not newer.
    return false;
}

std::optional<UpdateFeed> parseUpdateFeed(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Bad JSON or a non-object root gives nothing.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    UpdateFeed feed;
    feed.version = withoutLeadingV(root.value(QLatin1String("version")).toString());
    // A missing or non-string version becomes empty and fails the length of at least 1.
    static const QRegularExpression allowed(QStringLiteral(R"(^[0-9A-Za-z.+\-]{1,32}$)"));
    if (!allowed.match(feed.version).hasMatch())
        return std::nullopt;
    const QJsonObject downloads = root.value(QLatin1String("downloads")).toObject();
    // Non-string download entries are skipped; the general url is kept unchecked here, and
    // downloadAddress checks it before use.
    for (auto it = downloads.begin(); it != downloads.end(); ++it)
        if (it.value().isString())
            feed.downloads[it.key()] = it.value().toString();
    feed.url = root.value(QLatin1String("url")).toString();
    return feed;
}

QString buildSystemKey()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS) && defined(Q_PROCESSOR_ARM)
    return QStringLiteral("mac_arm");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("mac_intel");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux_deb");
#else
    return {};
#endif
}

QString downloadAddress(const UpdateFeed& feed, const QString& systemKey)
{
    // The feed's entry for the system is used only if opensAsIs accepts it; an empty key never
    // matches.
    if (const auto it = feed.downloads.find(systemKey); !systemKey.isEmpty() && it != feed.downloads.end())
        if (opensAsIs(it->second))
            return it->second;
    static const std::map<QString, QString> fileNames{
        {QStringLiteral("windows"), QStringLiteral("_x64-setup.exe")},
        {QStringLiteral("mac_arm"), QStringLiteral("_aarch64.dmg")},
        {QStringLiteral("mac_intel"), QStringLiteral("_x64.dmg")},
        {QStringLiteral("linux_deb"), QStringLiteral("_amd64.deb")},
    };
    if (const auto it = fileNames.find(systemKey); it != fileNames.end())
        return siteAddress("/downloads/Tinctora_" + feed.version + it->second);
    if (opensAsIs(feed.url))
        return feed.url;
    return siteAddress(QStringLiteral("/image-editor/"));
}

UpdateCheck::UpdateCheck(NetClient& net, QString installedVersion, QObject* parent)
    : QObject(parent), m_net(net), m_installed(withoutLeadingV(installedVersion))
{
}

void UpdateCheck::start(int delayMs)
{
    // With no installed version there is nothing to compare, so no timer is set.
    if (m_installed.isEmpty())
        return;
    // The timer's context is this object, so the call is dropped if the check is destroyed first.
    QTimer::singleShot(delayMs, this, &UpdateCheck::check);
}

void UpdateCheck::check()
{
    QUrl url = serviceEndpoint(Service::UpdateFeed);
    QUrlQuery query;
    // The current time in milliseconds gives each request a distinct address.
    addQueryValue(query, QStringLiteral("t"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);
    m_net.get(url, FetchKind::Feed, {url.host()}, this, [this](const FetchResult& result) {
        if (result.ok())
            onFeed(result.body);
        // Emitted whether the fetch succeeded or failed.
        emit checkFinished();
    });
}

void UpdateCheck::onFeed(const QByteArray& body)
{
    const auto feed = parseUpdateFeed(body);
    // A feed that did not parse, or is not strictly newer, ends the check quietly.
    if (!feed || !isNewerVersion(feed->version, m_installed))
        return;
    // A store that cannot be read has no dismissal.
    if (localStore().get(QString::fromLatin1(kUpdateDismissedKey)).value_or(QString()) == feed->version)
        return;
    // Kept only for an announced release; dismiss() and Download read this feed.
    m_feed = *feed;
    emit updateAvailable(m_feed.version, m_installed);
}

void UpdateCheck::dismiss()
{
    // Before any announcement the version is empty and nothing is stored.
    if (!m_feed.version.isEmpty())
        localStore().set(QString::fromLatin1(kUpdateDismissedKey), m_feed.version);
}

void connectUpdateBanner(UpdateCheck& check, UpdateBanner& banner, const UrlHandler& open)
{
    QObject::connect(&check, &UpdateCheck::updateAvailable, &banner, &UpdateBanner::showUpdate);
    QObject::connect(&banner, &UpdateBanner::downloadClicked, &banner, [&check, &banner, open] {
        banner.setDownloadBusy(true);
        // A refused or failed opening changes nothing else; the banner stays.
        (void)openUrl(downloadAddress(check.feed(), buildSystemKey()), open);
        // The busy state clears after kBusyMs whatever openUrl returned.
        QTimer::singleShot(UpdateBanner::kBusyMs, &banner, [&banner] { banner.setDownloadBusy(false); });
    });
    QObject::connect(&banner, &UpdateBanner::dismissClicked, &banner, [&check, &banner] {
        check.dismiss();
        banner.hide();
    });
}

void startUpdateCheck(QMainWindow& window)
{
    UpdateBanner* banner = installUpdateBanner(window);
    // Parented to the window, which owns it.
    auto* check = new UpdateCheck(netClient(), QString::fromLatin1(config::kVersion), &window);
    // No handler is given, so openUrl uses the system's.
    connectUpdateBanner(*check, *banner);
    check->start();
}

} // namespace tc
