/*
 * Checks the incremental JSON reader against Qt's own parser and against malformed, oversized and
 * deeply nested input. Each case wraps its text in a BlockReader, whose QBuffer hands JsonReader a
 * fixed number of bytes per read, so the same document is parsed with its tokens split at
 * different points. The tests use both readValue, which builds a whole value under a size limit,
 * and the walking calls (enterObject, nextMember, nextElement, skipValue, readString, readNumber),
 * which must be made in document order. atEnd, position and failed report where the reader
 * stopped, and a block observer can halt reading between blocks.
 */
#include "io/json_reader.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

// Reads `text` from a device in blocks of `block` bytes, so that every token, escape and
// surrogate pair is split across blocks somewhere.
struct BlockReader {
    // Members are initialised in declaration order, so text must come before the buffer that
    // points at it, and the buffer before the reader that reads it.
    QByteArray text;
    QBuffer buffer{&text};
    JsonReader reader;

    // The comma expression opens the buffer read-only before it is passed on, because the reader
    // is built in the initialiser list and there is no earlier place to open it.
    BlockReader(const QByteArray& json, qsizetype block) : text(json), reader((buffer.open(QIODevice::ReadOnly), buffer), block) {}
};

// Valid documents read back as Qt's own parser reads them, whatever the block size.
TEST(JsonReader, ReadsWhatQtReadsAtEveryBlockSize)
{
    const char* documents[] = {
        R"({"a":1,"b":[true,false,null,-0.5e3,1E+2,0],"c":{"d":"e\"\\\/\b\f\n\r\t"},"":[]})",
        R"(  [ 1 , [ [ ] , { } ] , "x" ]  )",
        R"({"caf\u00e9":"\u00e9\u4e2d\ud83d\ude00 ok","raw":"é中😀"})",
        R"("just a string")",
        R"(-12.25)",
        "\xEF\xBB\xBF{\"bom\":1}",
    };
    for (const char* doc : documents) {
        const QByteArray text(doc);
        QJsonParseError error;
        // Qt is given the text without the three marker bytes; the reader under test must take it
        // with them.
        const QJsonDocument expected = QJsonDocument::fromJson(text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text, &error);
        // Scalar roots are wrapped in a one-element array for Qt and taken back out with at(0).
        const QJsonValue want = expected.isObject() ? QJsonValue(expected.object())
                                : expected.isArray() ? QJsonValue(expected.array())
                                : QJsonDocument::fromJson("[" + text + "]").array().at(0);
        // Sizes 1, 2, 3 and 7 split tokens at different offsets; 4096 reads each document in one
        // block.
        for (qsizetype block : {1, 2, 3, 7, 4096}) {
            BlockReader r(text, block);
            // 1 << 20 is 1,048,576 bytes, far above any document here.
            const auto value = r.reader.readValue(1 << 20);
            ASSERT_TRUE(value) << doc << " in blocks of " << block;
            EXPECT_EQ(*value, want) << doc << " in blocks of " << block;
            // The second document ends in spaces, so atEnd also shows trailing whitespace is
            // consumed.
            EXPECT_TRUE(r.reader.atEnd()) << doc;
        }
    }
}

TEST(JsonReader, RefusesWhatIsNotJson)
{
    const char* bad[] = {
        "", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "[1,]", "[,1]", "{,}", "[1 2]", "{\"a\" 1}", "{'a':1}",
        "tru", "nul", "01", "1.", ".5", "-", "1e", "+1", "0x10", "\"abc", "\"a\\x\"", "\"\\u12G4\"",
        "\"tab\there\"", "{\"a\":1}}", "[1]x", "NaN", "Infinity",
    };
    for (const char* text : bad) {
        for (qsizetype block : {1, 4096}) {
            BlockReader r(QByteArray(text), block);
            const auto value = r.reader.readValue(1 << 20);
            // A reader may return a valid prefix, such as [1] from "[1]x", so refusal means either
            // no value or input left over.
            EXPECT_FALSE(value && r.reader.atEnd()) << text << " in blocks of " << block;
        }
    }
}

