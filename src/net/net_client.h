#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QUrlQuery;

namespace tc {

// What is fetched decides how much of it is read at most.
enum class FetchKind { Feed, Stylesheet, Font, Words };
qint64 byteCap(FetchKind kind);

struct FetchResult {
    QByteArray body;
    QUrl url;       // the final address, after redirects
    int status = 0; // the HTTP status, 0 when none arrived
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Adds `key` = `value` with every character of the value that could end it or change its meaning
// percent-encoded ("&", "=", "#", "+", "%"), so outside text always stays one value. Characters in
// `keep` are left as they are, for services whose values carry their own punctuation.
void addQueryValue(QUrlQuery& query, const QString& key, const QString& value, const QByteArray& keep = {});

// https on one of `allowedHosts` (compared without case), or plain http on a loopback address,
// with no user part.
bool isPermittedFetchAddress(const QUrl& url, const QStringList& allowedHosts);

// The one way the program reads from the network. Every transfer is a GET over https with
// certificate verification, limited to the allowed hosts at every redirect and at the end, cut
// off when the byte cap of its kind is passed, and abandoned after the transfer timeout without
// progress. Lives on the interface thread; results arrive there.
class NetClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 15000;
    static constexpr int kMaxRedirects = 5;

    explicit NetClient(QObject* parent = nullptr);
    // Tests shorten the timeout; users never need to.
    void setTransferTimeout(int ms) { m_timeoutMs = ms; }

    using Done = std::function<void(const FetchResult&)>;
    // `done` runs once, later, on this object's thread, unless `context` is destroyed first. An
    // address that is not permitted completes with an error without any traffic.
    void get(const QUrl& url, FetchKind kind, const QStringList& allowedHosts, const QObject* context, Done done);

private:
    QNetworkAccessManager* m_manager;
    int m_timeoutMs = kTransferTimeoutMs;
};

// The process's client, created on first use on the calling (interface) thread.
NetClient& netClient();

} // namespace tc
