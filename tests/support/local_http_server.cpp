/*
 * Serves HTTP on a loopback port the OS picks. Each connection collects bytes until the header
 * block ends, and then its request line is parsed. The path and query are logged, and the path is
 * looked up among the routes, with 404 when none matches. A single response is written before the
 * server disconnects, unless the handler asked to stall, in which case nothing is sent.
 */
#include "support/local_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace tc::test {

QString LocalHttpServer::Request::value(const QString& key) const
{
    // Splits on "&" and decodes each name, returning the first pair whose name matches. A missing
    // key gives an empty string, and "q=a+b" gives "a b".
    for (const QString& pair : query.split('&')) {
        const QString name = QUrl::fromPercentEncoding(pair.section('=', 0, 0).replace('+', ' ').toUtf8());
        if (name == key)
            return QUrl::fromPercentEncoding(pair.section('=', 1).replace('+', ' ').toUtf8());
    }
    return {};
}

LocalHttpServer::LocalHttpServer() : m_server(new QTcpServer(this))
{
    // Port 0 lets the OS choose a free port, which port() then reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one signal can stand for several.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            // Each socket deletes itself once it disconnects.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

LocalHttpServer::~LocalHttpServer() = default;

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

quint16 LocalHttpServer::port() const
{
    return m_server->serverPort();
}

void LocalHttpServer::route(const QString& path, Handler handler)
{
    m_routes[path] = std::move(handler);
}

void LocalHttpServer::route(const QString& path, Response response)
{
    // Wraps the fixed response in a handler that returns a copy for every request.
    route(path, [response](const Request&) { return response; });
}

QList<LocalHttpServer::Request> LocalHttpServer::requestsTo(const QString& path) const
{
    QList<Request> out;
    for (const Request& r : m_requests)
        if (r.path == path)
            out << r;
    return out;
}

void LocalHttpServer::close()
{
    m_server->close();
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    // A request can arrive over several readyRead signals, so bytes build up in a property on the
    // socket. The "answered" flag makes later bytes on the same connection get no second reply.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    if (!buffer.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    // From a request line such as "GET /a?q=1 HTTP/1.1", the second token is the target. That
    // gives path "/a" and query "q=1". Any request body is ignored.
    const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QByteArray target = line.value(1);
    Request request;
    request.path = QString::fromUtf8(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    request.query = target.contains('?') ? QString::fromUtf8(target.mid(target.indexOf('?') + 1)) : QString();
    m_requests << request;
    const auto it = m_routes.constFind(request.path);
    Response response = it != m_routes.constEnd() ? (*it)(request) : Response{404, "not found", "text/plain", {}, false};
    // A stalled response writes nothing and leaves the connection open, so the client's timeout
    // handling gets exercised.
    if (response.stall)
        return;
    // The reason phrase is always "X". Only the numeric status matters.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // Sends Connection: close with the body, then disconnects, so each connection carries one
    // exchange.
    out += "Connection: close\r\n\r\n" + response.body;
    socket->write(out);
    socket->disconnectFromHost();
}

} // namespace tc::test
