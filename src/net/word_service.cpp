/*
 * Asks the word-finding service for words related to given seeds and reduces each answer to a list
 * of short plain words. fetchRelated issues two queries per seed through the network client and
 * gathers the answers into fixed slots. It calls the caller once, after every query has settled,
 * with the words in seed order, or with a network error if any query failed.
 */
#include "net/word_service.h"

#include "net/net_client.h"
#include "net/service_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <vector>

namespace tc {
namespace {

bool isSuggestableWord(const QString& word)
{
    // Only words of 2 to 14 characters made of ASCII letters and hyphens pass. Entries that are
    // not objects yield an empty string and are dropped here as well.
    if (word.size() < 2 || word.size() > 14)
        return false;
    for (const QChar c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            return false;
    return true;
}

QUrl wordsUrl(const QString& key, const QString& seed)
{
    QUrl url = serviceEndpoint(Service::Words);
    QUrlQuery query;
    addQueryValue(query, key, seed);
    addQueryValue(query, QStringLiteral("max"), QString::number(WordService::kMaxPerQuery));
    url.setQuery(query);
    return url;
}

} // namespace

Result<QStringList> parseWordAnswer(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Only a top-level JSON array is accepted; a parse error or any other JSON value gives an
    // error.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return Error{"not a list of words"};
    QStringList words;
    for (const QJsonValue& entry : doc.array()) {
        const QString word = entry.toObject().value(QLatin1String("word")).toString();
        if (isSuggestableWord(word))
            words << word;
    }
    return words;
}

WordService::WordService(NetClient& net, QObject* parent) : QObject(parent), m_net(net) {}

void WordService::fetchRelated(const QStringList& seeds, const QObject* context, Done done)
{
    struct Gather {
        std::vector<QStringList> parts;
        int pending = 0;
        bool failed = false;
        QPointer<const QObject> context;
        bool hasContext = false;
        Done done;
    };
    auto gather = std::make_shared<Gather>();
    // There is one slot per seed and query key. Slot s*2+k keeps results in seed order whatever
    // order the answers arrive in; for example, the second seed's second query lands in slot 3.
    gather->parts.resize(size_t(seeds.size()) * 2);
    gather->pending = int(gather->parts.size());
    gather->context = context;
    gather->hasContext = context != nullptr;
    gather->done = std::move(done);
    auto finish = [gather] {
        // Runs once, after the last answer is counted. A single failed query turns the whole
        // outcome into kNetworkError and discards the other answers.
        if (gather->hasContext && !gather->context)
            return;
        if (gather->failed) {
            gather->done(Error{kNetworkError});
            return;
        }
        QStringList all;
        for (const QStringList& part : gather->parts)
            all << part;
        gather->done(all);
    };
    // With no seeds nothing is fetched, but done still runs later through the event loop, with an
    // empty list.
    if (gather->pending == 0) {
        QTimer::singleShot(0, this, finish);
        return;
    }
    const QStringList keys{QStringLiteral("ml"), QStringLiteral("rel_trg")};
    for (qsizetype s = 0; s < seeds.size(); ++s)
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const QUrl url = wordsUrl(keys[k], seeds[s]);
            const size_t slot = size_t(s * keys.size() + k);
            // Only the query's own host is allowed, and the service itself is the transfer
            // context, so the caller's context is checked separately in finish.
            m_net.get(url, FetchKind::Words, {url.host()}, this, [gather, slot, finish](const FetchResult& result) {
                const Result<QStringList> words = result.ok() ? parseWordAnswer(result.body) : Result<QStringList>(Error{""});
                if (words)
                    gather->parts[slot] = *words;
                else
                    gather->failed = true;
                if (--gather->pending == 0)
                    finish();
            });
        }
}

WordService& wordService()
{
    // The service is owned by the network client and is created afresh if it has been destroyed.
    static QPointer<WordService> service;
    if (!service)
        service = new WordService(netClient(), &netClient());
    return *service;
}

} // namespace tc
