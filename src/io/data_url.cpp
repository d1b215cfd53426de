#include "io/data_url.h"

#include <QStringList>

namespace tc {

QString toDataUrl(const QString& mimeType, const QByteArray& bytes)
{
    return "data:" + mimeType + ";base64," + QString::fromLatin1(bytes.toBase64());
}

std::optional<DataUrl> parseDataUrl(const QString& url)
{
    if (!url.startsWith("data:", Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = url.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QString header = url.mid(5, comma - 5);
    QStringList parts = header.split(';');
    DataUrl out;
    out.mimeType = parts.isEmpty() || parts.front().isEmpty() ? QStringLiteral("text/plain") : parts.front().trimmed().toLower();
    const bool base64 = parts.size() > 1 && parts.back().trimmed().compare("base64", Qt::CaseInsensitive) == 0;
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    if (base64) {
        // Line breaks and spaces inside the base64 text are ignored, as browsers do.
        QByteArray text = payload;
        text.removeIf([](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; });
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        out.bytes = *decoded;
    } else {
        out.bytes = QByteArray::fromPercentEncoding(payload);
    }
    return out;
}

} // namespace tc
