/*
 * Builds base64 data URLs and decodes them in pieces. append gathers the header up to the first
 * comma, capped at kMaxHeaderBytes, and hands it to takeHeader. The rest of each piece goes to the
 * base64 or percent decoder, which appends bytes to m_out. flush passes m_out to the sink in
 * blocks of at most kOutBlock. finish completes a trailing partial group or a held escape and
 * flushes. Any failure sets m_failed, after which append and finish return false. parseDataUrl
 * runs the same decoder with a sink that gathers everything in memory.
 */
#include "io/data_url.h"

#include <QList>

#include <array>

namespace tc {
namespace {

// A header longer than this holds no media type anyone writes.
constexpr qsizetype kMaxHeaderBytes = 1024;
// Decoded bytes are handed on in blocks of about this size.
constexpr qsizetype kOutBlock = qsizetype(1) << 16;

// Table entries are 0..63 for alphabet characters and negative markers for everything else, so one
// sign test in decodeBase64 catches every character that is not data.
enum : int8_t { kInvalid = -1, kSpace = -2, kPad = -3 };

constexpr std::array<int8_t, 256> base64Table()
{
    std::array<int8_t, 256> t{};
    for (auto& v : t)
        v = kInvalid;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = int8_t(i);
    for (const char c : {' ', '\t', '\n', '\r', '\f'})
        t[static_cast<unsigned char>(c)] = kSpace;
    t['='] = kPad;
    return t;
}
constexpr std::array<int8_t, 256> kBase64 = base64Table();

} // namespace

QString toDataUrl(const QString& mimeType, const QByteArray& bytes)
{
    return "data:" + mimeType + ";base64," + QString::fromLatin1(bytes.toBase64());
}

std::optional<DataUrl> parseDataUrl(const QString& url)
{
    DataUrl out;
    DataUrlDecoder decoder([&](QByteArrayView bytes) {
        out.bytes.append(bytes);
        return true;
    });
    // The QString is turned into UTF-8, so non-ASCII characters in a percent-encoded payload
    // become their UTF-8 bytes.
    if (!decoder.append(url.toUtf8()) || !decoder.finish())
        return std::nullopt;
    out.mimeType = decoder.mimeType();
    return out;
}

DataUrlDecoder::DataUrlDecoder(PayloadSink payload, HeaderCheck acceptHeader)
    : m_payload(std::move(payload)), m_acceptHeader(std::move(acceptHeader))
{
}

bool DataUrlDecoder::append(QByteArrayView text)
{
    if (m_failed)
        return false;
    if (!m_inPayload) {
        const qsizetype comma = text.indexOf(',');
        const QByteArrayView head = comma < 0 ? text : text.first(comma);
        // The cap is checked before appending, so text without a comma cannot grow m_header
        // without limit. A first piece of 1,000 header bytes followed by 30 more before the comma
        // fails.
        if (m_header.size() + head.size() > kMaxHeaderBytes) {
            m_failed = true;
            return false;
        }
        m_header.append(head);
        if (comma < 0)
            return true;
        // A header split across pieces is joined in m_header first, so takeHeader always parses it
        // whole.
        if (!takeHeader(m_header)) {
            m_failed = true;
            return false;
        }
        text = text.sliced(comma + 1);
    }
    // Each piece is flushed before append returns, so the sink has had every byte decoded so far.
    if (!(m_base64 ? decodeBase64(text) : decodePercent(text)) || !flush()) {
        m_failed = true;
        return false;
    }
    return true;
}

bool DataUrlDecoder::takeHeader(QByteArrayView header)
{
    m_inPayload = true;
    // The "data:" scheme is matched in any case. What follows is split on ';': the first part is
    // the media type, and base64 is chosen only when the last part is "base64".
    // "data:Image/PNG;charset=x;base64" gives image/png in base64, and "data:;base64" gives
    // text/plain.
    if (header.size() < 5 || header.first(5).toByteArray().toLower() != "data:")
        return false;
    const QList<QByteArray> parts = header.sliced(5).toByteArray().split(';');
    const QByteArray type = parts.front().trimmed().toLower();
    m_mimeType = type.isEmpty() ? QStringLiteral("text/plain") : QString::fromUtf8(type);
    m_base64 = parts.size() > 1 && parts.back().trimmed().toLower() == "base64";
    m_header.clear();
    return !m_acceptHeader || m_acceptHeader(m_mimeType);
}

bool DataUrlDecoder::decodeBase64(QByteArrayView text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Whole groups of four alphabet characters, the bulk of any payload.
        if (m_quadLength == 0 && m_padding == 0) {
            qsizetype room = (kOutBlock - m_out.size()) / 3;
            const qsizetype groups = std::min<qsizetype>((end - p) / 4, std::max<qsizetype>(room, 1));
            const qsizetype at = m_out.size();
            m_out.resize(at + groups * 3);
            char* o = m_out.data() + at;
            qsizetype done = 0;
            for (; done < groups; ++done, p += 4) {
                const int a = kBase64[p[0]], b = kBase64[p[1]], c = kBase64[p[2]], d = kBase64[p[3]];
                // A group holding white space, padding or a bad character ends the fast path with
                // p at that group's first character. The path below then takes it one character at
                // a time.
                if ((a | b | c | d) < 0)
                    break;
                const uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
                *o++ = char(v >> 16);
                *o++ = char(v >> 8);
                *o++ = char(v);
            }
            m_out.resize(at + done * 3);
            m_dataChars += done * 4;
            if (m_out.size() >= kOutBlock && !flush())
                return false;
            if (p == end)
                break;
        }
        // Alphabet characters add six bits each to m_quad. At most two '=' are allowed, and after
        // one only white space or more '=' may follow. Anything else fails the URL.
        const int v = kBase64[*p++];
        if (v >= 0) {
            if (m_padding > 0)
                return false;
            m_quad = m_quad << 6 | uint32_t(v);
            ++m_dataChars;
            if (++m_quadLength == 4) {
                m_out.append(char(m_quad >> 16));
                m_out.append(char(m_quad >> 8));
                m_out.append(char(m_quad));
                m_quad = 0;
                m_quadLength = 0;
            }
        } else if (v == kPad) {
            if (++m_padding > 2)
                return false;
        } else if (v != kSpace) {
            return false;
        }
    }
    return true;
}