TEST(JsonReader, WalksMembersAndStreamsLongStrings)
{
    // At 65536 bytes a block, these 3,000,000 bytes span about 46 reads.
    const QByteArray big(3'000'000, 'Q');
    // The JSON escape \/ decodes to one slash, so the string is big followed by the five bytes
    // "/tail".
    const QByteArray text = "{\"skip\":{\"deep\":[[[[1]]],{\"x\":\"y\"}]},\"s\":\"" + big + "\\/tail\",\"n\":1e999,\"m\":-1e999,\"t\":1e-999}";
    BlockReader r(text, 65536);
    ASSERT_TRUE(r.reader.enterObject());
    QByteArray key;
    ASSERT_TRUE(r.reader.nextMember(key));
    EXPECT_EQ(key, "skip");
    EXPECT_TRUE(r.reader.skipValue());

    ASSERT_TRUE(r.reader.nextMember(key));
    EXPECT_EQ(key, "s");
    qsizetype received = 0;
    int pieces = 0;
    QByteArray tail;
    ASSERT_TRUE(r.reader.readString([&](QByteArrayView piece) {
        received += piece.size();
        ++pieces;
        // Keeps a five-byte window of the latest bytes, so tail holds the string's end whatever
        // the piece boundaries.
        tail = (tail + piece.toByteArray()).right(5);
        return true;
    }));
    // The two-character escape counts as one decoded byte: 3,000,000 + 5.
    EXPECT_EQ(received, big.size() + 5);
    EXPECT_GT(pieces, 10); // handed over as it was read, never gathered
    EXPECT_EQ(tail, "/tail");

    // Numbers beyond a double become infinities of their sign (callers clamp them); tiny ones 0.
    for (const double want : {double(INFINITY), -double(INFINITY), 0.0}) {
        ASSERT_TRUE(r.reader.nextMember(key));
        EXPECT_EQ(r.reader.readNumber(), want) << key.constData();
    }
    EXPECT_FALSE(r.reader.nextMember(key));
    EXPECT_TRUE(r.reader.atEnd());
    // Every byte of the text was consumed, including the closing brace.
    EXPECT_EQ(r.reader.position(), text.size());
}

TEST(JsonReader, KeepsOnlyWhatItIsAskedToKeep)
{
    BlockReader r("[\"" + QByteArray(10000, 'n') + "\",\"short\"]", 100);
    ASSERT_TRUE(r.reader.enterArray());
    ASSERT_TRUE(r.reader.nextElement());
    bool cut = false;
    // Only the first 8 bytes are kept and cut is set; the rest is still consumed, since the next
    // element reads correctly.
    EXPECT_EQ(r.reader.readString(8, &cut), QByteArray(8, 'n'));
    EXPECT_TRUE(cut);
    ASSERT_TRUE(r.reader.nextElement());
    EXPECT_EQ(r.reader.readString(8, &cut), QByteArray("short"));
    EXPECT_FALSE(cut);
    // Returns false at the closing bracket.
    EXPECT_FALSE(r.reader.nextElement());
}

TEST(JsonReader, HostileNestingAndSizesFailInsteadOfGrowing)
{
    // A million levels: skipped up to a bound, refused beyond it, without recursion.
    BlockReader deep(QByteArray(1'000'000, '['), 4096);
    EXPECT_FALSE(deep.reader.skipValue());
    // A value built for the caller has a size and depth limit of its own.
    BlockReader nested(QByteArray(100, '[') + QByteArray(100, ']'), 4096);
    // Only 200 bytes, so depth alone makes this fail.
    EXPECT_FALSE(nested.reader.readValue(1 << 20));
    BlockReader large("[\"" + QByteArray(5000, 'x') + "\"]", 4096);
    // The 5000-byte string exceeds the 1000-byte limit.
    EXPECT_FALSE(large.reader.readValue(1000));
    // A number token of absurd length.
    BlockReader digits(QByteArray(1000, '1'), 4096);
    EXPECT_FALSE(digits.reader.readNumber());
}

TEST(JsonReader, TheObserverCanStopTheReading)
{
    const QByteArray text = "[\"" + QByteArray(100000, 'a') + "\"]";
    BlockReader r(text, 1000);
    int blocks = 0;
    // The observer receives the position after each block; returning false stops reading. It
    // returns true for calls 1 to 4 and false on the 5th, long before the roughly 100 blocks of
    // text.
    r.reader.setBlockObserver([&](qint64 position) {
        EXPECT_LE(position, text.size());
        return ++blocks < 5;
    });
    EXPECT_FALSE(r.reader.skipValue());
    EXPECT_EQ(blocks, 5);
    // A stop by the observer counts as a failure.
    EXPECT_TRUE(r.reader.failed());
}

} // namespace
} // namespace tc
