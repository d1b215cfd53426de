#include "io/data_url.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(DataUrl, RoundTripsBytes)
{
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    const QString url = toDataUrl("image/png", bytes);
    EXPECT_TRUE(url.startsWith("data:image/png;base64,"));
    const auto parsed = parseDataUrl(url);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->mimeType, "image/png");
    EXPECT_EQ(parsed->bytes, bytes);
    // Whitespace inside the base64 text is skipped.
    QString wrapped = url;
    wrapped.insert(url.indexOf(',') + 5, "\n  ");
    EXPECT_EQ(parseDataUrl(wrapped)->bytes, bytes);
}

TEST(DataUrl, RefusesWhatIsNotADataUrl)
{
    for (const char* bad : {"", "http://x/y.png", "data:image/png;base64", "data:image/png;base64,@@@"})
        EXPECT_FALSE(parseDataUrl(bad)) << bad;
}

} // namespace
} // namespace tc
