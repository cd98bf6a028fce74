/*
 * Exercises backup, rotation and restore against real SQLite files in a temporary folder. Tests
 * build a data folder through the small SQL helpers, hand it to the backup functions, then open
 * the resulting files again to count the sales they hold. The fixture gives each test its own
 * folder, so what lies on disk is the state passed from step to step. Several tests put a
 * connection or a lock in a block of its own, because closing it is part of the scenario.
 */
#include "storage/Backup.h"
#include "storage/DatabaseService.h"
#include "storage/LocalStorage.h"
#include "storage/Schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace tilva::storage;
using namespace std::chrono_literals;

namespace {

// A plain connection in the application's journal mode, to build data folders and read back.
class Sql
{
public:
    explicit Sql(const fs::path &file)
    {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
    }
    ~Sql() { sqlite3_close(db_); }
    // A copy would hold the same handle, and the two destructors would close it twice.
    Sql(const Sql &) = delete;
    Sql &operator=(const Sql &) = delete;

    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The text is copied first because sqlite3_free releases the buffer that the message
            // points to.
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }
    // Gives the first column of the first row. A query without a row and one that fails to prepare
    // both give -1, since stepping a null statement yields no row. An SQL NULL reads as 0, so MAX
    // over an empty table is 0, not -1.
    long long scalar(const std::string &sql)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        long long value = -1;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3 *db_ = nullptr;
};

// Builds an empty shop whose recorded schema versions are 1 to 5. The connection closes on return,
// so callers may fork or copy the file with nothing left open here.
void createShop(const fs::path &file)
{
    Sql db(file);
    for (const auto statement : schema::tableStatements())
        db.exec(std::string(statement));
    db.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
    db.exec("INSERT INTO schema_migrations(version) VALUES (1), (2), (3), (4), (5)");
}

// The number goes into both id and total, so total doubles as a sequence number. Numbered from 1
// without gaps, the highest total equals the count of sales.
void addSale(Sql &db, int n)
{
    db.exec("INSERT INTO sales(id, total, items) VALUES ('s" + std::to_string(n) + "', "
            + std::to_string(n) + ", '[]')");
}

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep test processes running side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path()
               / ("tilva-backup-" + std::to_string(::getpid()) + "-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was killed can have left a folder under the same process id.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(BackupTest, CopyTakenWhileAnotherProcessSellsHoldsEverySaleCommittedBefore)
{
    createShop(dir_ / "tilva.db");
    // No connection is open in this process here: an SQLite handle must not be carried across a
    // fork. Parent and child each open their own afterwards.
    const pid_t seller = ::fork();
    ASSERT_GE(seller, 0);
    if (seller == 0) {
        // The other process: one committed sale after another until it is stopped.
        Sql db(dir_ / "tilva.db");
        db.exec("PRAGMA synchronous=FULL");
        for (int n = 1;; ++n)
            addSale(db, n);
    }
    Sql reader(dir_ / "tilva.db");
    // Waiting for 300 sales ensures the other process is really writing when the backup starts.
    while (reader.scalar("SELECT COUNT(*) FROM sales") < 300)
        std::this_thread::sleep_for(5ms);
    // Read before the backup starts, so it is a lower bound. Sales committed later may or may not
    // be in the copy and are left out of the count. With 312 here, the copy must hold 312 rows
    // with a total up to 312.
    const long long committedBefore = reader.scalar("SELECT MAX(total) FROM sales");

    fs::path copy;
    // The child has to be killed and reaped on failure too, or it would go on inserting after the
    // test has ended.
    try {
        copy = backup::backupDataFolder(dir_);
    } catch (...) {
        ::kill(seller, SIGKILL);
        ::waitpid(seller, nullptr, 0);
        throw;
    }
    ::kill(seller, SIGKILL);
    ::waitpid(seller, nullptr, 0);

    EXPECT_EQ(copy.parent_path(), dir_ / "backups");
    EXPECT_FALSE(fs::exists(copy.string() + ".part"));
    // Checked before Sql opens the copy, because Sql sets the journal mode and can thereby write
    // to the file.
    EXPECT_NO_THROW(backup::checkRestorable(copy));
    Sql restored(copy);
    // Sales are numbered in commit order: every one committed before the copy began is there.
    EXPECT_EQ(restored.scalar("SELECT COUNT(*) FROM sales WHERE total <= "
                              + std::to_string(committedBefore)),
              committedBefore);
}

// Sixteen daily backups, days 0 to 15, leave fourteen: days 0 and 1 go, and day 2 is the oldest
// kept. Starting 30 days back keeps all of these times in the past.
TEST_F(BackupTest, RotationKeepsTheNewestFourteen)
{
    createShop(dir_ / "tilva.db");
    const auto start = std::chrono::system_clock::now() - 24h * 30;
    for (int day = 0; day < 16; ++day)
        backup::backupDataFolder(dir_, start + 24h * day);
    std::ofstream(backup::backupsDir(dir_) / "notes.txt") << "kept";

    int copies = 0;
    // The comparison adds 1 or 0, so notes.txt is not counted.
    for (const auto &entry : fs::directory_iterator(backup::backupsDir(dir_)))
        copies += entry.path().extension() == ".db";
    EXPECT_EQ(copies, 14);
    EXPECT_FALSE(fs::exists(backup::backupsDir(dir_) / backup::backupFileName(start)));
    EXPECT_FALSE(fs::exists(backup::backupsDir(dir_) / backup::backupFileName(start + 24h)));
    EXPECT_TRUE(fs::exists(backup::backupsDir(dir_) / backup::backupFileName(start + 24h * 2)));
    EXPECT_TRUE(fs::exists(backup::backupsDir(dir_) / "notes.txt"));
    const auto last = backup::lastBackupTime(dir_);
    ASSERT_TRUE(last);
    // The cast drops fractions of a second, so a stored time that is less than a second off still
    // matches.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*last - (start + 24h * 15)).count(),
              0);
    // Two backups in the same second get two names.
    const auto same = std::chrono::system_clock::now();
    EXPECT_NE(backup::backupDataFolder(dir_, same), backup::backupDataFolder(dir_, same));
}

