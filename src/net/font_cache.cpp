/*
 * Stores each downloaded font as key-content.font, where key is the hex SHA-256 of the encoded
 * address and content the hex SHA-256 of the bytes. find reads every file under the key and
 * returns the first whose bytes still hash to its name. store removes the key's other files before
 * writing atomically.
 */
#include "net/font_cache.h"

#include "io/save_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace tc {
namespace {

QString keyOf(const QUrl& url)
{
    return sha256Hex(url.toEncoded());
}

constexpr const char* kSuffix = ".font";

} // namespace

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> FontCache::find(const QUrl& url) const
{
    const QDir dir(m_directory);
    const QString key = keyOf(url);
    for (const QString& name : dir.entryList({key + "-*" + kSuffix}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        file.close();
        // Names are 64 + 1 + 64 + 5 = 134 characters long, so the content hash is the 64
        // characters starting at position 65.
        const QString expected = name.mid(key.size() + 1, name.size() - key.size() - 1 - qsizetype(qstrlen(kSuffix)));
        if (sha256Hex(bytes) == expected)
            return bytes;
        QFile::remove(file.fileName());
    }
    return std::nullopt;
}

bool FontCache::store(const QUrl& url, const QByteArray& bytes) const
{
    QDir dir(m_directory);
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    const QString key = keyOf(url);
    const QString name = key + '-' + sha256Hex(bytes) + kSuffix;
    for (const QString& old : dir.entryList({key + "-*" + kSuffix}, QDir::Files))
        if (old != name)
            QFile::remove(dir.filePath(old));
    return saveFileAtomically(dir.filePath(name), bytes).ok();
}

} // namespace tc
