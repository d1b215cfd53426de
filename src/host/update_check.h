#pragma once

#include "host/open_url.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>

class QMainWindow;

namespace tc {

class NetClient;
class UpdateBanner;

// Whether version `a` is newer than `b`: dot-separated parts compared as decimal numbers (a part
// that is not a number counts as 0, a missing part as 0), so 1.2.10 > 1.2.9 and 1.0 == 1.0.0.
bool isNewerVersion(const QString& a, const QString& b);

// The version document on the product web site.
struct UpdateFeed {
    QString version; // without a leading "v"
    std::map<QString, QString> downloads; // system key -> address
    QString url;     // a general download page
};
// Nothing unless `json` is an object whose `version`, without a leading "v" or "V" and trimmed,
// is 1 to 32 of [0-9A-Za-z.+-]: it is shown to the user, so nothing else gets through.
std::optional<UpdateFeed> parseUpdateFeed(const QByteArray& json);

// The download key of the system this program was built for: "linux_deb", "mac_arm",
// "mac_intel", "windows", or empty for any other.
QString buildSystemKey();
// What "Download" opens: the feed's address for the system, the default file under "/downloads/"
// for a known system, the feed's general page, or the editor's page, in that order. Addresses
// from the feed are taken only when the open-URL service would open them (https on the two
// permitted sites); any other is passed over for the next choice.
QString downloadAddress(const UpdateFeed& feed, const QString& systemKey);

inline constexpr const char* kUpdateDismissedKey = "tc_update_dismissed_for";

// The check for a newer release: once, a little after start, silently giving up on any failure.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int kStartDelayMs = 2000;
    UpdateCheck(NetClient& net, QString installedVersion, QObject* parent = nullptr);

    // Runs check() after `delayMs`; nothing when the installed version is empty.
    void start(int delayMs = kStartDelayMs);
    void check();
    // The banner was closed: this release is not announced again.
    void dismiss();
    const UpdateFeed& feed() const { return m_feed; }

signals:
    void updateAvailable(const QString& latest, const QString& installed);
    // Every check ends with this, announced or not.
    void checkFinished();

private:
    void onFeed(const QByteArray& body);

    NetClient& m_net;
    QString m_installed;
    UpdateFeed m_feed;
};

// Shows `check`'s announcement in `banner`: "Download" opens the download address through
// `open` (the host's open-URL service) and stays busy 800 ms after the attempt; closing the
// banner records the dismissal.
void connectUpdateBanner(UpdateCheck& check, UpdateBanner& banner, const UrlHandler& open = {});
// The program's check: a banner above the window's content, started 2 s from now.
void startUpdateCheck(QMainWindow& window);

} // namespace tc
