#pragma once

#include <QString>
#include <QUrl>

namespace tc {

// The outside services the program talks to. Each has a compiled-in base address that an
// environment variable replaces, so tests and users behind a proxy can point elsewhere; the
// service's own path is appended to whichever base is in force.
enum class Service {
    UpdateFeed, // the product web site: "/version.json"
    FontCss,    // the web font stylesheet service: "/css2"
    Words,      // the word-finding service: "/words"
};

struct ServiceInfo {
    Service service;
    const char* defaultBase;
    const char* environmentVariable;
    const char* path;
};

const ServiceInfo& serviceInfo(Service service);
// The base address in force: the environment's when it is set and parses, else the default.
QUrl serviceBase(Service service);
// The base with the service's path appended (a base with a path of its own keeps it in front).
QUrl serviceEndpoint(Service service);

// Where the web font stylesheets point their font files.
inline constexpr const char* kFontFileHost = "fonts.gstatic.com";

} // namespace tc
