/*
 * Checks that openUrl passes a URL to the handler only for HTTPS on the permitted hosts, and that
 * a handler's own failure is reported.
 */
#include "host/open_url.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(OpenUrl, OnlyHttpsOnThePermittedSitesReachesTheHandler)
{
    struct Case {
        const char* url;
        bool opens;
    };
    // Refused cases: a permitted host name in the path or as a prefix of another host, user info,
    // a non-default port, plain HTTP, other schemes, an empty host and text that is not a URL.
    const Case cases[] = {
        {"https://tinctora.app/downloads/Tinctora_1.0.6_amd64.deb", true},
        {"https://tinctora.app", true},
        {"https://github.com/tinctora/tinctora/releases", true},
        {"https://evil.example/tinctora.app", false},
        {"https://tinctora.app.evil.example/", false},
        {"https://tinctora.app@evil.example/", false},
        {"https://user@tinctora.app/", false},
        {"https://tinctora.app:8443/", false},
        {"http://tinctora.app/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@tinctora.app", false},
        {"https://", false},
        {"not a url at all", false},
        {"", false},
    };
    for (const auto& c : cases) {
        int calls = 0;
        const auto r = openUrl(c.url, [&](const QUrl&) {
            ++calls;
            return true;
        });
        EXPECT_EQ(r.ok(), c.opens) << c.url;
        // The handler must run exactly once for an accepted URL and never for a refused one.
        EXPECT_EQ(calls, c.opens ? 1 : 0) << c.url;
    }
}

TEST(OpenUrl, AHandlerThatFailsIsReported)
{
    // The URL is accepted but the handler returns false, so the result is still not ok.
    const auto r = openUrl("https://tinctora.app/", [](const QUrl&) { return false; });
    EXPECT_FALSE(r.ok());
}

} // namespace
} // namespace tc