TEST_F(BackupTest, RestoreRefusesWhatIsNotAWholeTilvaDatabase)
{
    createShop(dir_ / "tilva.db");
    const fs::path good = backup::backupDataFolder(dir_);

    const fs::path text = dir_ / "notes.db";
    std::ofstream(text) << "pas une base de données";
    const fs::path foreign = dir_ / "other.db";
    Sql(foreign).exec("CREATE TABLE t (x)");
    const fs::path newer = dir_ / "newer.db";
    backup::copyDatabase(good, newer);
    // The temporary connection closes at the end of the statement, which moves the new row from
    // the write-ahead log into newer.db itself. The version is beyond the 1 to 5 of createShop.
    Sql(newer).exec("INSERT INTO schema_migrations(version) VALUES (99)");
    // A copy cut short: the first half of a real backup.
    const fs::path cut = dir_ / "cut.db";
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The start of the file, with its SQLite header, is intact, so looking at the header
        // string alone would not reveal the cut.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const fs::path corrupt = dir_ / "corrupt.db";
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The first 4096 bytes stay as they were, header included, so the file still looks like a
        // database from its start. The damage lies in the content after them.
        for (std::size_t i = 4096; i < bytes.size(); i += 7)
            bytes[i] = static_cast<char>(0x5a);
        std::ofstream(corrupt, std::ios::binary) << bytes;
    }

    for (const fs::path &bad : {text, foreign, newer, cut, corrupt, dir_ / "missing.db"}) {
        SCOPED_TRACE(bad.filename().string());
        EXPECT_THROW(backup::restore(dir_, bad), backup::BackupError);
    }
    // Nothing was touched by the refusals.
    EXPECT_FALSE(fs::exists(dir_ / "tilva.db.restoring"));
    // A successful restore sets the old database aside under a name with this text, so finding one
    // would mean a refused restore had already moved the live file.
    for (const auto &entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("before-restore"), std::string::npos);
}

// The copy is taken at two sales and a third is added afterwards. After the restore the live
// database must therefore count 2 and the one set aside 3, which tells the two files apart.
TEST_F(BackupTest, RestoreRefusesWhileTheFolderIsInUseThenKeepsTheReplacedDatabase)
{
    createShop(dir_ / "tilva.db");
    {
        Sql db(dir_ / "tilva.db");
        addSale(db, 1);
        addSale(db, 2);
    }
    const fs::path copy = backup::backupDataFolder(dir_);
    {
        Sql db(dir_ / "tilva.db");
        addSale(db, 3);
    }
    {
        backup::DataFolderLock running(dir_);
        // Without the lock, the two checks below would say nothing about a folder in use.
        ASSERT_TRUE(running.held());
        EXPECT_TRUE(backup::inUse(dir_));
        EXPECT_THROW(backup::restore(dir_, copy), backup::BackupError);
    }
    EXPECT_FALSE(backup::inUse(dir_));

    const auto kept = backup::restore(dir_, copy);
    ASSERT_TRUE(kept);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(kept->filename().string().rfind("tilva.db.before-restore-", 0), 0u);
    EXPECT_EQ(Sql(*kept).scalar("SELECT COUNT(*) FROM sales"), 3);
    EXPECT_EQ(Sql(dir_ / "tilva.db").scalar("SELECT COUNT(*) FROM sales"), 2);
}

