/*
 * Reads JSON by pulling from either a QIODevice or an in-memory view, one block at a time through
 * refill, while position() stays an absolute byte offset across blocks. A caller peeks at the kind
 * of the next value and then enters it and steps through it with nextMember or nextElement, reads
 * a scalar, or skips it. m_levels records each open container and whether its first item is still
 * due, which is how commas are checked. failNow sets m_failed on the first error, and peek and
 * advance refuse once it is set, so a failure sticks. readValue builds Qt's JSON tree recursively
 * under depth and byte limits.
 */
#include "io/json_reader.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tc {
namespace {

// Deeper nesting is no document anyone writes; the bound keeps a hostile "[[[[..." small.
constexpr size_t kMaxSkipDepth = 1000;
// Longer number tokens are no number a document needs.
constexpr int kMaxNumberChars = 64;

// Only the four white-space bytes JSON allows are skipped, so a form feed before a value reaches
// peek and fails it.
bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first byte in [p, end) that ends a plain run of string text: a quote, a backslash or a
// control character.
const char* plainRunEnd(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // SSE2 has no unsigned less-than compare, so min(v, 0x1f) == v is used instead: it holds
    // exactly when the byte is at most 0x1f, a control character.
    const __m128i control = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                          _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
        // movemask gives one bit per byte, the lowest for the first, so the count of trailing
        // zeros is the offset of the first stop byte; a mask of 0b1000 returns p + 3.
        if (const int mask = _mm_movemask_epi8(stop))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    // The scalar tail covers the last fewer than 16 bytes, or all of them when SSE2 is absent.
    while (p < end) {
        // Read as unsigned, bytes of 0x80 and above are not below 0x20, so UTF-8 sequences pass
        // through as plain text without being decoded.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20)
            return p;
        ++p;
    }
    return p;
}

int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// out needs room for four bytes, and the count written is returned. U+00E9 takes the two-byte
// branch: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
int utf8Encode(char32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xc0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3f));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xe0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3f));
        out[2] = char(0x80 | (cp & 0x3f));
        return 3;
    }
    out[0] = char(0xf0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3f));
    out[2] = char(0x80 | ((cp >> 6) & 0x3f));
    out[3] = char(0x80 | (cp & 0x3f));
    return 4;
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view s)
{
    size_t i = 0;
    // Consumes a run of decimal digits and returns its length, so zero means no digit was there.
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < s.size() && s[i] == '-')
        ++i;
    // A leading zero stands on its own: "012" consumes the '0', leaves "12" unread and fails the
    // final check.
    if (i < s.size() && s[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // The whole token must match; "1.5x" stops at 'x' and is rejected.
    return i == s.size();
}

} // namespace

// Block sizes under 16 are raised to 16; a size of zero would make refill read nothing and report
// the end at once.
JsonReader::JsonReader(QIODevice& device, qsizetype blockBytes) : m_device(&device), m_blockBytes(std::max<qsizetype>(blockBytes, 16))
{
}

JsonReader::JsonReader(QByteArrayView text, qsizetype blockBytes) : m_text(text), m_blockBytes(std::max<qsizetype>(blockBytes, 16))
{
}

// A new block is loaded only once the current one is used up, so a pointer into the old block (a
// string run) must be handed on before the next refill.
bool JsonReader::refill()
{
    if (m_p < m_end)
        return true;
    if (m_eof || m_failed)
        return false;
    const bool atStart = m_blockStart == nullptr;
    // Bytes taken from the finished block are added to the running total, so position() counts
    // from the start of input; before the first block both pointers are null and nothing is added.
    m_consumedBefore += m_p - m_blockStart;
    qint64 n = 0;
    if (m_device) {
        // The device block is reused, so anything still pointing into it goes stale here.
        m_block.resize(m_blockBytes);
        n = m_device->read(m_block.data(), m_blockBytes);
        if (n < 0) {
            m_failed = true;
            return false;
        }
        m_blockStart = m_p = m_block.constData();
    } else {
        // Memory input is cut into the same blocks: a 40-byte text with 16-byte blocks gives 16,
        // 16, 8 and then 0, which marks the end.
        n = std::min(m_blockBytes, m_text.size() - m_consumedBefore);
        m_blockStart = m_p = m_text.data() + m_consumedBefore;
    }
    m_end = m_p + n;
    if (n == 0)
        m_eof = true;
    // A byte-order mark is text editors' habit, not part of the JSON.
    if (atStart && QByteArrayView(m_p, n).startsWith("\xEF\xBB\xBF"))
        m_p += 3;
    // The observer is told after every block, the final empty one included; refusing makes the
    // reader fail.
    if (m_observer && !m_observer(position())) {
        m_failed = true;
        return false;
    }
    return n > 0 || m_p < m_end;
}

