#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tc {

// Downloaded font files on disk, keyed by their address. Each file's name carries the SHA-256 of
// its address and of its content; a file whose content no longer matches is removed, never used.
class FontCache {
public:
    explicit FontCache(QString directory) : m_directory(std::move(directory)) {}
    const QString& directory() const { return m_directory; }

    std::optional<QByteArray> find(const QUrl& url) const;
    // Replaces what is kept for `url`. False when the cache cannot be written (it is optional).
    bool store(const QUrl& url, const QByteArray& bytes) const;

private:
    QString m_directory;
};

QString sha256Hex(const QByteArray& bytes);

} // namespace tc
