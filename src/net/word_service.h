#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

namespace tc {

class NetClient;

// Related words from the word-finding service: for each seed, words meaning like it and words it
// triggers, 15 of each at most.
class WordService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPerQuery = 15;
    // The message the suggestion panels show for any failure.
    static constexpr const char* kNetworkError = "Network error. Try again.";

    explicit WordService(NetClient& net, QObject* parent = nullptr);

    using Done = std::function<void(const Result<QStringList>&)>;
    // Both queries of every seed run at once; the result keeps seed order and, per seed, the
    // "means like" words before the "triggered by" words. Any failed request fails the whole
    // fetch. `done` runs once, later, unless `context` is destroyed first.
    void fetchRelated(const QStringList& seeds, const QObject* context, Done done);

private:
    NetClient& m_net;
};

// The words of an answer: the `word` field of each entry of a JSON array, kept when it has 2 to
// 14 characters, all ASCII letters or hyphens. Error when the answer is not a JSON array.
Result<QStringList> parseWordAnswer(const QByteArray& json);

// The process's word service on the process's network client.
WordService& wordService();

} // namespace tc