bool DataUrlDecoder::decodePercent(QByteArrayView text)
{
    // An escape cut by the end of the piece waits for the rest; a '%' not followed by two
    // hexadecimal digits stays as it is, as Qt and browsers have it.
    QByteArray pending = m_escape + text.toByteArray();
    const qsizetype n = pending.size();
    // Up to two trailing bytes that may start an escape wait for the next piece: "ab%4" keeps
    // "%4", and "ab%" keeps "%".
    const qsizetype keep = n >= 1 && pending[n - 1] == '%' ? 1 : n >= 2 && pending[n - 2] == '%' ? 2 : 0;
    m_escape = pending.last(keep);
    pending.chop(keep);
    m_out.append(QByteArray::fromPercentEncoding(pending));
    return true;
}

bool DataUrlDecoder::flush()
{
    bool ok = true;
    // Blocks reach the sink in order. The first refusal stops the loop, and m_out is cleared
    // either way.
    for (qsizetype at = 0; at < m_out.size() && ok; at += kOutBlock)
        ok = m_payload(QByteArrayView(m_out).sliced(at, std::min(kOutBlock, m_out.size() - at)));
    m_out.clear();
    return ok;
}

bool DataUrlDecoder::finish()
{
    if (m_failed || !m_inPayload)
        return false;
    if (m_base64) {
        // Padding completes the text to whole groups; without it, a lone sixth of a byte is no data.
        const qint64 total = m_dataChars + m_padding;
        // "QUI" has 3 characters, so it passes and yields two bytes. "QUI=" totals 4 and passes.
        // "QUI==" totals 5 and fails.
        if (m_padding > 0 ? total % 4 != 0 : m_dataChars % 4 == 1)
            return false;
        // Two leftover characters carry 12 bits, whose top 8 make one byte. Three carry 18 bits,
        // which make two bytes. The low bits left over are dropped.
        if (m_quadLength == 2) {
            m_out.append(char(m_quad >> 4));
        } else if (m_quadLength == 3) {
            m_out.append(char(m_quad >> 10));
            m_out.append(char(m_quad >> 2));
        }
        m_quadLength = 0;
    } else {
        // A held '%' with fewer than two characters after it is passed on unchanged.
        m_out.append(m_escape);
        m_escape.clear();
    }
    m_failed = !flush();
    return !m_failed;
}

} // namespace tc
