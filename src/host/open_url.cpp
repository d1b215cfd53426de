/*
 * Opens an outside address only after isPermittedUrl accepts it, through the caller's handler or
 * the system's; a refusal and a failed opening both come back as errors naming the address.
 */
#include "host/open_url.h"

#include "core/app_config.h"

#include <QDesktopServices>

namespace tc {

bool isPermittedUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != "https" || !url.userInfo().isEmpty() || url.port() != -1)
        return false;
    const QString host = url.host();
    return host == QLatin1String(config::kWebSite) || host == QLatin1String(config::kCodeSite);
}

Result<void> openUrl(const QString& path, const UrlHandler& handler)
{
    // StrictMode parsing leaves a malformed address invalid, so the check refuses it.
    const QUrl url(path, QUrl::StrictMode);
    if (!isPermittedUrl(url))
        return Error{"Not allowed to open " + path.toStdString()};
    const bool opened = handler ? handler(url) : QDesktopServices::openUrl(url);
    if (!opened)
        return Error{"Could not open " + path.toStdString()};
    return {};
}

} // namespace tc
