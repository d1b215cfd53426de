/*
 * Keeps projects and key-value settings in a SQLite database file, opened per thread by
 * localStore() and brought up to kSchemaVersion when opened. A file SQLite reports as not a
 * database or corrupt is renamed aside together with its -wal and -shm files, a fresh one is
 * created, and the new name is stored under kSetAsideKey for the interface to report. Multi-row
 * writes go through transaction(), which nests by counting depth so inner bodies join the outer
 * BEGIN IMMEDIATE and any inner failure rolls the whole back. The local Statement class wraps a
 * prepared statement; a failed prepare or bind makes its step return an error.
 */
#include "io/local_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <memory>

namespace tc {
namespace {

// How long a connection waits for another's lock before a statement fails as busy.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kSchemaVersion = 2;

// IF NOT EXISTS lets the list run over an existing file, creating only missing tables. Images are
// keyed by project and hash, so each image is stored once per project.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS projects (id TEXT PRIMARY KEY NOT NULL, record TEXT NOT NULL, "
    "saved_at INTEGER NOT NULL DEFAULT 0, name TEXT NOT NULL DEFAULT '', thumb TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS project_images (project_id TEXT NOT NULL, hash TEXT NOT NULL, png BLOB NOT NULL, "
    "PRIMARY KEY (project_id, hash))",
};
// From version 1: every record keeps the name and thumbnail it was last saved with, so that
// records no longer on the recent list can still be shown.
const char* const kUpgradeFrom1[] = {
    "ALTER TABLE projects ADD COLUMN name TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE projects ADD COLUMN thumb TEXT NOT NULL DEFAULT ''",
};

// Failures are logged and otherwise ignored: the store is a convenience, never a reason to stop.
Q_LOGGING_CATEGORY(lcStore, "tinctora.store")

void logFailure(sqlite3* db, const char* what)
{
    // db may be null, as when the store never opened.
    qCWarning(lcStore, "%s: %s", what, db ? sqlite3_errmsg(db) : "no database");
}

// A prepared statement. Bound values are held by the statement until it is destroyed, so SQLite
// reads them in place.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        // A null db or a failed prepare leaves m_stmt null, so ok() is false and every step
        // returns SQLITE_ERROR.
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            logFailure(db, "cannot prepare a statement");
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Also false once any bind has failed, so a half-bound statement never runs.
    bool ok() const { return m_stmt != nullptr && m_bound; }