// Nothing is skipped here, so inside a literal or an escape "t rue" fails.
int JsonReader::nextChar()
{
    if (m_p == m_end && !refill())
        return -1;
    return static_cast<unsigned char>(*m_p++);
}

int JsonReader::peekChar()
{
    // The loop exists because a whole block may be white space; it refills until a byte that is
    // not space or the end. The byte is left unconsumed.
    for (;;) {
        if (m_p == m_end && !refill())
            return -1;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p < m_end)
            return static_cast<unsigned char>(*m_p);
    }
}

// Returning false lets a caller use it as its own result or as the right side of ||.
bool JsonReader::failNow()
{
    m_failed = true;
    return false;
}

// Only the first byte is looked at: 't' reports Bool even for "tx", and readLiteral checks the
// rest. A byte that can start no value fails the reader.
std::optional<JsonReader::Kind> JsonReader::peek()
{
    if (m_failed)
        return std::nullopt;
    const int c = peekChar();
    switch (c) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Bool;
    case 'n': return Kind::Null;
    default:
        if (c == '-' || (c >= '0' && c <= '9'))
            return Kind::Number;
        failNow();
        return std::nullopt;
    }
}

bool JsonReader::startValue(Kind kind)
{
    const auto k = peek();
    // A wrong kind fails the reader; a nullopt from peek compares unequal and fails again, which
    // changes nothing.
    return k == kind || failNow();
}

bool JsonReader::enterObject()
{
    if (!startValue(Kind::Object))
        return false;
    // peek left the opening bracket at m_p; it is consumed here.
    ++m_p;
    m_levels.push_back({true, true});
    return true;
}

bool JsonReader::enterArray()
{
    if (!startValue(Kind::Array))
        return false;
    ++m_p;
    m_levels.push_back({false, true});
    return true;
}

bool JsonReader::advance(bool object)
{
    // Calling nextElement inside an object, or either one with nothing open, fails the reader.
    if (m_failed || m_levels.empty() || m_levels.back().object != object)
        return failNow();
    const int c = peekChar();
    // The closing bracket is checked before the comma, so "[]" ends at once. "[1,]" takes the
    // comma, returns true and then fails when the caller's value read meets ']'.
    if (c == (object ? '}' : ']')) {
        ++m_p;
        m_levels.pop_back();
        return false;
    }
    // A comma is required between items only, never before the first.
    if (!m_levels.back().first) {
        if (c != ',')
            return failNow();
        ++m_p;
    }
    m_levels.back().first = false;
    return true;
}

bool JsonReader::nextMember(QByteArray& key)
{
    if (!advance(true))
        return false;
    if (peekChar() != '"')
        return failNow();
    // Keys over kMaxKeyBytes are cut without notice; the colon is consumed and the value is left
    // for the caller.
    const auto k = readString(kMaxKeyBytes);
    if (!k)
        return false;
    key = *k;
    if (peekChar() != ':')
        return failNow();
    ++m_p;
    return true;
}

bool JsonReader::nextElement()
{
    return advance(false);
}

std::optional<double> JsonReader::readNumber()
{
    if (!startValue(Kind::Number))
        return std::nullopt;
    char text[kMaxNumberChars + 1];
    int n = 0;
    // Every byte that may appear in a number is gathered, stopping at the first other byte: "12,"
    // stops at the comma, while "1-2" is gathered whole and rejected by the grammar.
    for (;;) {
        if (m_p == m_end && !refill())
            break;
        const char c = *m_p;
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            break;
        // A 65th byte fails instead of overrunning the buffer.
        if (n == kMaxNumberChars) {
            failNow();
            return std::nullopt;
        }
        text[n++] = c;
        ++m_p;
    }
    // m_failed catches a device or observer failure in refill partway through the token.
    if (m_failed || !isJsonNumber(std::string_view(text, size_t(n)))) {
        failNow();
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text, text + n, value);
    if (error == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large becomes an infinity, which callers clamp.
        const char* e = std::find_if(text, text + n, [](char c) { return c == 'e' || c == 'E'; });
        // A negative exponent means underflow: "1e-400" reads as 0 and "-1e400" as minus infinity;
        // "1e+400" has '+' after the 'e' and becomes plus infinity.
        const bool tiny = e != text + n && e + 1 < text + n && e[1] == '-';
        const bool negative = text[0] == '-';
        value = tiny ? (negative ? -0.0 : 0.0)
                     : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    } else if (error != std::errc() || end != text + n) {
        failNow();
        return std::nullopt;
    }
    return value;
}

