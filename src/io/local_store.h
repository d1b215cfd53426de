#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

struct sqlite3;

namespace tc {

// The data directory: TINCTORA_DATA_DIR when set, else the platform's application data folder.
QString dataDirectory();
// The one database file, tinctora.db in the data directory.
QString localStorePath();

// A project record as the store keeps it: the project JSON, whose layer images are references
// (content hashes) into a table of PNG images kept per project. A layer whose pixels did not
// change keeps its hash, so saving again does not rewrite its image.
struct StoredProject {
    QByteArray record;                       // JSON text
    std::map<QByteArray, QByteArray> images; // hash -> PNG bytes
};

// What the store keeps beside a record for showing it: the name and thumbnail it was last saved
// with (empty for records written before the store kept them), its time and its size.
struct StoredProjectInfo {
    QString id;
    QString name;
    QString thumb;
    qint64 savedAt = 0;
    int width = 0, height = 0;
};

// One connection to the SQLite database: the key-value table `kv` (preferences under their
// documented key names) and the project tables `projects` and `project_images`. WAL journal, so a
// process killed at any moment leaves every record as its last committed transaction wrote it.
//
// Failure-tolerant: a store that cannot be opened (missing folder that cannot be made, a file
// that is not a database, a refused lock) reads as empty and refuses writes; nothing throws;
// lastError() says why the last write failed. A file that is not a database is moved aside to
// "tinctora.db.broken-<ms>" and a new one started, which notes it for takeSetAsideNotice().
//
// A connection belongs to the thread that uses it; localStore() gives each thread its own.
class LocalStore {
public:
    explicit LocalStore(const QString& path);
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }
    // Why the store could not be opened or the last transaction failed, in the words of SQLite
    // ("database or disk is full").
    const QString& lastError() const { return m_lastError; }

    // Where a damaged store was moved aside, once: the notice is gone after it was taken.
    static constexpr const char* kSetAsideKey = "tc_store_set_aside";
    std::optional<QString> takeSetAsideNotice();

    // ---- key-value ----
    std::optional<QString> get(const QString& key);
    bool set(const QString& key, const QString& value);
    bool remove(const QString& key);

    // ---- project records ----
    // Replaces the record of `id`; images already stored under their hash are kept as they are,
    // and images the new record no longer lists are dropped. An empty name or thumbnail keeps the
    // one stored before. One transaction.
    bool putProject(const QString& id, const StoredProject& project, qint64 savedAtMs, const QString& name = {},
                    const QString& thumb = {});
    // Nothing when there is no record; an Error when the store cannot be read.
    Result<std::optional<StoredProject>> getProject(const QString& id);
    bool deleteProject(const QString& id);
    // Copies the record and its images to `to` (replacing what `to` had); nothing is copied when
    // `from` has no record. False when the store failed.
    bool copyProject(const QString& from, const QString& to);
    bool renameProject(const QString& id, const QString& name);
    // Every record, the most recently saved first.
    std::vector<StoredProjectInfo> projectInfos();
    std::vector<QString> projectIds();
    // The image hashes stored for `id`, sorted.
    std::vector<QByteArray> imageHashes(const QString& id);

    // Runs `body` inside one write transaction, committed when it returns true and rolled back
    // otherwise. Nested calls join the outer transaction. False when nothing was committed.
    bool transaction(const std::function<bool()>& body);

    // SQLite's own consistency check of the whole file.
    bool checkIntegrity();

private:
    bool open();
    bool setUp();
    void close();

    QString m_path;
    sqlite3* m_db = nullptr;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
    QString m_lastError;
};

// This thread's connection to the store at localStorePath(); reopened when that path changes,
// and retried a few seconds after a failed open.
LocalStore& localStore();

} // namespace tc
