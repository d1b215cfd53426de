/*
 * Maps each Service to its compiled-in base, overriding environment variable and path, and builds
 * endpoint addresses from these.
 */
#include "net/service_config.h"

#include <array>

namespace tc {
namespace {

constexpr std::array<ServiceInfo, 3> kServices{{
    {Service::UpdateFeed, "https://tinctora.app", "TINCTORA_UPDATE_URL", "/version.json"},
    {Service::FontCss, "https://fonts.googleapis.com", "TINCTORA_FONT_CSS_URL", "/css2"},
    {Service::Words, "https://api.datamuse.com", "TINCTORA_WORDS_URL", "/words"},
}};

} // namespace

const ServiceInfo& serviceInfo(Service service)
{
    for (const ServiceInfo& info : kServices)
        if (info.service == service)
            return info;
    // An unknown value falls back to the first entry, so a reference is always returned.
    return kServices.front();
}

QUrl serviceBase(Service service)
{
    const ServiceInfo& info = serviceInfo(service);
    const QString overridden = qEnvironmentVariable(info.environmentVariable).trimmed();
    if (!overridden.isEmpty()) {
        // Strict parsing and the host test discard an override that is malformed or relative,
        // leaving the default in force.
        const QUrl url(overridden, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            return url;
    }
    return QUrl(QString::fromLatin1(info.defaultBase));
}

QUrl serviceEndpoint(Service service)
{
    QUrl url = serviceBase(service);
    QString path = url.path();
    // Trailing slashes are dropped so the join never doubles them: a base path of "/proxy/"
    // becomes "/proxy/words" for the word service.
    while (path.endsWith('/'))
        path.chop(1);
    url.setPath(path + QLatin1String(serviceInfo(service).path));
    // Any query or fragment from the base is cleared, leaving the query for the caller to set.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace tc