bool JsonReader::readLiteral(const char* word)
{
    // The word is compared from its first letter, which peek left in place; "nul" at the end of
    // input meets -1 and fails.
    for (const char* w = word; *w; ++w) {
        if (nextChar() != static_cast<unsigned char>(*w))
            return failNow();
    }
    return true;
}

std::optional<bool> JsonReader::readBool()
{
    if (!startValue(Kind::Bool))
        return std::nullopt;
    // m_p points at a real byte, since peek returned Bool only after peekChar found one in the
    // block.
    const bool value = *m_p == 't';
    if (!readLiteral(value ? "true" : "false"))
        return std::nullopt;
    return value;
}

bool JsonReader::readNull()
{
    return startValue(Kind::Null) && readLiteral("null");
}

// The sink gets decoded UTF-8 in pieces that may split at block boundaries; a sink returning false
// fails the reading.
template <class Sink>
bool JsonReader::scanString(Sink&& sink)
{
    if (!startValue(Kind::String))
        return false;
    ++m_p;
    // A high surrogate waiting for its low half.
    char32_t pendingHigh = 0;
    auto emit = [&](char32_t cp) {
        char out[4];
        return sink(QByteArrayView(out, utf8Encode(cp, out)));
    };
    auto flushHigh = [&] {
        // A lone surrogate is no character: it reads as the replacement character.
        const bool ok = pendingHigh == 0 || emit(0xfffd);
        pendingHigh = 0;
        return ok;
    };
    for (;;) {
        if (m_p == m_end && !refill())
            return failNow();
        const char* run = m_p;
        m_p = plainRunEnd(m_p, m_end);
        // A run is handed to the sink before any refill can replace its block; a high surrogate
        // waiting before plain text is flushed first as U+FFFD.
        if (m_p > run) {
            if (!flushHigh() || !sink(QByteArrayView(run, m_p - run)))
                return failNow();
        }
        // The run reached the block's end, so the loop refills and goes on.
        if (m_p == m_end)
            continue;
        const char c = *m_p++;
        if (c == '"')
            return flushHigh() || failNow();
        if (c != '\\')
            return failNow(); // a raw control character
        const int e = nextChar();
        char32_t cp = 0;
        switch (e) {
        case '"': cp = '"'; break;
        case '\\': cp = '\\'; break;
        case '/': cp = '/'; break;
        case 'b': cp = '\b'; break;
        case 'f': cp = '\f'; break;
        case 'n': cp = '\n'; break;
        case 'r': cp = '\r'; break;
        case 't': cp = '\t'; break;
        case 'u': {
            // Exactly four hex digits; the end of input gives -1 from hexValue and fails.
            for (int i = 0; i < 4; ++i) {
                const int h = hexValue(nextChar());
                if (h < 0)
                    return failNow();
                cp = cp << 4 | char32_t(h);
            }
            if (cp >= 0xdc00 && cp <= 0xdfff && pendingHigh) {
                cp = 0x10000 + ((pendingHigh - 0xd800) << 10) + (cp - 0xdc00);
                pendingHigh = 0;
                if (!emit(cp))
                    return failNow();
                continue;
            }
            // A high surrogate followed by anything but a low one is flushed as U+FFFD before the
            // new code point is handled.
            if (!flushHigh())
                return failNow();
            if (cp >= 0xd800 && cp <= 0xdbff) {
                pendingHigh = cp;
                continue;
            }
            // A low surrogate without a high one before it becomes U+FFFD.
            if (cp >= 0xdc00 && cp <= 0xdfff)
                cp = 0xfffd;
            break;
        }
        default: return failNow();
        }
        if (!flushHigh() || !emit(cp))
            return failNow();
    }
}

std::optional<QByteArray> JsonReader::readString(qsizetype maxBytes, bool* truncated)
{
    QByteArray out;
    bool cut = false;
    // The string is always scanned to its closing quote, so the reader ends up after it even when
    // only the first maxBytes are kept: maxBytes 5 and "abcdefg" give "abcde" with truncated set.
    const bool ok = scanString([&](QByteArrayView piece) {
        const qsizetype room = maxBytes - out.size();
        if (piece.size() > room) {
            cut = true;
            // The floor of zero guards a negative maxBytes.
            piece = piece.first(std::max<qsizetype>(room, 0));
        }
        out.append(piece);
        return true;
    });
    if (!ok)
        return std::nullopt;
    // truncated is written only when the string was read.
    if (truncated)
        *truncated = cut;
    return out;
}

