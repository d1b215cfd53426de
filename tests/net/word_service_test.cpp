/*
 * Tests WordService::fetchRelated against a local server, which TINCTORA_WORDS_URL points it at.
 * For each seed it sends a means-like ("ml") request and then a triggered-by ("rel_trg") request,
 * each with max=15. It keeps only plain words, in seed order. A seed with '&' must stay one query
 * value, and any bad answer, stall or refused connection must come back as kNetworkError or a
 * failure.
 */
#include "net/net_client.h"
#include "net/word_service.h"
#include "support/local_http_server.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tc {
namespace {

using test::LocalHttpServer;

class WordServiceTest : public ::testing::Test {
protected:
    WordServiceTest() { qputenv("TINCTORA_WORDS_URL", server.url().toEncoded()); }
    ~WordServiceTest() override { qunsetenv("TINCTORA_WORDS_URL"); }

    Result<QStringList> fetch(const QStringList& seeds)
    {
        std::optional<Result<QStringList>> out;
        service.fetchRelated(seeds, nullptr, [&](const Result<QStringList>& r) { out = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 10000));
        // Without an answer in 10 seconds, a "no answer" error is returned instead.
        return out.value_or(Result<QStringList>(Error{"no answer"}));
    }

    LocalHttpServer server;
    NetClient client;
    // Declared after `client`, so the client is built before the service that is given it.
    WordService service{client};
};

TEST_F(WordServiceTest, MeansLikeThenTriggeredByPerSeedKeepingOnlyPlainWords)
{
    // The first word echoes the seed and the kind. The other entries are ones the service must
    // drop.
    server.route("/words", [](const LocalHttpServer::Request& r) {
        const QString seed = r.value("ml").isEmpty() ? r.value("rel_trg") : r.value("ml");
        const QString kind = r.value("ml").isEmpty() ? "trg" : "ml";
        QByteArray body = "[{\"word\":\"" + (seed + "-" + kind).toUtf8() + "\",\"score\":9},"
                          "{\"word\":\"x\"},{\"word\":\"two words\"},{\"word\":\"caf\u00e9\"},"
                          "{\"word\":\"abcdefghijklmno\"},{\"score\":1}]";
        return LocalHttpServer::Response{200, body};
    });
    const auto words = fetch({"sun", "moon"});
    ASSERT_TRUE(words.ok());
    // Only the echoed words survive. A single letter, two words, a non-ASCII word, the 15-letter
    // word and an entry with no "word" are all dropped.
    EXPECT_EQ(*words, QStringList({"sun-ml", "sun-trg", "moon-ml", "moon-trg"}));
    ASSERT_EQ(server.requests().size(), 4);
    for (const auto& r : server.requests())
        EXPECT_EQ(r.value("max"), "15");
}

TEST_F(WordServiceTest, ASeedWithAnAmpersandStaysOneValue)
{
    server.route("/words", LocalHttpServer::Response{200, "[]"});
    ASSERT_TRUE(fetch({"rock&roll"}).ok());
    ASSERT_EQ(server.requests().size(), 2);
    // Each request carries only one of the two keys, so joining the pair gives back the whole seed
    // once per key.
    EXPECT_EQ(server.requests()[0].value("ml") + server.requests()[1].value("ml"), "rock&roll");
    EXPECT_EQ(server.requests()[0].value("rel_trg") + server.requests()[1].value("rel_trg"), "rock&roll");
}

TEST_F(WordServiceTest, AnyFailureIsANetworkError)
{
    server.route("/words", [](const LocalHttpServer::Request& r) {
        // The means-like request succeeds, but the triggered-by one returns HTML, which fails the
        // whole fetch.
        return r.value("rel_trg").isEmpty() ? LocalHttpServer::Response{200, "[]"} : LocalHttpServer::Response{200, "<html>"};
    });
    auto notJson = fetch({"sun"});
    ASSERT_FALSE(notJson.ok());
    EXPECT_EQ(notJson.error().message, WordService::kNetworkError);

    // A service that never answers ends after the timeout.
    server.route("/words", LocalHttpServer::Response{200, {}, "text/plain", {}, true});
    client.setTransferTimeout(300);
    EXPECT_FALSE(fetch({"sun"}).ok());

    // Once the server is closed, the connection is refused and the fetch fails.
    server.close();
    EXPECT_FALSE(fetch({"sun"}).ok());
}

} // namespace
} // namespace tc
