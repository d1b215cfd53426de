/*
 * Tests the update checker: version comparison, parsing of the version feed, choice of download
 * address, and full checks against a local HTTP server. The fixture points the checker at that
 * server through the TINCTORA_UPDATE_URL environment variable and clears the dismissed version in
 * localStore before and after each test. Each check builds an UpdateCheck for the running version,
 * calls check() and waits for checkFinished; updateAvailable carries any announced version.
 * dismiss() records that version, and the banner test wires a check to an UpdateBanner with a URL
 * handler that records what it opens.
 */
#include "host/update_check.h"
#include "io/local_store.h"
#include "net/net_client.h"
#include "support/local_http_server.h"
#include "ui/update_banner.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::LocalHttpServer;

TEST(UpdateCheck, VersionsCompareNumberByNumber)
{
    struct Case {
        const char *a, *b;
        bool newer;
    };
    // Components compare as numbers, so 10 beats 9. Missing trailing components count as zero in
    // both directions, an extra component makes a version newer, and 2.beta is not newer than 2.0.
    const Case cases[] = {
        {"1.0.6", "1.0.5", true}, {"1.0.5", "1.0.5", false}, {"1.1", "1.0.5", true},  {"1.2.10", "1.2.9", true},
        {"1.0", "1.0.0", false},  {"1.0.0", "1.0", false},   {"0.9.9", "1.0.5", false}, {"2.beta", "2.0", false},
        {"1.0.5.1", "1.0.5", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateCheck, TheFeedVersionIsShortPlainText)
{
    struct Case {
        const char* json;
        const char* version; // null: refused
    };
    // Surrounding spaces and a leading v or V are dropped, and pre-release or build suffixes are
    // kept. Refused: markup, inner spaces, a 33-character string, an empty or numeric version, a
    // top-level array and non-JSON text.
    const Case cases[] = {
        {R"({"version":"1.0.6"})", "1.0.6"},
        {R"({"version":" v1.1.0-rc.1+build "})", "1.1.0-rc.1+build"},
        {R"({"version":"V2"})", "2"},
        {R"({"version":"1.0.6<script>"})", nullptr},
        {R"({"version":"1.0 .6"})", nullptr},
        {R"({"version":"123456789012345678901234567890123"})", nullptr},
        {R"({"version":""})", nullptr},
        {R"({"version":106})", nullptr},
        {R"(["1.0.6"])", nullptr},
        {"<html>1.0.6</html>", nullptr},
    };
    for (const Case& c : cases) {
        const auto feed = parseUpdateFeed(c.json);
        EXPECT_EQ(feed.has_value(), c.version != nullptr) << c.json;
        if (feed && c.version)
            EXPECT_EQ(feed->version, c.version);
    }
}

TEST(UpdateCheck, DownloadAddressesFromTheFeedOpenOnlyOnThePermittedSites)
{
    UpdateFeed feed;
    feed.version = "1.0.6";
    const QString site = "https://tinctora.app/downloads/Tinctora_1.0.6";
    // The default address is the download file name for the version plus a suffix chosen by the
    // system key; an empty key gets the general page.
    EXPECT_EQ(downloadAddress(feed, "mac_intel"), site + "_x64.dmg");
    EXPECT_EQ(downloadAddress(feed, "mac_arm"), site + "_aarch64.dmg");
    EXPECT_EQ(downloadAddress(feed, "windows"), site + "_x64-setup.exe");
    EXPECT_EQ(downloadAddress(feed, "linux_deb"), site + "_amd64.deb");
    EXPECT_EQ(downloadAddress(feed, ""), "https://tinctora.app/image-editor/");

    // An address from the feed replaces the default only when it is HTTPS on a permitted host;
    // otherwise the default is kept. The same rule holds for feed.url against the general page.
    feed.downloads["linux_deb"] = "https://github.com/tinctora/releases/x.deb";
    EXPECT_EQ(downloadAddress(feed, "linux_deb"), "https://github.com/tinctora/releases/x.deb");
    for (const char* refused : {"https://evil.example/x.deb", "file:///etc/passwd", "http://tinctora.app/x.deb",
                                "javascript:alert(1)"}) {
        feed.downloads["linux_deb"] = refused;
        EXPECT_EQ(downloadAddress(feed, "linux_deb"), site + "_amd64.deb") << refused;
        feed.url = refused;
        EXPECT_EQ(downloadAddress(feed, ""), "https://tinctora.app/image-editor/") << refused;
    }
    feed.url = "https://tinctora.app/get";
    EXPECT_EQ(downloadAddress(feed, ""), "https://tinctora.app/get");
    // This holds only on a build whose system key is linux_deb.
    EXPECT_EQ(buildSystemKey(), "linux_deb");
}

class UpdateCheckAgainstServer : public ::testing::Test {
protected:
    // server is constructed before this body runs, so its URL is ready. Removing the dismissed key
    // keeps one test's dismissal from hiding another test's announcement.
    UpdateCheckAgainstServer()
    {
        qputenv("TINCTORA_UPDATE_URL", server.url().toEncoded());
        localStore().remove(kUpdateDismissedKey);
    }
    // Undoes both settings, so later tests see neither.
    ~UpdateCheckAgainstServer() override
    {
        qunsetenv("TINCTORA_UPDATE_URL");
        localStore().remove(kUpdateDismissedKey);
    }

    // Sets the status and body the server returns for the feed path; the tests call this
    // repeatedly, and each later check sees the newest response.
    void feed(int status, const QByteArray& body)
    {
        server.route("/version.json", LocalHttpServer::Response{status, body});
    }
    // Runs one check; the announced version, or "" when nothing was announced.
    QString check()
    {
        // The running version is fixed at 1.0.5 for every check.
        UpdateCheck c(client, "1.0.5");
        QSignalSpy announced(&c, &UpdateCheck::updateAvailable);
        QSignalSpy done(&c, &UpdateCheck::checkFinished);
        c.check();
        // Each check must finish within 10 seconds, even when it fails. The first argument of the
        // first updateAvailable emission is the announced version.
        EXPECT_TRUE(done.wait(10000));
        return announced.isEmpty() ? QString() : announced.front().front().toString();
    }

    LocalHttpServer server;
    NetClient client;
};

TEST_F(UpdateCheckAgainstServer, OnlyANewerWellFormedFeedIsAnnounced)
{
    // An equal version is not newer, and the v prefix is stripped before announcing. Markup,
    // non-JSON text and a non-200 status announce nothing, even with a higher version.
    feed(200, R"({"version":"1.0.5"})");
    EXPECT_EQ(check(), "");
    feed(200, R"({"version":"v1.0.6"})");
    EXPECT_EQ(check(), "1.0.6");
    feed(200, R"({"version":"1.0.6 <b>"})");
    EXPECT_EQ(check(), "");
    feed(200, "not json");
    EXPECT_EQ(check(), "");
    feed(500, R"({"version":"9.9.9"})");
    EXPECT_EQ(check(), "");
    // Every check asks past caches with the time.
    ASSERT_FALSE(server.requestsTo("/version.json").isEmpty());
    // The first request must carry a non-empty t query parameter.
    EXPECT_FALSE(server.requestsTo("/version.json").front().value("t").isEmpty());
    // With the server closed, the check still finishes and announces nothing.
    server.close();
    EXPECT_EQ(check(), "");
}

TEST_F(UpdateCheckAgainstServer, ADismissedReleaseIsNotAnnouncedAgainButTheNextOneIs)
{
    feed(200, R"({"version":"1.0.6"})");
    {
        UpdateCheck c(client, "1.0.5");
        QSignalSpy done(&c, &UpdateCheck::checkFinished);
        c.check();
        ASSERT_TRUE(done.wait(10000));
        c.dismiss();
    }
    // dismiss() stores the version that was announced.
    EXPECT_EQ(localStore().get(kUpdateDismissedKey).value_or(""), "1.0.6");
    EXPECT_EQ(check(), "");
    feed(200, R"({"version":"1.0.7"})");
    EXPECT_EQ(check(), "1.0.7");
}

TEST_F(UpdateCheckAgainstServer, TheBannerOpensTheDownloadOnceAndStaysBusyABit)
{
    // The feed's download address is off the permitted sites, so the banner must open the default
    // address built from the version instead.
    feed(200, R"({"version":"1.0.6","downloads":{"linux_deb":"https://evil.example/x.deb"}})");
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    // The banner starts hidden and appears only once a newer version is announced.
    UpdateBanner* banner = installUpdateBanner(window);
    window.show();
    UpdateCheck c(client, "1.0.5");
    QStringList opened;
    // The handler records each URL and reports success, so the test can count how many times the
    // download opens.
    connectUpdateBanner(c, *banner, [&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    EXPECT_FALSE(banner->isVisible());
    QSignalSpy done(&c, &UpdateCheck::checkFinished);
    c.check();
    ASSERT_TRUE(done.wait(10000));
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), "\U0001F389 Tinctora v1.0.6 is available! You're on v1.0.5.");

    auto* download = banner->findChild<QAbstractButton*>("update-download");
    ASSERT_NE(download, nullptr);
    download->click();
    EXPECT_EQ(opened, QStringList({"https://tinctora.app/downloads/Tinctora_1.0.6_amd64.deb"}));
    // Clicking disables the button at once, and it must be enabled again within 3 seconds.
    EXPECT_FALSE(download->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return download->isEnabled(); }, 3000));

    auto* dismiss = banner->findChild<QAbstractButton*>("update-dismiss");
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->accessibleName(), "Dismiss");
    // Dismissing from the banner hides it and stores the version, just as dismiss() does.
    dismiss->click();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(localStore().get(kUpdateDismissedKey).value_or(""), "1.0.6");
}

} // namespace
} // namespace tc