bool JsonReader::readString(const std::function<bool(QByteArrayView)>& piece)
{
    return scanString(piece);
}

bool JsonReader::skipValue()
{
    // m_levels serves as the stack, so nesting costs no recursion; the call ends after one whole
    // value, back at the depth it started at.
    const size_t depth = m_levels.size();
    QByteArray key;
    for (;;) {
        if (m_levels.size() > depth) {
            // Inside a container this call opened, it moves to the next item; keys are read and
            // dropped.
            const bool more = m_levels.back().object ? nextMember(key) : nextElement();
            if (m_failed)
                return false;
            if (!more) {
                // A container closed; if it was the outermost one entered here, the value is done.
                if (m_levels.size() == depth)
                    return true;
                continue;
            }
        }
        const auto kind = peek();
        if (!kind)
            return false;
        switch (*kind) {
        case Kind::Object:
        case Kind::Array:
            // Counts only the containers opened by this call against kMaxSkipDepth.
            if (m_levels.size() - depth >= kMaxSkipDepth)
                return failNow();
            if (*kind == Kind::Object ? enterObject() : enterArray())
                continue;
            return false;
        // The sink drops every piece, so the string is checked without being kept.
        case Kind::String: scanString([](QByteArrayView) { return true; }); break;
        case Kind::Number: readNumber(); break;
        case Kind::Bool: readBool(); break;
        case Kind::Null: readNull(); break;
        }
        // Scalar results are ignored; m_failed alone reports their errors.
        if (m_failed)
            return false;
        // A scalar read at the starting depth is the whole value.
        if (m_levels.size() == depth)
            return true;
    }
}

std::optional<QJsonValue> JsonReader::readValue(qint64 maxBytes)
{
    // The limit is an absolute position, so nested calls compare against position() directly.
    return readValueAt(0, position() + maxBytes);
}

std::optional<QJsonValue> JsonReader::readValueAt(int depth, qint64 limit)
{
    const auto kind = peek();
    if (!kind)
        return std::nullopt;
    // The limit is checked after each value is read, and going past it fails the reader.
    auto tooLong = [&] { return position() > limit ? (failNow(), true) : false; };
    switch (*kind) {
    case Kind::Object:
    case Kind::Array: {
        // The outermost container is depth 0, so 64 nested levels are read and a 65th fails.
        if (depth >= kMaxValueDepth) {
            failNow();
            return std::nullopt;
        }
        const bool object = *kind == Kind::Object;
        QJsonObject o;
        QJsonArray a;
        if (!(object ? enterObject() : enterArray()))
            return std::nullopt;
        QByteArray key;
        while (object ? nextMember(key) : nextElement()) {
            auto v = readValueAt(depth + 1, limit);
            if (!v || tooLong())
                return std::nullopt;
            // QJsonObject::insert replaces an existing key, so a duplicate key keeps its last
            // value.
            if (object)
                o.insert(QString::fromUtf8(key), *v);
            else
                a.append(*v);
        }
        // advance returns false both at the closing bracket and on an error; m_failed tells them
        // apart.
        if (m_failed)
            return std::nullopt;
        return object ? QJsonValue(o) : QJsonValue(a);
    }
    case Kind::String: {
        // The string is capped at the bytes left, but it is read to its end, so one that runs past
        // the limit trips tooLong and is refused rather than kept cut.
        auto s = readString(std::max<qint64>(0, limit - position()));
        if (!s || tooLong())
            return std::nullopt;
        return QJsonValue(QString::fromUtf8(*s));
    }
    case Kind::Number: {
        const auto n = readNumber();
        // The infinity readNumber gives for an out-of-range number is refused here.
        if (!n || !std::isfinite(*n)) {
            failNow();
            return std::nullopt;
        }
        return QJsonValue(*n);
    }
    case Kind::Bool: {
        const auto b = readBool();
        if (!b)
            return std::nullopt;
        return QJsonValue(*b);
    }
    case Kind::Null:
        if (!readNull())
            return std::nullopt;
        return QJsonValue(QJsonValue::Null);
    }
    return std::nullopt;
}

bool JsonReader::atEnd()
{
    // peekChar also returns -1 when refill fails, so m_failed is checked again after it.
    return !m_failed && peekChar() < 0 && !m_failed;
}

} // namespace tc
