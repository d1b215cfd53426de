#pragma once

#include "net/font_cache.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tc {

class NetClient;
struct FetchResult;
struct FontFace;

// Axis lists the callers ask the web font service for, after the family name and a colon.
// The picker wants every weight upright and italic; the display generators want the heavy ones.
inline constexpr const char* kPickerFontAxes = "ital,wght@0,100..900;1,100..900";
inline constexpr const char* kDisplayFontAxes = "wght@400;700;800;900";
// Tried after the caller's own list; single-weight families refuse both, so the bare family is
// tried last.
inline constexpr const char* kFallbackFontAxes = "wght@400;700";

// Makes font families usable for drawing, fetching web families from the web font service on
// first use. One loader serves every caller (text engine, picker, text styler, word cloud).
//
// A family that the program provides (system families and their substitutes) or that is
// installed is usable at once and never fetched. Only requestable families (font_catalogue.h) go
// to the network, each at most once per run: the stylesheet is fetched with the caller's axes,
// then kFallbackFontAxes, then the bare family, until one yields a face. Of each face (style and
// weight) one file is fetched: the whole font, or else the subset that holds basic Latin, since
// the font system keeps one file per face. Files come only from the stylesheet's font host, in
// formats the font engine reads, within byte caps per file and per family; each must look like a
// font, is registered once (by content) and is kept only when it really names the requested family.
// Fetched files are cached on disk and reused when their SHA-256 still matches.
//
// Lives on the interface thread; every completion arrives there, never inside the call itself.
class FontLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFilesPerFamily = 16;
    static constexpr qint64 kMaxBytesPerFamily = 40 * 1024 * 1024;

    enum class State { Unrequested, Loading, Loaded, Failed };
    using Done = std::function<void(bool usable)>;

    FontLoader(NetClient& net, FontCache cache, QObject* parent = nullptr);
    ~FontLoader() override;

    // Makes `family` usable; `done` (when given) runs once with the outcome unless `context` is
    // destroyed first. `axes` is the caller's axis list (see above), empty for the bare family.
    void request(const QString& family, const QString& axes = {}, const QObject* context = nullptr, Done done = {});
    // Whether text in `family` draws in its own face now (provided, installed or loaded).
    bool isLoaded(const QString& family) const;
    State state(const QString& family) const;

    // The hook for restored documents: after undo, redo or a history click the text tool passes
    // the families its text layers name. Each requestable family not yet asked for is requested
    // with the picker's axes; `allSettled` runs once every one of them has an outcome.
    void requestFamilies(const QStringList& families, const QObject* context = nullptr,
                         std::function<void()> allSettled = {});

signals:
    void familyLoaded(const QString& family);
    void familyFailed(const QString& family);

private:
    struct Waiter {
        QPointer<const QObject> context;
        bool hasContext = false;
        Done done;
    };
    struct Family {
        QString name; // as the catalogue writes it
        State state = State::Unrequested;
        QStringList attempts; // axis lists still to try
        std::vector<Waiter> waiters;
        int pendingFiles = 0;
        int keptFiles = 0;
        qint64 bytes = 0;
    };

    Family& entry(const QString& family);
    void completeLater(Waiter waiter, bool usable);
    void nextAttempt(const QString& key);
    void onStylesheet(const QString& key, const FetchResult& result);
    void fetchFace(const QString& key, const FontFace& face, const QStringList& fontHosts);
    void acceptFile(const QString& key, const QUrl& url, const QByteArray& bytes, bool fromCache);
    void fileSettled(const QString& key);
    void finish(const QString& key, bool loaded);

    NetClient& m_net;
    FontCache m_cache;
    QHash<QString, Family> m_families;       // by lower-case name
    QHash<QString, int> m_registered;        // content SHA-256 -> application font id
};

// The process's loader: the process's network client and a cache under the data directory.
FontLoader& fontLoader();

} // namespace tc
