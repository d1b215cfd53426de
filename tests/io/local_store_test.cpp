/*
 * Exercises LocalStore, a SQLite-backed store of key/value strings and saved project records with
 * their images, each test against a database file in a fresh temporary directory. The tests cover
 * verbatim key storage, a path that cannot be opened, a file that is not a database, upgrading a
 * store made with an older schema, image bookkeeping across saves, copy and delete, nested
 * transactions, and the process-wide store whose folder comes from an environment variable.
 * Several tests open a second LocalStore on the same file to check what another connection sees.
 */
#include "io/local_store.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace tc {
namespace {

class LocalStoreTest : public testing::Test {
protected:
    // Lies inside the temporary directory, which is removed with the fixture.
    QString path() const { return dir.filePath("tinctora.db"); }
    QTemporaryDir dir;
};

TEST_F(LocalStoreTest, KeysKeepTheirValuesVerbatim)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // An empty value must read back as an empty string, not nullopt. The quoted SQL fragments must
    // be stored as plain text, and the last value mixes multibyte UTF-8, quotes and a newline.
    const Case cases[] = {
        {"tc_recent_projects", "[]"},
        {"tc_workspaces", ""},
        {"'; DROP TABLE kv; --", "x' OR '1'='1"},
        {"tinctora_palettes_v1", "\xc3\xa9t\xc3\xa9 \xe2\x97\x88 \"quoted\"\n"},
    };
    LocalStore store(path());
    ASSERT_TRUE(store.isOpen());
    // The literals are UTF-8 bytes, hence fromUtf8.
    for (const Case& c : cases)
        ASSERT_TRUE(store.set(QString::fromUtf8(c.key), QString::fromUtf8(c.value))) << c.key;
    for (const Case& c : cases)
        EXPECT_EQ(store.get(QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.key;

    EXPECT_TRUE(store.set("tc_workspaces", "changed"));
    EXPECT_EQ(store.get("tc_workspaces"), QString("changed"));
    EXPECT_TRUE(store.remove("tc_workspaces"));
    // A removed key reads the same as one never set.
    EXPECT_EQ(store.get("tc_workspaces"), std::nullopt);
    EXPECT_EQ(store.get("tc_never_set"), std::nullopt);

    // Another connection, as the auto-save's worker has, sees every commit.
    LocalStore other(path());
    EXPECT_EQ(other.get("tc_recent_projects"), QString("[]"));
}

TEST_F(LocalStoreTest, AStoreThatCannotBeOpenedReadsAsEmptyAndRefusesWrites)
{
    // A plain file named "blocked" means "blocked/…" cannot be a folder, so the store below cannot
    // be created.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalStore store(dir.filePath("blocked/tinctora.db"));
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.get("tc_recent_projects"), std::nullopt);
    EXPECT_FALSE(store.set("tc_recent_projects", "[]"));
    // Project calls take a StoredProject (record text and hash-to-PNG map) and a save time.
    EXPECT_FALSE(store.putProject("proj_1", StoredProject{"{}", {}}, 0));
    EXPECT_FALSE(store.getProject("proj_1"));
    EXPECT_TRUE(store.projectIds().empty());
    // lastError names the path that failed.
    EXPECT_TRUE(store.lastError().contains("blocked")) << store.lastError().toStdString();
}

TEST_F(LocalStoreTest, AFileThatIsNotADatabaseIsSetAsideAndANewStoreStarts)
{
    // Two kinds of junk: short text, and 8192 bytes of 0xff.
    for (const QByteArray& junk : {QByteArray("not a database at all"), QByteArray(8192, '\xff')}) {
        const QDir folder(dir.path());
        // Each round empties the folder, so exactly one set-aside file is expected.
        for (const QString& name : folder.entryList(QDir::Files))
            QFile::remove(folder.filePath(name));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
        file.close();

        // Opening renames the junk file and starts a new, empty database in its place.
        LocalStore store(path());
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.get("tc_recent_projects"), std::nullopt);
        EXPECT_TRUE(store.set("tc_recent_projects", "[]"));
        const QStringList aside = folder.entryList({"tinctora.db.broken-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(folder.filePath(aside.front()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The set-aside file keeps the junk byte for byte.
        EXPECT_EQ(kept.readAll(), junk);
        // Said once, by whichever connection asks first.
        LocalStore other(path());
        EXPECT_EQ(other.takeSetAsideNotice(), folder.filePath(aside.front()));
        // takeSetAsideNotice consumes a notice shared by connections, so the connection that did
        // the renaming gets nothing afterwards.
        EXPECT_EQ(store.takeSetAsideNotice(), std::nullopt);
    }
}

// Records made before the store kept names and thumbnails stay readable and gain both.
TEST_F(LocalStoreTest, AnOlderStoreIsUpgradedAndRecordsKeepTheirNames)
{
    {
        // Raw SQLite builds a version-1 store whose projects table has no name or thumbnail
        // columns.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
        // The store reads width and height from docW and docH in the record text.
        for (const char* sql : {"CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
                                "CREATE TABLE projects (id TEXT PRIMARY KEY NOT NULL, record TEXT NOT NULL, "
                                "saved_at INTEGER NOT NULL DEFAULT 0)",
                                "CREATE TABLE project_images (project_id TEXT NOT NULL, hash TEXT NOT NULL, "
                                "png BLOB NOT NULL, PRIMARY KEY (project_id, hash))",
                                "INSERT INTO projects VALUES ('proj_old', '{\"docW\":640,\"docH\":480}', 5)",
                                "PRAGMA user_version=1"})
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    LocalStore store(path());
    ASSERT_TRUE(store.isOpen());
    // The last two arguments are the name and the thumbnail.
    ASSERT_TRUE(store.putProject("proj_new", StoredProject{"{\"docW\":30,\"docH\":20}", {}}, 9, "Poster", "data:t"));
    // A save that knows no name keeps the one it had.
    ASSERT_TRUE(store.putProject("proj_new", StoredProject{"{\"docW\":31,\"docH\":20}", {}}, 10));
    ASSERT_TRUE(store.renameProject("proj_old", "Old one"));
    const auto infos = store.projectInfos();
    ASSERT_EQ(infos.size(), 2u);
    // proj_new, saved at 10, comes before proj_old, saved at 5.
    EXPECT_EQ(infos[0].id, "proj_new");
    EXPECT_EQ(infos[0].name, "Poster");
    EXPECT_EQ(infos[0].thumb, "data:t");
    // The size comes from the latest record, 31, not the first save's 30.
    EXPECT_EQ(QSize(infos[0].width, infos[0].height), QSize(31, 20));
    EXPECT_EQ(infos[1].name, "Old one");
    EXPECT_EQ(QSize(infos[1].width, infos[1].height), QSize(640, 480));
    ASSERT_TRUE(store.copyProject("proj_new", "proj_copy"));
    EXPECT_EQ(store.projectInfos().size(), 3u);
}

TEST_F(LocalStoreTest, SavingARecordKeepsStoredImagesAndDropsUnusedOnes)
{
    LocalStore store(path());
    ASSERT_TRUE(store.putProject("proj_1", StoredProject{"first", {{"aa", "png A"}, {"bb", "png B"}}}, 1));
    // "aa" is listed again: its stored bytes are not rewritten, whatever comes with it.
    ASSERT_TRUE(store.putProject("proj_1", StoredProject{"second", {{"aa", "ignored"}, {"cc", "png C"}}}, 2));

    const auto loaded = store.getProject("proj_1");
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(*loaded);
    EXPECT_EQ((*loaded)->record, "second");
    const std::map<QByteArray, QByteArray> images{{"aa", "png A"}, {"cc", "png C"}};
    // "bb" is dropped because the second save no longer lists it; "cc" is added.
    EXPECT_EQ((*loaded)->images, images);
    EXPECT_EQ(store.imageHashes("proj_1"), (std::vector<QByteArray>{"aa", "cc"}));

    // Hashes travel into SQL as a bound JSON list: anything but hexadecimal is refused.
    EXPECT_FALSE(store.putProject("proj_1", StoredProject{"third", {{"a\",\"b", "x"}}}, 3));
    // The refused save leaves the earlier record in place.
    EXPECT_EQ((*store.getProject("proj_1"))->record, "second");
}

TEST_F(LocalStoreTest, RecordsAreCopiedAndDeletedWithTheirImages)
{
    LocalStore store(path());
    ASSERT_TRUE(store.putProject("proj_1", StoredProject{"record", {{"aa", "png A"}}}, 1));
    ASSERT_TRUE(store.copyProject("proj_1", "proj_2"));
    // Deleting the source after the copy shows that the copy holds its own image rows.
    ASSERT_TRUE(store.deleteProject("proj_1"));
    // getProject is an optional of an optional: the outer one is a successful query, the inner one
    // a record that exists.
    EXPECT_FALSE(*store.getProject("proj_1"));
    const auto copy = store.getProject("proj_2");
    ASSERT_TRUE(copy && *copy);
    EXPECT_EQ((*copy)->record, "record");
    EXPECT_EQ((*copy)->images.at("aa"), "png A");
    EXPECT_TRUE(store.imageHashes("proj_1").empty());

    // Copying what was never saved copies nothing and is no failure.
    EXPECT_TRUE(store.copyProject("proj_none", "proj_3"));
    EXPECT_FALSE(*store.getProject("proj_3"));
    // proj_3 was never created.
    EXPECT_EQ(store.projectIds(), std::vector<QString>{"proj_2"});
}

TEST_F(LocalStoreTest, AFailedTransactionLeavesNothingBehind)
{
    LocalStore store(path());
    // The set succeeds, but the body reports failure, so it is rolled back.
    EXPECT_FALSE(store.transaction([&] { return store.set("tc_a", "1") && false; }));
    // An inner failure fails the outer transaction too, even if the outer body goes on.
    EXPECT_FALSE(store.transaction([&] {
        store.set("tc_b", "1");
        store.transaction([] { return false; });
        return true;
    }));
    // Neither key survives its rolled-back transaction.
    EXPECT_EQ(store.get("tc_a"), std::nullopt);
    EXPECT_EQ(store.get("tc_b"), std::nullopt);
    EXPECT_TRUE(store.transaction([&] { return store.set("tc_c", "1"); }));
    EXPECT_EQ(store.get("tc_c"), QString("1"));
}

TEST_F(LocalStoreTest, TheDataDirectoryFollowsTheEnvironment)
{
    // The old value is restored at the end, so later tests see the environment as it was.
    const QByteArray previous = qgetenv("TINCTORA_DATA_DIR");
    qputenv("TINCTORA_DATA_DIR", dir.filePath("sub/folder").toLocal8Bit());
    // The database file name is appended to the folder from the environment.
    EXPECT_EQ(localStorePath(), dir.filePath("sub/folder/tinctora.db"));
    // The folder "sub/folder" does not exist beforehand, so success here shows that it is created.
    EXPECT_TRUE(localStore().set("tc_cmd_recent", "[]"));
    EXPECT_TRUE(QFile::exists(dir.filePath("sub/folder/tinctora.db")));
    if (previous.isEmpty())
        qunsetenv("TINCTORA_DATA_DIR");
    else
        qputenv("TINCTORA_DATA_DIR", previous);
}

} // namespace
} // namespace tc