    Statement& bind(int index, const QString& text) { return bindText(index, text.toUtf8()); }
    Statement& bindText(int index, const QByteArray& utf8)
    {
        // SQLITE_STATIC makes SQLite read the bytes in place, so m_held keeps each value alive
        // until the statement is finalized.
        m_held.push_back(utf8);
        if (m_stmt && sqlite3_bind_text64(m_stmt, index, m_held.back().constData(), sqlite3_uint64(utf8.size()),
                                          SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
            m_bound = false;
        return *this;
    }
    Statement& bindBlob(int index, const QByteArray& bytes)
    {
        m_held.push_back(bytes);
        // A zero-length blob must still be a blob, not NULL.
        if (m_stmt && sqlite3_bind_blob64(m_stmt, index, bytes.isEmpty() ? "" : m_held.back().constData(),
                                          sqlite3_uint64(bytes.size()), SQLITE_STATIC) != SQLITE_OK)
            m_bound = false;
        return *this;
    }
    Statement& bind(int index, qint64 value)
    {
        if (m_stmt && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
            m_bound = false;
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step()
    {
        if (!ok())
            return SQLITE_ERROR;
        const int rc = sqlite3_step(m_stmt);
        // SQLITE_ROW and SQLITE_DONE are the normal results; anything else is logged and returned.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            logFailure(sqlite3_db_handle(m_stmt), "statement failed");
        return rc;
    }
    // Runs a statement that returns no rows.
    bool run() { return step() == SQLITE_DONE; }

    QString text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        // The length comes from sqlite3_column_bytes after the text is fetched, matching its UTF-8
        // form; a NULL column gives a null QString.
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    QByteArray bytes(int column) const
    {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        // A zero-length blob comes back as a null pointer and so as an empty QByteArray.
        return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
    }
    qint64 int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<QByteArray> m_held;
    bool m_bound = true;
};

bool execute(sqlite3* db, const char* sql)
{
    Statement s(db, sql);
    const int rc = s.step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool isNotADatabase(int code)
{
    // With extended codes enabled in open, the primary code is the low byte, so
    // SQLITE_CORRUPT_INDEX masks to SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Builds the JSON array that json_each expands in putProject: hashes "ab" and "cd" give
// ["ab","cd"], no images give [], and any hash that is not hexadecimal gives an empty result,
// which putProject refuses.
QByteArray hashList(const std::map<QByteArray, QByteArray>& images)
{
    QByteArray json = "[";
    for (const auto& [hash, png] : images) {
        if (json.size() > 1)
            json += ',';
        // Hashes are hexadecimal: no escaping needed, but refuse anything else outright.
        for (char c : hash)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return {};
        json += '"' + hash + '"';
    }
    return json + ']';
}

} // namespace

QString dataDirectory()
{
    // An environment variable, when set and not empty, replaces the standard data folder.
    const QString overridden = qEnvironmentVariable("TINCTORA_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString localStorePath()
{
    return QDir(dataDirectory()).filePath("tinctora.db");
}

LocalStore::LocalStore(const QString& path) : m_path(path)
{
    // The database opens right away; on failure m_db stays null and every later call finds no
    // database.
    open();
}

LocalStore::~LocalStore()
{
    close();
}

void LocalStore::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    // Nulled so a later call, or the destructor after an explicit close, sees no database.
    m_db = nullptr;
}

bool LocalStore::open()
{
    // mkpath creates any missing parent folders; an empty path is refused.
    if (m_path.isEmpty() || !QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        qCWarning(lcStore, "no folder for the store at %s", qUtf8Printable(m_path));
        m_lastError = "cannot make the folder " + QFileInfo(m_path).absolutePath();
        return false;
    }
    const QByteArray file = QFile::encodeName(m_path);
    // Opens the file and prepares the tables; the error code says why when it fails.
    auto openAndSetUp = [&](int& code) {
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 can hand back a handle even when it fails, which then carries the
            // reason; without one the code is SQLITE_CANTOPEN.
            code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
            close();
            return false;
        }
        // Extended result codes let isNotADatabase see the full code of the failure.
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        if (setUp())
            return true;
        code = sqlite3_extended_errcode(m_db);
        close();
        return false;
    };
    int code = SQLITE_OK;
    if (openAndSetUp(code))
        return true;
    qCWarning(lcStore, "cannot open %s: %s", file.constData(), sqlite3_errstr(code));
    m_lastError = QString("cannot open %1: %2").arg(m_path, QString::fromUtf8(sqlite3_errstr(code)));
    // Only a damaged file is set aside; a lock or permission failure leaves the file where it is.
    if (!isNotADatabase(code))
        return false;
    // Keep the unreadable file for whoever wants to rescue it, and start afresh.
    const QString aside = m_path + ".broken-" + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(m_path, aside))
        return false;
    // The companion files may not exist, so these renames may fail and their results are ignored.
    for (const char* suffix : {"-wal", "-shm"})
        QFile::rename(m_path + suffix, aside + suffix);
    // If the fresh file fails too, m_lastError keeps the first reason.
    if (!openAndSetUp(code))
        return false;
    m_lastError.clear();
    // Whichever thread found it, the interface tells the user once (takeSetAsideNotice).
    set(kSetAsideKey, aside);
    return true;
}

bool LocalStore::setUp()
{
    // WAL: readers never wait for the auto-save's writer, and a commit is atomic under a kill.
    // NORMAL synchronisation loses at most the last commits on power loss, never consistency.
    if (!execute(m_db, "PRAGMA journal_mode=WAL") || !execute(m_db, "PRAGMA synchronous=NORMAL") ||
        !execute(m_db, "PRAGMA journal_size_limit=67108864"))
        return false;
    Statement version(m_db, "PRAGMA user_version");
    if (version.step() != SQLITE_ROW)
        return false;
    const qint64 found = version.int64(0);
    // A file already at this version, or newer, is used as it is.
    if (found >= kSchemaVersion)
        return true;
    // Version 0, a new file, gets every table; version 1 first gains the two columns. All of it
    // runs in one transaction, so a failed upgrade leaves user_version unchanged.
    return transaction([this, found] {
        if (found == 1) {
            for (const char* sql : kUpgradeFrom1)
                if (!execute(m_db, sql))
                    return false;
        }
        for (const char* sql : kSchema)
            if (!execute(m_db, sql))
                return false;
        // A constant: PRAGMA takes no bound parameters.
        static_assert(kSchemaVersion == 2);
        return execute(m_db, "PRAGMA user_version=2");
    });
}

// Only the outermost call begins and commits; nested calls count depth and mark
// m_transactionFailed, so a failing inner body rolls back the whole even if the outer body ignores
// its result.
bool LocalStore::transaction(const std::function<bool()>& body)
{
    if (!m_db) {
        // An earlier and more specific error from open is kept.
        if (m_lastError.isEmpty())
            m_lastError = "the project store is not open";
        return false;
    }
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        const bool ok = body();
        --m_transactionDepth;
        if (!ok)
            m_transactionFailed = true;
        return ok;
    }
    // IMMEDIATE takes the write lock at the start, waiting up to the busy timeout, instead of at
    // the first write.
    if (!execute(m_db, "BEGIN IMMEDIATE")) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    m_transactionDepth = 1;
    m_transactionFailed = false;
    bool ok = body() && !m_transactionFailed;
    // Depth is reset before COMMIT so that later calls start their own transaction.
    m_transactionDepth = 0;
    if (ok)
        ok = execute(m_db, "COMMIT");
    if (!ok) {
        // The message is taken before ROLLBACK, which could replace it.
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        execute(m_db, "ROLLBACK");
    }
    return ok;
}

std::optional<QString> LocalStore::get(const QString& key)
{
    Statement s(m_db, "SELECT value FROM kv WHERE key = ?1");
    s.bind(1, key);
    // A missing key and a failed read both give nullopt.
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return s.text(0);
}

bool LocalStore::set(const QString& key, const QString& value)
{
    Statement s(m_db, "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    s.bind(1, key).bind(2, value);
    return s.run();
}

bool LocalStore::remove(const QString& key)
{
    Statement s(m_db, "DELETE FROM kv WHERE key = ?1");
    s.bind(1, key);
    return s.run();
}

bool LocalStore::putProject(const QString& id, const StoredProject& project, qint64 savedAtMs, const QString& name,
                            const QString& thumb)
{
    const QByteArray hashes = hashList(project.images);
    // Refused before any write: an empty id, or any hash that is not hexadecimal.
    if (hashes.isEmpty() || id.isEmpty())
        return false;
    return transaction([&] {
        // An image already stored under the same hash is left as it is, so saving again rewrites
        // no blobs.
        for (const auto& [hash, png] : project.images) {
            Statement image(m_db, "INSERT INTO project_images (project_id, hash, png) VALUES (?1, ?2, ?3) "
                                  "ON CONFLICT (project_id, hash) DO NOTHING");
            image.bind(1, id).bindText(2, hash).bindBlob(3, png);
            if (!image.run())
                return false;
        }
        // A save that knows no name or thumbnail keeps those it had.
        Statement record(m_db, "INSERT INTO projects (id, record, saved_at, name, thumb) VALUES (?1, ?2, ?3, ?4, ?5) "
                               "ON CONFLICT (id) DO UPDATE SET record = excluded.record, saved_at = excluded.saved_at, "
                               "name = CASE WHEN excluded.name <> '' THEN excluded.name ELSE name END, "
                               "thumb = CASE WHEN excluded.thumb <> '' THEN excluded.thumb ELSE thumb END");
        record.bind(1, id).bindText(2, project.record).bind(3, savedAtMs).bind(4, name).bind(5, thumb);
        if (!record.run())
            return false;
        // Runs after the record is saved and removes this project's images that the new list no
        // longer names: stored a, b, c saved with a, b removes c.
        Statement unused(m_db, "DELETE FROM project_images WHERE project_id = ?1 "
                               "AND hash NOT IN (SELECT value FROM json_each(?2))");
        unused.bind(1, id).bindText(2, hashes);
        return unused.run();
    });
}

Result<std::optional<StoredProject>> LocalStore::getProject(const QString& id)
{
    if (!m_db)
        return Error{"The project store cannot be read"};
    // One read transaction, so the record and its images come from the same commit.
    const bool own = m_transactionDepth == 0;
    if (own && !execute(m_db, "BEGIN"))
        return Error{"The project store cannot be read"};
    auto read = [&]() -> Result<std::optional<StoredProject>> {
        Statement record(m_db, "SELECT record FROM projects WHERE id = ?1");
        record.bind(1, id);
        const int rc = record.step();
        // No record is not an error: it gives an empty optional.
        if (rc == SQLITE_DONE)
            return std::optional<StoredProject>();
        if (rc != SQLITE_ROW)
            return Error{"The project store cannot be read"};
        StoredProject project;
        project.record = record.bytes(0);
        Statement images(m_db, "SELECT hash, png FROM project_images WHERE project_id = ?1");
        images.bind(1, id);
        int row;
        while ((row = images.step()) == SQLITE_ROW)
            project.images[images.bytes(0)] = images.bytes(1);
        if (row != SQLITE_DONE)
            return Error{"The project store cannot be read"};
        return std::optional<StoredProject>(std::move(project));
    };
    auto result = read();
    // The read transaction is ended whatever read returned; the COMMIT result does not change it.
    if (own)
        execute(m_db, "COMMIT");
    return result;
}

bool LocalStore::deleteProject(const QString& id)
{
    // Deleting an id that is not stored still succeeds and changes nothing.
    return transaction([&] {
        Statement images(m_db, "DELETE FROM project_images WHERE project_id = ?1");
        images.bind(1, id);
        Statement record(m_db, "DELETE FROM projects WHERE id = ?1");
        record.bind(1, id);
        return images.run() && record.run();
    });
}

bool LocalStore::copyProject(const QString& from, const QString& to)
{
    if (from == to || to.isEmpty())
        return false;
    return transaction([&] {
        Statement record(m_db, "INSERT INTO projects (id, record, saved_at, name, thumb) "
                               "SELECT ?2, record, saved_at, name, thumb FROM projects "
                               "WHERE id = ?1 ON CONFLICT (id) DO UPDATE SET record = excluded.record, "
                               "saved_at = excluded.saved_at, name = excluded.name, thumb = excluded.thumb");
        record.bind(1, from).bind(2, to);
        if (!record.run())
            return false;
        // sqlite3_changes counts rows of this statement, and an upsert counts one, so zero means
        // `from` has no record and `to` is left as it was.
        if (sqlite3_changes(m_db) == 0)
            return true; // nothing stored under `from`: nothing to copy
        // The target's old images are cleared first so none from its earlier state remain beside
        // the copies.
        Statement clear(m_db, "DELETE FROM project_images WHERE project_id = ?1");
        clear.bind(1, to);
        Statement images(m_db, "INSERT INTO project_images (project_id, hash, png) "
                               "SELECT ?2, hash, png FROM project_images WHERE project_id = ?1");
        images.bind(1, from).bind(2, to);
        return clear.run() && images.run();
    });
}

bool LocalStore::renameProject(const QString& id, const QString& name)
{
    Statement s(m_db, "UPDATE projects SET name = ?2 WHERE id = ?1");
    s.bind(1, id).bind(2, name);
    // An unknown id matches no row, and run still reports success.
    return s.run();
}

std::vector<StoredProjectInfo> LocalStore::projectInfos()
{
    std::vector<StoredProjectInfo> infos;
    // The sizes come from the record itself, which holds image references, not pixels.
    Statement s(m_db, "SELECT id, name, thumb, saved_at, json_extract(record, '$.docW'), json_extract(record, '$.docH') "
                      "FROM projects ORDER BY saved_at DESC, id");
    while (s.step() == SQLITE_ROW)
        infos.push_back({s.text(0), s.text(1), s.text(2), s.int64(3), int(s.int64(4)), int(s.int64(5))});
    return infos;
}

std::optional<QString> LocalStore::takeSetAsideNotice()
{
    // Read and then removed, so the notice is given once, whichever thread's store asks first.
    auto aside = get(kSetAsideKey);
    if (aside)
        remove(kSetAsideKey);
    return aside;
}

std::vector<QString> LocalStore::projectIds()
{
    std::vector<QString> ids;
    Statement s(m_db, "SELECT id FROM projects ORDER BY id");
    while (s.step() == SQLITE_ROW)
        ids.push_back(s.text(0));
    return ids;
}

std::vector<QByteArray> LocalStore::imageHashes(const QString& id)
{
    std::vector<QByteArray> hashes;
    Statement s(m_db, "SELECT hash FROM project_images WHERE project_id = ?1 ORDER BY hash");
    s.bind(1, id);
    while (s.step() == SQLITE_ROW)
        hashes.push_back(s.bytes(0));
    return hashes;
}

bool LocalStore::checkIntegrity()
{
    Statement s(m_db, "PRAGMA integrity_check");
    // integrity_check answers with a single row "ok" when nothing is wrong; otherwise the first
    // row describes a problem.
    return s.step() == SQLITE_ROW && s.text(0) == "ok";
}

LocalStore& localStore()
{
    using Clock = std::chrono::steady_clock;
    // Each thread keeps its own store and connection.
    thread_local std::unique_ptr<LocalStore> store;
    thread_local Clock::time_point retryAt;
    const QString path = localStorePath();
    // A store that failed to open is retried at most once every five seconds; retryAt is set only
    // after a failed open.
    const bool retry = store && !store->isOpen() && Clock::now() >= retryAt;
    if (!store || store->path() != path || retry) {
        // The old connection is closed before the new one opens the same file.
        store.reset();
        store = std::make_unique<LocalStore>(path);
        if (!store->isOpen())
            retryAt = Clock::now() + std::chrono::seconds(5);
    }
    return *store;
}

} // namespace tc
