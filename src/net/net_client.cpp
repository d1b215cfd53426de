/*
 * Performs every network read as a GET through one QNetworkAccessManager. Checks on address,
 * redirects, size and final host are made by handlers attached to each reply. The handlers share a
 * Transfer held by shared pointer, which collects the body, keeps the first reason for stopping,
 * and lets the caller's callback run at most once and only while its context lives. A refusal
 * aborts the reply, which then finishes, and the finished handler turns the reply's state into a
 * single FetchResult.
 */
#include "net/net_client.h"

#include "core/app_config.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

#include <memory>

namespace tc {
namespace {

bool isLoopbackHost(const QString& host)
{
    // Any host name other than localhost gives a null address, so only that name or a loopback
    // address literal passes.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Where one transfer stands; shared by the reply's handlers.
struct Transfer {
    FetchKind kind;
    QStringList allowedHosts;
    QPointer<const QObject> context;
    bool hasContext = false;
    NetClient::Done done;
    QByteArray body;
    QString refusal; // set when we stop the transfer ourselves
    bool finished = false;

    void complete(FetchResult result)
    {
        // finished guards against a second call. The context test skips the callback once a
        // caller-given context is destroyed, and hasContext separates that case from having no
        // context at all.
        if (finished)
            return;
        finished = true;
        if (hasContext && !context)
            return;
        if (done)
            done(result);
    }
};

} // namespace

qint64 byteCap(FetchKind kind)
{
    switch (kind) {
    case FetchKind::Feed: return 64 * 1024;
    case FetchKind::Stylesheet: return 256 * 1024;
    case FetchKind::Font: return 10 * 1024 * 1024;
    case FetchKind::Words: return 256 * 1024;
    }
    // Reached only for a value outside the enumeration; a cap of 0 refuses any non-empty answer.
    return 0;
}

void addQueryValue(QUrlQuery& query, const QString& key, const QString& value, const QByteArray& keep)
{
    // The key is encoded completely, and the value is encoded except for the characters in `keep`;
    // QUrlQuery stores the encoded text.
    query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                       QString::fromLatin1(QUrl::toPercentEncoding(value, keep)));
}

bool isPermittedFetchAddress(const QUrl& url, const QStringList& allowedHosts)
{
    // An address with a user part or without a host is refused before its scheme is examined.
    // Plain http passes only for a loopback host that is also on the allowed list.
    if (!url.isValid() || !url.userInfo().isEmpty() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http"))
        return isLoopbackHost(url.host()) && allowedHosts.contains(url.host(), Qt::CaseInsensitive);
    return scheme == QLatin1String("https") && allowedHosts.contains(url.host(), Qt::CaseInsensitive);
}

NetClient::NetClient(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // Under this policy a redirect is followed only when the redirected handler emits
    // redirectAllowed.
    m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

void NetClient::get(const QUrl& url, FetchKind kind, const QStringList& allowedHosts, const QObject* context, Done done)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->kind = kind;
    transfer->allowedHosts = allowedHosts;
    transfer->context = context;
    transfer->hasContext = context != nullptr;
    transfer->done = std::move(done);

    if (!isPermittedFetchAddress(url, allowedHosts)) {
        // Even a refused address completes through the event loop, so `done` never runs inside
        // get() itself.
        QTimer::singleShot(0, this, [transfer, url] {
            transfer->complete(FetchResult{{}, url, 0, QStringLiteral("address not permitted")});
        });
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(m_timeoutMs);
    // Together with the header below, these attributes make every answer come from the network and
    // keep it out of any cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArray(config::kProductName) + '/' + QByteArray(config::kVersion));
#if QT_CONFIG(ssl)
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
#endif

    QNetworkReply* reply = m_manager->get(request);
    const qint64 cap = byteCap(kind);
    // Only the first reason is kept, so the network error caused by the abort never replaces it in
    // the result.
    auto refuse = [transfer, reply](const QString& why) {
        if (transfer->refusal.isEmpty())
            transfer->refusal = why;
        reply->abort();
    };

    connect(reply, &QNetworkReply::redirected, reply, [transfer, reply, url, refuse](const QUrl& target) {
        // No step down from https to http, and every hop stays on the allowed hosts.
        const bool downgrade = url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
        // The downgrade test compares the target with the first address, while the host test
        // applies to every hop.
        if (downgrade || !isPermittedFetchAddress(target, transfer->allowedHosts)) {
            refuse(QStringLiteral("redirect refused"));
            return;
        }
        emit reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, refuse] {
        // Refuses early when the declared length exceeds the cap, before any body arrives; when
        // the header is absent, readyRead does the check.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap)
            refuse(QStringLiteral("answer too large"));
    });
    connect(reply, &QNetworkReply::readyRead, reply, [transfer, reply, cap, refuse] {
        // Reads at most one byte beyond the cap, so passing the cap is seen without buffering
        // more. For example, with the 64 KiB feed cap at most 65537 bytes are held before the
        // transfer is refused.
        transfer->body += reply->read(cap + 1 - transfer->body.size());
        if (transfer->body.size() > cap)
            refuse(QStringLiteral("answer too large"));
    });
    connect(reply, &QNetworkReply::finished, this, [transfer, reply] {
        // deleteLater is needed because the reply is still emitting this signal.
        reply->deleteLater();
        FetchResult result;
        result.url = reply->url();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The order decides the message. Our own refusal comes before the abort error it caused,
        // then network errors, then a status outside 200..299, then a final host that is not
        // permitted.
        if (!transfer->refusal.isEmpty()) {
            result.error = transfer->refusal;
        } else if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else if (result.status < 200 || result.status > 299) {
            result.error = QStringLiteral("HTTP status %1").arg(result.status);
        } else if (!isPermittedFetchAddress(result.url, transfer->allowedHosts)) {
            result.error = QStringLiteral("answer from a host that is not permitted");
        } else {
            // Bytes that readyRead left unread are added now, and the cap is checked once more.
            transfer->body += reply->readAll();
            if (transfer->body.size() > byteCap(transfer->kind))
                result.error = QStringLiteral("answer too large");
            else
                result.body = std::move(transfer->body);
        }
        transfer->complete(std::move(result));
    });
}

NetClient& netClient()
{
    // The QPointer makes the next call create a fresh client if the previous one was destroyed;
    // the application object owns each client.
    static QPointer<NetClient> client;
    if (!client)
        client = new NetClient(QCoreApplication::instance());
    return *client;
}

} // namespace tc
