/*
 * Tests FontLoader against a local HTTP server, which TINCTORA_FONT_CSS_URL points it at. The
 * tests cover the retry chain of stylesheet requests and font downloads. They also cover refusal
 * of files that are not fonts or not the requested family, the host and format limits, and the
 * hash-checked disk cache. Provided and unknown families must be handled by lookup only, and
 * batches must be deduplicated. The fixture routes the font files, each test routes /css2, and the
 * request helper drives the asynchronous callback on the event loop.
 */
#include "net/font_loader.h"
#include "net/net_client.h"
#include "support/local_http_server.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tc {
namespace {

using test::LocalHttpServer;

QByteArray fixture(const char* name)
{
    // TC_FONT_DATA_DIR is joined to "/" by string literal concatenation.
    QFile f(QStringLiteral(TC_FONT_DATA_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray face(const QString& family, const QString& style, int weight, const QString& url, const QString& format = "truetype")
{
    // Builds one @font-face rule in the layout the service returns, so several can be concatenated
    // into a stylesheet.
    return QStringLiteral("/* latin */\n@font-face {\n  font-family: '%1';\n  font-style: %2;\n  font-weight: %3;\n"
                          "  font-display: swap;\n  src: url(%4) format('%5');\n}\n")
        .arg(family, style, QString::number(weight), url, format)
        .toUtf8();
}

class FontLoaderTest : public ::testing::Test {
protected:
    FontLoaderTest()
    {
        // Set before any loader exists, so loaders built in the tests reach the local server. The
        // destructor unsets it.
        qputenv("TINCTORA_FONT_CSS_URL", server.url().toEncoded());
        server.route("/files/lobster-400.ttf", LocalHttpServer::Response{200, fixture("lobster-400.ttf"), "font/ttf"});
        server.route("/files/lobster-700.ttf", LocalHttpServer::Response{200, fixture("lobster-700.ttf"), "font/ttf"});
        server.route("/files/impostor.ttf", LocalHttpServer::Response{200, fixture("impostor-400.ttf"), "font/ttf"});
        // Served with a font content type, so only its bytes show it is not a font.
        server.route("/files/page.ttf", LocalHttpServer::Response{200, "<html>not a font</html>" + QByteArray(64, ' '), "font/ttf"});
    }
    ~FontLoaderTest() override { qunsetenv("TINCTORA_FONT_CSS_URL"); }

    // A stylesheet for any query whose faces are `faces`.
    void serveStylesheet(QByteArray faces)
    {
        server.route("/css2", LocalHttpServer::Response{200, faces, "text/css"});
    }
    QString file(const char* name) { return server.url(QStringLiteral("/files/") + name).toString(); }

    // Returns nullopt if no answer arrives within 10 seconds.
    std::optional<bool> request(FontLoader& loader, const QString& family, const QString& axes = {})
    {
        std::optional<bool> out;
        loader.request(family, axes, nullptr, [&](bool usable) { out = usable; });
        // Checked straight after the call: the callback must never run synchronously.
        EXPECT_FALSE(out.has_value()) << "completed inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 10000)) << family.toStdString();
        return out;
    }

    // Declared first, so the server is built before the constructor body routes it. cacheDir is a
    // fresh directory for each test.
    LocalHttpServer server;
    NetClient client;
    QTemporaryDir cacheDir;
};

TEST_F(FontLoaderTest, SingleWeightFamiliesEndTheRetryChainOnTheBareFamily)
{
    const QByteArray faces = face("Lobster", "normal", 400, file("lobster-400.ttf")) +
                             face("Lobster", "normal", 700, file("lobster-700.ttf"));
    // Any "family" value with an axis list after ':' is refused, so only the bare family succeeds.
    server.route("/css2", [faces](const LocalHttpServer::Request& r) {
        // Like the service: an axis list the family does not have is a bad request.
        return r.value("family").contains(':') ? LocalHttpServer::Response{400, "bad", "text/plain"}
                                               : LocalHttpServer::Response{200, faces, "text/css"};
    });
    FontLoader loader(client, FontCache(cacheDir.path()));
    EXPECT_FALSE(loader.isLoaded("Lobster"));
    EXPECT_EQ(request(loader, "Lobster", kPickerFontAxes), true);

    const auto sheets = server.requestsTo("/css2");
    // The chain goes from the full italic and weight range, to the listed weights, to the bare
    // family.
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0].value("family"), "Lobster:ital,wght@0,100..900;1,100..900");
    EXPECT_EQ(sheets[1].value("family"), "Lobster:wght@400;700");
    EXPECT_EQ(sheets[2].value("family"), "Lobster");
    for (const auto& s : sheets)
        EXPECT_EQ(s.value("display"), "swap");
    // Both weights in the stylesheet are downloaded exactly once.
    EXPECT_EQ(server.requestsTo("/files/lobster-400.ttf").size(), 1);
    EXPECT_EQ(server.requestsTo("/files/lobster-700.ttf").size(), 1);

    EXPECT_TRUE(loader.isLoaded("Lobster"));
    // State lookup ignores the case of the family name.
    EXPECT_EQ(loader.state("lobster"), FontLoader::State::Loaded);
    QFont font("Lobster");
    font.setPixelSize(30);
    // QFontInfo confirms Qt now resolves the downloaded family.
    EXPECT_EQ(QFontInfo(font).family(), "Lobster");

    // Requested at most once a run.
    EXPECT_EQ(request(loader, "Lobster", kDisplayFontAxes), true);
    // Even with different axes, a loaded family makes no new stylesheet request.
    EXPECT_EQ(server.requestsTo("/css2").size(), 3);
}

TEST_F(FontLoaderTest, FilesThatAreNotTheRequestedFamilyAreDropped)
{
    // Only the "Pacifico" rules match the request. One points at a font of a different family, one
    // at an HTML page. "Someone Else" does not match at all.
    serveStylesheet(face("Pacifico", "normal", 400, file("impostor.ttf")) +
                    face("Pacifico", "italic", 400, file("page.ttf")) +
                    face("Someone Else", "normal", 700, file("lobster-700.ttf")));
    FontLoader loader(client, FontCache(cacheDir.path()));
    EXPECT_EQ(request(loader, "Pacifico", kDisplayFontAxes), false);
    EXPECT_EQ(loader.state("Pacifico"), FontLoader::State::Failed);
    // The impostor font must not be left registered with Qt.
    EXPECT_FALSE(QFontDatabase::families().contains("Tinctora Impostor"));
    // Every attempt of the chain was made, each fetching the two files of its family.
    EXPECT_EQ(server.requestsTo("/css2").size(), 3);
    // Three chain attempts each downloaded the impostor again, since a refused file is not
    // remembered.
    EXPECT_EQ(server.requestsTo("/files/impostor.ttf").size(), 3);
    EXPECT_TRUE(server.requestsTo("/files/lobster-700.ttf").isEmpty());
    // Nothing of a refused file is kept on disk.
    EXPECT_TRUE(QDir(cacheDir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(FontLoaderTest, FilesComeOnlyFromTheFontHostInReadableFormats)
{
    // The same server under a different host name than the one server.url() gives.
    const QString elsewhere = QStringLiteral("http://localhost:%1/files/lobster-400.ttf").arg(server.port());
    serveStylesheet(face("Lobster", "normal", 400, elsewhere) + face("Lobster", "normal", 700, file("lobster-700.ttf"), "svg"));
    FontLoader loader(client, FontCache(cacheDir.path()));
    // With no usable face left, the request fails before any download.
    EXPECT_EQ(request(loader, "Lobster"), false);
    EXPECT_TRUE(server.requestsTo("/files/lobster-400.ttf").isEmpty());
    EXPECT_TRUE(server.requestsTo("/files/lobster-700.ttf").isEmpty());
}

TEST_F(FontLoaderTest, CachedFilesAreReusedOnlyWhileTheirHashMatches)
{
    serveStylesheet(face("Lobster", "normal", 400, file("lobster-400.ttf")));
    {
        // The scope destroys the first loader, so the next one starts with only the disk cache.
        FontLoader first(client, FontCache(cacheDir.path()));
        ASSERT_EQ(request(first, "Lobster"), true);
    }
    const QStringList cached = QDir(cacheDir.path()).entryList(QDir::Files);
    ASSERT_EQ(cached.size(), 1);
    // Downloads now fail, so the second success can only come from the cache.
    server.route("/files/lobster-400.ttf", LocalHttpServer::Response{500, "down", "text/plain"});
    {
        FontLoader second(client, FontCache(cacheDir.path()));
        EXPECT_EQ(request(second, "Lobster"), true);
        EXPECT_EQ(server.requestsTo("/files/lobster-400.ttf").size(), 1); // the first run's only
    }
    QFile tampered(QDir(cacheDir.path()).filePath(cached.front()));
    ASSERT_TRUE(tampered.open(QIODevice::Append));
    // Appending one byte changes the file's hash.
    tampered.write("x");
    tampered.close();
    FontLoader third(client, FontCache(cacheDir.path()));
    EXPECT_EQ(request(third, "Lobster"), false);
    EXPECT_FALSE(tampered.exists());
}

TEST_F(FontLoaderTest, ProvidedAndUnknownFamiliesAreOnlyLookedUp)
{
    serveStylesheet(face("Lobster", "normal", 400, file("lobster-400.ttf")));
    FontLoader loader(client, FontCache(cacheDir.path()));
    // Provided families succeed and unknown ones fail, all without any network traffic.
    EXPECT_EQ(request(loader, "Impact", kDisplayFontAxes), true);
    EXPECT_EQ(request(loader, "Arial Black"), true);
    EXPECT_EQ(request(loader, "A Family From A File"), false);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FontLoaderTest, RestoredTextLayersRequestTheirWebFamiliesOnce)
{
    serveStylesheet(face("Lobster", "normal", 400, file("lobster-400.ttf")));
    FontLoader loader(client, FontCache(cacheDir.path()));
    int settled = 0;
    // "Lobster" and "lobster" collapse to one request. Provided and unknown names make none. The
    // callback fires once for the whole batch.
    loader.requestFamilies({"Lobster", "Impact", "lobster", "A Family From A File"}, nullptr, [&] { ++settled; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled > 0; }, 10000));
    // The extra 50 ms catches a second, unwanted call of the callback.
    QTest::qWait(50);
    EXPECT_EQ(settled, 1);
    EXPECT_TRUE(loader.isLoaded("Lobster"));
    ASSERT_EQ(server.requestsTo("/css2").size(), 1);
    // A batch asks for the same full axis list the first test sent for kPickerFontAxes.
    EXPECT_EQ(server.requestsTo("/css2")[0].value("family"), "Lobster:ital,wght@0,100..900;1,100..900");

    // A batch of already loaded families still calls back, but fetches nothing.
    loader.requestFamilies({"Lobster"}, nullptr, [&] { ++settled; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled == 2; }, 10000));
    EXPECT_EQ(server.requestsTo("/css2").size(), 1);
}

} // namespace
} // namespace tc
