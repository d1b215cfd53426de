/*
 * Filters proposed file names, adds a default extension and saves through QSaveFile, so the target
 * is replaced only by a complete file. Any failure returns an error naming the file, with the
 * system's reason when it gave one.
 */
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
    // Disallowed characters are dropped, not replaced, so "a/b?.png" becomes "ab.png" and a name
    // with none allowed becomes empty.
    for (const QChar c : name)
        if (isAllowedInFileName(c))
            out += c;
    return out;
}

QString withDefaultSuffix(const QString& path, const QStringList& suffixes)
{
    if (suffixes.isEmpty() || path.isEmpty())
        return path;
    // QFileInfo::suffix is the text after the last dot only: "x.tar.gz" gives "gz".
    const QString suffix = QFileInfo(path).suffix();
    for (const QString& s : suffixes)
        if (suffix.compare(s, Qt::CaseInsensitive) == 0)
            return path;
    return path + '.' + suffixes.front();
}

Result<void> saveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(path);
    // The system's reason when it gave one ("No such file or directory", "No space left on device").
    const auto failed = [&] {
        const QString why = file.error() != QFileDevice::NoError ? file.errorString() : QString();
        return Error{("Could not save " + QFileInfo(path).fileName() + (why.isEmpty() ? QString() : ": " + why)).toStdString()};
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    if (!write(file)) {
        // Built before cancelWriting so the message keeps the write's own error.
        const Error error = failed();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return failed();
    return {};
}

Result<void> saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    // A short write counts as failure.
    return saveFileAtomically(path, [&](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

} // namespace tc
