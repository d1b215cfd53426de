#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tc {

// RFC 2397 data URLs. Base64 payloads are decoded as browsers do ("forgiving base64": white
// space ignored, padding optional); others are percent-decoded.
struct DataUrl {
    QString mimeType;
    QByteArray bytes;
};

QString toDataUrl(const QString& mimeType, const QByteArray& bytes);
std::optional<DataUrl> parseDataUrl(const QString& url);

// A data URL handed over in pieces, as a reader passes on a string of hundreds of megabytes:
// only the header is kept, and the payload goes to `payload` as it is decoded.
class DataUrlDecoder {
public:
    using HeaderCheck = std::function<bool(const QString& mimeType)>;
    using PayloadSink = std::function<bool(QByteArrayView bytes)>;

    // `acceptHeader`, when given, is asked once the header has passed; refusing fails the URL.
    explicit DataUrlDecoder(PayloadSink payload, HeaderCheck acceptHeader = {});

    // False once the text can no longer be a data URL, or the sink refused.
    bool append(QByteArrayView text);
    // Whether the whole text was a data URL; the last of the payload goes to the sink.
    bool finish();
    // Lower case; "text/plain" when the header names none. Known once the header has passed.
    const QString& mimeType() const { return m_mimeType; }

private:
    bool takeHeader(QByteArrayView header);
    bool decodeBase64(QByteArrayView text);
    bool decodePercent(QByteArrayView text);
    bool flush();

    PayloadSink m_payload;
    HeaderCheck m_acceptHeader;
    QByteArray m_header; // until the comma
    bool m_inPayload = false;
    bool m_base64 = false;
    bool m_failed = false;
    QString m_mimeType;
    // Base64 state: the current group of up to four characters, the characters seen and the
    // padding seen.
    uint32_t m_quad = 0;
    int m_quadLength = 0;
    qint64 m_dataChars = 0;
    int m_padding = 0;
    // Percent-decoding state: a '%' and what followed it, when a piece ended inside an escape.
    QByteArray m_escape;
    QByteArray m_out; // decoded bytes on their way to the sink
};

} // namespace tc
