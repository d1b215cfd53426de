/*
 * Tests NetClient and the service addresses. It covers which URLs may be fetched, the byte caps
 * for each FetchKind, and error statuses. Hosts off the allowed list must be refused before any
 * traffic, and redirects must stay on allowed hosts. It also covers the transfer timeout, dropping
 * a result whose context object is gone, and encoding of query values. Last, serviceEndpoint must
 * take its base from the environment when that is valid. The fetch helper runs each request on the
 * event loop.
 */
#include "net/net_client.h"
#include "net/service_config.h"
#include "support/local_http_server.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

namespace tc {
namespace {

using test::LocalHttpServer;

// Runs one fetch to its end on the event loop.
FetchResult fetch(NetClient& client, const QUrl& url, FetchKind kind, const QStringList& hosts)
{
    std::optional<FetchResult> out;
    client.get(url, kind, hosts, nullptr, [&](const FetchResult& r) { out = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 10000)) << url.toString().toStdString();
    // After a timeout, a failing result with "no answer" stands in for the missing one, so callers
    // can still call ok().
    return out.value_or(FetchResult{{}, {}, 0, "no answer"});
}

TEST(NetClient, OnlyHttpsOnAllowedHostsOrLoopbackHttpIsPermitted)
{
    const QStringList hosts{"fonts.example", "127.0.0.1", "localhost"};
    struct Case {
        const char* url;
        bool permitted;
    };
    // Hosts compare without case. Plain http is allowed only for the loopback names on the list. A
    // host that merely starts with an allowed name, user info, and other schemes are refused.
    const Case cases[] = {
        {"https://fonts.example/css2", true},
        {"https://FONTS.example/css2", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://fonts.example/css2", false}, // plain http off the machine
        {"https://other.example/css2", false},
        {"https://fonts.example.other.example/", false},
        {"https://user@fonts.example/", false},
        {"ftp://fonts.example/x", false},
        {"file:///etc/passwd", false},
        {"http://127.0.0.2/x", false}, // loopback, but not an allowed host
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPermittedFetchAddress(QUrl(c.url), hosts), c.permitted) << c.url;
}

TEST(NetClient, FetchesWithinTheCapAndRefusesErrorsLargeAnswersAndForeignAddresses)
{
    LocalHttpServer server;
    // A body of exactly the Feed cap checks the boundary: the cap is accepted and one byte more
    // (/big) is refused.
    const QByteArray exact(int(byteCap(FetchKind::Feed)), 'x');
    server.route("/ok", LocalHttpServer::Response{200, "{\"a\":1}"});
    server.route("/exact", LocalHttpServer::Response{200, exact});
    server.route("/big", LocalHttpServer::Response{200, exact + "y"});
    server.route("/gone", LocalHttpServer::Response{404, "missing"});
    NetClient client;
    const QStringList hosts{"127.0.0.1"};

    const FetchResult ok = fetch(client, server.url("/ok"), FetchKind::Feed, hosts);
    EXPECT_TRUE(ok.ok()) << ok.error.toStdString();
    EXPECT_EQ(ok.body, "{\"a\":1}");
    EXPECT_EQ(fetch(client, server.url("/exact"), FetchKind::Feed, hosts).body.size(), exact.size());
    EXPECT_FALSE(fetch(client, server.url("/big"), FetchKind::Feed, hosts).ok());
    // The same answer fits the larger cap of a stylesheet.
    EXPECT_TRUE(fetch(client, server.url("/big"), FetchKind::Stylesheet, hosts).ok());
    const FetchResult gone = fetch(client, server.url("/gone"), FetchKind::Feed, hosts);
    EXPECT_FALSE(gone.ok());
    // A failed fetch still reports the HTTP status.
    EXPECT_EQ(gone.status, 404);

    // Not on the allowed list: refused without any traffic.
    const qsizetype before = server.requests().size();
    EXPECT_FALSE(fetch(client, server.url("/ok"), FetchKind::Feed, {"tinctora.app"}).ok());
    EXPECT_EQ(server.requests().size(), before);
}

TEST(NetClient, RedirectsStayOnTheAllowedHosts)
{
    LocalHttpServer server;
    server.route("/final", LocalHttpServer::Response{200, "here"});
    const QByteArray sameHost = server.url("/final").toEncoded();
    // localhost is the same machine but not the allowed host name.
    const QByteArray otherHost = "http://localhost:" + QByteArray::number(server.port()) + "/final";
    server.route("/hop", LocalHttpServer::Response{302, {}, "text/plain", {{"Location", sameHost}}});
    server.route("/away", LocalHttpServer::Response{302, {}, "text/plain", {{"Location", otherHost}}});
    server.route("/file", LocalHttpServer::Response{302, {}, "text/plain", {{"Location", "file:///etc/passwd"}}});
    NetClient client;
    const QStringList hosts{"127.0.0.1"};

    const FetchResult hop = fetch(client, server.url("/hop"), FetchKind::Words, hosts);
    EXPECT_TRUE(hop.ok()) << hop.error.toStdString();
    EXPECT_EQ(hop.body, "here");
    // The result carries the final address after the redirect.
    EXPECT_EQ(hop.url.path(), "/final");
    EXPECT_FALSE(fetch(client, server.url("/away"), FetchKind::Words, hosts).ok());
    EXPECT_FALSE(fetch(client, server.url("/file"), FetchKind::Words, hosts).ok());
    // Only the /hop redirect reached /final. The localhost and file redirects were not followed.
    EXPECT_EQ(server.requestsTo("/final").size(), 1);
}

TEST(NetClient, AStalledTransferEndsAfterTheTimeout)
{
    LocalHttpServer server;
    // The trailing true makes this route never finish its answer, so only the timeout can end it.
    server.route("/stall", LocalHttpServer::Response{200, {}, "text/plain", {}, true});
    NetClient client;
    // 300 ms keeps the wait short.
    client.setTransferTimeout(300);
    const FetchResult r = fetch(client, server.url("/stall"), FetchKind::Words, {"127.0.0.1"});
    EXPECT_FALSE(r.ok());
}

TEST(NetClient, AResultIsDroppedWhenItsContextIsGone)
{
    LocalHttpServer server;
    server.route("/ok", LocalHttpServer::Response{200, "{}"});
    NetClient client;
    bool called = false;
    {
        QObject context;
        // The context is destroyed at the end of the scope, before the event loop delivers the
        // answer.
        client.get(server.url("/ok"), FetchKind::Feed, {"127.0.0.1"}, &context, [&](const FetchResult&) { called = true; });
    }
    QTest::qWait(300);
    // The request still reaches the server; only the callback is suppressed.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(called);
}

TEST(NetClient, QueryValuesStayOneValue)
{
    LocalHttpServer server;
    server.route("/words", LocalHttpServer::Response{200, "[]"});
    NetClient client;
    // Each value holds characters with a meaning in queries: '&', '=', '#', '%', '+', a space and
    // a non-ASCII letter.
    const QStringList values{"rock&roll", "c++ & more", "a=b#c", "100%41", "caf\u00e9"};
    for (const QString& v : values) {
        QUrl url = server.url("/words");
        QUrlQuery query;
        addQueryValue(query, "ml", v);
        addQueryValue(query, "max", "15");
        url.setQuery(query);
        fetch(client, url, FetchKind::Words, {"127.0.0.1"});
        ASSERT_FALSE(server.requests().isEmpty());
        // The server must parse back exactly the value that was added.
        EXPECT_EQ(server.requests().back().value("ml"), v);
        EXPECT_EQ(server.requests().back().value("max"), "15");
    }
}

TEST(ServiceConfig, BasesComeFromTheEnvironmentWhenSetAndTakeTheServicePath)
{
    // Unset first so a value from the environment or another test cannot leak in.
    qunsetenv("TINCTORA_WORDS_URL");
    EXPECT_EQ(serviceEndpoint(Service::Words).toString(), "https://api.datamuse.com/words");
    EXPECT_EQ(serviceEndpoint(Service::UpdateFeed).toString(), "https://tinctora.app/version.json");
    qputenv("TINCTORA_WORDS_URL", "http://127.0.0.1:8123/proxy/");
    // The service path "words" is appended to the base, whose trailing slash is kept.
    EXPECT_EQ(serviceEndpoint(Service::Words).toString(), "http://127.0.0.1:8123/proxy/words");
    qputenv("TINCTORA_WORDS_URL", "not an address");
    // A value that is not a valid address falls back to the default base.
    EXPECT_EQ(serviceEndpoint(Service::Words).toString(), "https://api.datamuse.com/words");
    qunsetenv("TINCTORA_WORDS_URL");
}

} // namespace
} // namespace tc
