/*
 * Tests the data URL helpers: one-shot building and parsing, the forgiving base64 rules, and
 * DataUrlDecoder, which takes text in pieces and hands decoded bytes to a sink. The decoder cases
 * also check that the header is judged, and may be refused by a media type filter, before any
 * payload reaches the sink.
 */
#include "io/data_url.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(DataUrl, RoundTripsBytes)
{
    // The explicit length keeps the embedded NUL and the 0xff byte that follow the PNG signature.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    const QString url = toDataUrl("image/png", bytes);
    EXPECT_TRUE(url.startsWith("data:image/png;base64,"));
    const auto parsed = parseDataUrl(url);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->mimeType, "image/png");
    EXPECT_EQ(parsed->bytes, bytes);
    // Whitespace inside the base64 text is skipped.
    QString wrapped = url;
    // Puts a newline and two spaces five characters into the base64 text.
    wrapped.insert(url.indexOf(',') + 5, "\n  ");
    EXPECT_EQ(parseDataUrl(wrapped)->bytes, bytes);
}

TEST(DataUrl, RefusesWhatIsNotADataUrl)
{
    // Cases: empty text, another scheme, no comma ending the header, and characters outside
    // base64.
    for (const char* bad : {"", "http://x/y.png", "data:image/png;base64", "data:image/png;base64,@@@"})
        EXPECT_FALSE(parseDataUrl(bad)) << bad;
}

// Browsers' forgiving base64: white space anywhere, padding optional but never misplaced.
TEST(DataUrl, DecodesBase64AsBrowsersDo)
{
    struct Case {
        const char* payload;
        const char* bytes; // nullptr: refused
    };
    // "a" alone is refused because one base64 character cannot hold a byte. Padding is refused
    // when there is too much of it ("aGk==", "aA="), too much of it at once ("a==="), or when it
    // comes before the end ("aG=k").
    const Case cases[] = {
        {"aGVsbG8=", "hello"}, {"aGVsbG8", "hello"}, {"aGVs bG8\n=", "hello"}, {"aGk=", "hi"}, {"aGk", "hi"},
        {"aA==", "h"},         {"aA", "h"},          {"", ""},                  {"a", nullptr}, {"aGk==", nullptr},
        {"aA=", nullptr},      {"a===", nullptr},    {"aG=k", nullptr},         {"aGk@", nullptr}, {"aGVsbG8==", nullptr},
    };
    for (const Case& c : cases) {
        const QString url = "data:text/plain;base64," + QString(c.payload).replace("\\n", "\n");
        const auto parsed = parseDataUrl(url);
        // Whether parsing succeeds must match whether the case expects bytes at all.
        ASSERT_EQ(bool(parsed), c.bytes != nullptr) << c.payload;
        if (parsed) {
            EXPECT_EQ(parsed->bytes, QByteArray(c.bytes)) << c.payload;
        }
    }
    // Without ;base64 the payload is percent-decoded, and an unfinished escape such as "%2" stays
    // as it is.
    EXPECT_EQ(parseDataUrl("data:,a%20b%2")->bytes, "a b%2");
    // Scheme, type and base64 flag match regardless of case, the type comes back in lower case,
    // and the space before ';' is dropped.
    EXPECT_EQ(parseDataUrl("DATA:Image/PNG ;Base64,aGk=")->mimeType, "image/png");
    // An empty media type defaults to text/plain.
    EXPECT_EQ(parseDataUrl("data:;base64,aGk=")->mimeType, "text/plain");
}

// However the text is split, the payload comes out the same, in pieces as it is decoded.
TEST(DataUrl, DecodesTextHandedOverInPieces)
{
    QByteArray bytes;
    // 300000 bytes of a varying pattern, so a misplaced or lost byte anywhere shows up in the
    // comparison.
    for (uint32_t i = 0; i < 300000; ++i)
        bytes.append(char(i * 7919u >> 3));
    const QByteArray base64 = toDataUrl("image/png", bytes).toLatin1();
    const QByteArray percent = "data:application/octet-stream," + bytes.toPercentEncoding();
    for (const QByteArray& text : {base64, percent}) {
        // The small pieces split base64 quads and %XX escapes at every position. A 1 MiB piece
        // hands over the whole text in one call, yet more than one delivery is still expected.
        for (const qsizetype piece : {1, 2, 3, 5, 4096, 1 << 20}) {
            QByteArray out;
            int deliveries = 0;
            DataUrlDecoder decoder([&](QByteArrayView b) {
                out.append(b);
                ++deliveries;
                return true;
            });
            bool ok = true;
            // Feeding stops at the first append that returns false.
            for (qsizetype at = 0; at < text.size() && ok; at += piece)
                ok = decoder.append(QByteArrayView(text).sliced(at, std::min(piece, text.size() - at)));
            ASSERT_TRUE(ok && decoder.finish()) << "pieces of " << piece;
            EXPECT_EQ(out, bytes) << "pieces of " << piece;
            EXPECT_GT(deliveries, 1) << "pieces of " << piece;
        }
    }
}

TEST(DataUrl, TheHeaderIsCheckedBeforeAnyPayload)
{
    int delivered = 0;
    auto sink = [&](QByteArrayView) {
        ++delivered;
        return true;
    };
    // The second argument decides whether a media type is accepted, and text/html is refused.
    DataUrlDecoder refused(sink, [](const QString& type) { return type == "image/png"; });
    EXPECT_FALSE(refused.append("data:text/html;base64,PGh0bWw+"));
    // After a refusal the parsed type can still be read.
    EXPECT_EQ(refused.mimeType(), "text/html");
    EXPECT_EQ(delivered, 0);
    // A header that never ends is no data URL.
    DataUrlDecoder endless(sink);
    // 5000 header characters with no comma are refused during append, before finish is called.
    EXPECT_FALSE(endless.append("data:" + QByteArray(5000, 'x')));
}

} // namespace
} // namespace tc
