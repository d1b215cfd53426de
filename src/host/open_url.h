#pragma once

#include "core/result.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace tc {

// The only way the program opens anything outside itself: an https address on the product web
// site or the public code-hosting site goes to the system's default handler. Any other site,
// scheme, port, user part or a malformed address is refused and nothing is opened.
bool isPermittedUrl(const QUrl& url);

using UrlHandler = std::function<bool(const QUrl&)>;
// `handler` defaults to the system's (QDesktopServices); tests pass their own.
Result<void> openUrl(const QString& path, const UrlHandler& handler = {});

} // namespace tc