// Both restores get the same time, so a name made from the time alone would collide. The first
// sets aside the five sales and the second sets aside the empty shop that replaced them;
// overwriting would lose the five.
TEST_F(BackupTest, TwoRestoresWithinOneSecondKeepBothReplacedDatabases)
{
    createShop(dir_ / "tilva.db");
    {
        Sql db(dir_ / "tilva.db");
        for (int n = 1; n <= 5; ++n)
            addSale(db, n);
    }
    const fs::path empty = dir_ / "empty.db";
    createShop(empty);
    const auto now = std::chrono::system_clock::now();
    const auto first = backup::restore(dir_, empty, now);
    const auto second = backup::restore(dir_, empty, now);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    // The first one set aside held the real sales and is still there.
    EXPECT_EQ(Sql(*first).scalar("SELECT COUNT(*) FROM sales"), 5);
    EXPECT_EQ(Sql(*second).scalar("SELECT COUNT(*) FROM sales"), 0);
}

// Each backup just written is there when it is answered, whatever the folder held before.
TEST_F(BackupTest, TheBackupJustWrittenSurvivesItsRotation)
{
    using Clock = std::chrono::system_clock;
    struct Case
    {
        const char *name;
        int earlier;             // backups already in the folder
        Clock::duration spacing; // between them, from `offset` on
        Clock::duration offset;  // of the first one from now
        int burst;               // backups then taken within the same second
    };
    // In the first case the 14 older copies are dated a year ahead, so keeping the 14 latest dates
    // would delete the one just written. The second case writes 20 copies for one instant, more
    // than rotation keeps.
    const Case cases[] = {
        {"a clock once a year ahead", 14, 1h, 24h * 365, 1},
        {"faster than one a second", 0, 0s, 0s, 20},
        {"ahead, then a burst", 14, 1min, 24h, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        createShop(dir_ / "tilva.db");
        const auto now = Clock::now();
        for (int i = 0; i < c.earlier; ++i)
            backup::backupDataFolder(dir_, now + c.offset + c.spacing * i);
        std::vector<fs::path> written;
        for (int i = 0; i < c.burst; ++i) {
            const fs::path copy = backup::backupDataFolder(dir_, now);
            // Checked at once, because later backups of the same burst may rotate this one out.
            EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
            written.push_back(copy);
        }
        // The last one is never rotated away and no name runs ahead of the clock.
        EXPECT_TRUE(fs::is_regular_file(written.back()));
        const auto last = backup::lastBackupTime(dir_, now);
        ASSERT_TRUE(last);
        // Copies dated in the future must not be reported as the last backup, and a burst must not
        // number its names into later seconds.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(now - *last).count(), 0);
        int copies = 0;
        for (const auto &entry : fs::directory_iterator(backup::backupsDir(dir_)))
            copies += entry.path().extension() == ".db";
        // Examples: 14 + 1 gives 14, and 0 + 20 gives 14.
        EXPECT_EQ(copies, std::min<int>(c.earlier + c.burst, 14));
    }
}

// The folder holds the shop's sales and the till's sync token: no other local user reads them,
// even when the folder was made open by an earlier version.
TEST_F(BackupTest, TheDataFolderAndEveryFileInItAreTheOwnersOnly)
{
    // With this mask, files made with default modes would be readable by others, so the result
    // does not depend on the mask the tests were started with.
    const mode_t previous = ::umask(022);
    fs::permissions(dir_, fs::perms(0755), fs::perm_options::replace);
    fs::path copy;
    {
        DatabaseService db(dir_);
        db.ready();
        tilva::storage::LocalStorage(dir_ / "local-storage.json").setItem("tilva_session", "{}");
        copy = backup::backupDataFolder(dir_);
        const backup::DataFolderLock lock(dir_);
        ::umask(previous);

        // The mask drops the file type bits and keeps the permissions. If stat fails, the zeroed
        // mode also misses the expected value.
        const auto modeOf = [](const fs::path &file) {
            struct stat st
            {};
            EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
            return st.st_mode & 07777;
        };
        // SQLite removes the -wal and -shm files when the last connection closes, so the modes are
        // read while db is still in scope.
        const std::pair<fs::path, unsigned> expected[] = {
            {dir_, 0700u},
            {dir_ / "tilva.db", 0600u},
            {dir_ / "tilva.db-wal", 0600u},
            {dir_ / "tilva.db-shm", 0600u},
            {dir_ / "local-storage.json", 0600u},
            {dir_ / "tilva.lock", 0600u},
            {backup::backupsDir(dir_), 0700u},
            {copy, 0600u},
        };
        for (const auto &[file, mode] : expected)
            EXPECT_EQ(modeOf(file), mode) << file;
    }
}

} // namespace
