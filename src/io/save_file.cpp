#include "io/save_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tc {

bool isAllowedInFileName(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
           u == '.' || u == ' ';
}

QString sanitizeFileName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        if (isAllowedInFileName(c))
            out += c;
    return out;
}

Result<void> saveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(path);
    const Error failed{("Could not save " + QFileInfo(path).fileName()).toStdString()};
    if (!file.open(QIODevice::WriteOnly))
        return failed;
    if (!write(file)) {
        file.cancelWriting();
        return failed;
    }
    if (!file.commit())
        return failed;
    return {};
}

Result<void> saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    return saveFileAtomically(path, [&](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

} // namespace tc
