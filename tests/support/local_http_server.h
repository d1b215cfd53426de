#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace tc::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests of network code: routes by path, logs every
// request, and can answer late or never. Runs on the test's event loop.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString path;
        QString query; // as sent, still encoded
        // A query value decoded as a form decoder does ("+" is a blank).
        QString value(const QString& key) const;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        bool stall = false; // never answer
    };
    using Handler = std::function<Response(const Request&)>;

    LocalHttpServer();
    ~LocalHttpServer() override;

    // http://127.0.0.1:PORT followed by `path`.
    QUrl url(const QString& path = {}) const;
    quint16 port() const;
    void route(const QString& path, Handler handler);
    void route(const QString& path, Response response);
    const QList<Request>& requests() const { return m_requests; }
    QList<Request> requestsTo(const QString& path) const;
    // Stops listening: later requests are refused.
    void close();

private:
    void serve(QTcpSocket* socket);

    QTcpServer* m_server;
    QMap<QString, Handler> m_routes;
    QList<Request> m_requests;
};

} // namespace tc::test
