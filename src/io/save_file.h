#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace tc {

// ASCII letters, digits, "_", "-", "." and blank: what names proposed for saved files keep.
bool isAllowedInFileName(QChar c);
QString sanitizeFileName(const QString& name);

// `path` with ".<first suffix>" added unless it already ends in one of `suffixes` (any case):
// a name typed without its extension still becomes a file of the chosen kind ("noext" ->
// "noext.tcm"). Suffixes are given without the dot; none leaves the path as it is.
QString withDefaultSuffix(const QString& path, const QStringList& suffixes);

// Writes into a temporary file beside `path` and renames it into place only once everything is
// written, so a failure or a crash never leaves a half file where the old one was.
Result<void> saveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);
Result<void> saveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace tc
