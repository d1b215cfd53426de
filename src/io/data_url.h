#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tc {

// RFC 2397 data URLs with base64 payloads.
struct DataUrl {
    QString mimeType;
    QByteArray bytes;
};

QString toDataUrl(const QString& mimeType, const QByteArray& bytes);
std::optional<DataUrl> parseDataUrl(const QString& url);

} // namespace tc
