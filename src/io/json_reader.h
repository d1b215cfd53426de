#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace tc {

// A pull reader of JSON text (RFC 8259) that holds one block of its input at a time, so that a
// file larger than memory, or a single string of hundreds of megabytes, passes through in
// pieces. The caller walks the structure it expects and skips the rest, which is checked but
// not kept. The first error ends the reading: every later call fails. Not thread safe.
class JsonReader {
public:
    enum class Kind { Object, Array, String, Number, Bool, Null };

    // Told the input position after every block read; returning false stops the reading.
    using BlockObserver = std::function<bool(qint64 position)>;

    explicit JsonReader(QIODevice& device, qsizetype blockBytes = qsizetype(4) << 20);
    // `text` must outlive the reader; it is taken in blocks too, for the observer's sake.
    explicit JsonReader(QByteArrayView text, qsizetype blockBytes = qsizetype(4) << 20);

    void setBlockObserver(BlockObserver observer) { m_observer = std::move(observer); }

    // The kind of the next value; nothing at an error or where no value can start.
    std::optional<Kind> peek();

    // Containers. Inside an object, nextMember gives each key in turn (the caller then reads or
    // skips its value) and false after the closing brace; nextElement does the same for arrays.
    // Keys longer than kMaxKeyBytes are cut, which no key the caller looks for is.
    static constexpr qsizetype kMaxKeyBytes = 256;
    bool enterObject();
    bool nextMember(QByteArray& key);
    bool enterArray();
    bool nextElement();

    // Scalars. A number too large for a double reads as an infinity of its sign.
    std::optional<double> readNumber();
    std::optional<bool> readBool();
    bool readNull();
    // The string decoded to UTF-8. Bytes past `maxBytes` are read and dropped; `truncated` then
    // says so.
    std::optional<QByteArray> readString(qsizetype maxBytes, bool* truncated = nullptr);
    // The decoded string handed over in pieces as it is read; `piece` returning false fails the
    // reading.
    bool readString(const std::function<bool(QByteArrayView piece)>& piece);

    bool skipValue();
    // Any value as Qt's JSON type, refused beyond `maxBytes` of input or kMaxValueDepth levels.
    static constexpr int kMaxValueDepth = 64;
    std::optional<QJsonValue> readValue(qint64 maxBytes);

    // True when only white space is left and nothing failed.
    bool atEnd();
    bool failed() const { return m_failed; }
    // Marks the input as unacceptable, for a caller that finds a value it cannot take.
    void fail() { m_failed = true; }
    // Bytes of input consumed so far.
    qint64 position() const { return m_consumedBefore + (m_p - m_blockStart); }

private:
    struct Level {
        bool object;
        bool first;
    };

    bool refill();
    int peekChar(); // after white space; -1 at the end of input
    int nextChar(); // the next byte as is; -1 at the end of input
    bool failNow();
    bool startValue(Kind kind);
    // Past the comma before the next item of the open container; false after its closing bracket.
    bool advance(bool object);
    template <class Sink>
    bool scanString(Sink&& sink);
    bool readLiteral(const char* word);
    std::optional<QJsonValue> readValueAt(int depth, qint64 limit);

    QIODevice* m_device = nullptr;
    QByteArrayView m_text; // when reading from memory
    qsizetype m_blockBytes = 0;
    QByteArray m_block;
    const char* m_blockStart = nullptr;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    qint64 m_consumedBefore = 0;
    bool m_eof = false;
    bool m_failed = false;
    std::vector<Level> m_levels;
    BlockObserver m_observer;
};

} // namespace tc
