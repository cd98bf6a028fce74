/*
 * Tests the layer that carries JSON parameters into SQLite and typed rows back out. Loading a
 * "sqlite:" name opens a file in the bridge's folder and yields a handle, which later statements
 * must quote; failures come back as DatabaseError with a text and an SQLite code. The fixture
 * loads one database before each test, and each test then makes the tables it needs. Besides value
 * conversion, the tests cover settings, connection reuse, the statement cache and calls from
 * several threads.
 */
#include "StorageTestSupport.h"

#include "storage/Connection.h"
#include "storage/DatabaseBridge.h"

#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

namespace tilva::storage::test {

namespace {

class BridgeTest : public StorageTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the data folder is used for the bridge.
        StorageTest::SetUp();
        bridge_.emplace(dataDir());
        handle = bridge().load("sqlite:bridge.db");
    }

    DatabaseBridge &bridge() { return *bridge_; }

    // Optional because the bridge is built in SetUp rather than with the fixture. The accessor
    // above dereferences it unchecked, so it is valid only from then on.
    std::optional<DatabaseBridge> bridge_;
    std::string handle;
};

// Each case stores one value in one column, then compares both SQLite's own typeof and the decoded
// value, so a wrong binding and a wrong reading show up separately.
TEST_F(BridgeTest, BindsAndDecodesByStorageClass)
{
    // The declared types set the conversion on storing: BOOLEAN counts as numeric, and the column
    // without a type converts nothing.
    bridge().execute(handle, "CREATE TABLE t (i INTEGER, r REAL, b BOOLEAN, x TEXT, n NUMERIC, u)");
    struct Case
    {
        const char *column;
        Json given;
        const char *storedType;
        DbValue expected;
    };
    // Column and value decide together: 5.0 into i becomes integer 5, 5 into r becomes 5.0, 7 into
    // x becomes the text "7", and "12" into i becomes 12. Booleans are bound as the words true and
    // false, which a numeric column cannot convert and keeps as text. Arrays and objects are
    // stored as their JSON text.
    const Case cases[] = {
        {"i", 5, "integer", DbValue(std::int64_t{5})},
        {"i", 5.0, "integer", DbValue(std::int64_t{5})},
        {"i", 2.5, "real", DbValue(2.5)},
        {"r", 5, "real", DbValue(5.0)},
        {"n", 7.0, "integer", DbValue(std::int64_t{7})},
        {"u", 5, "integer", DbValue(std::int64_t{5})},
        {"u", 2.25, "real", DbValue(2.25)},
        {"x", 7, "text", DbValue(std::string("7"))},
        {"b", false, "text", DbValue(std::string("false"))},
        {"i", true, "text", DbValue(std::string("true"))},
        {"x", Json::array({1, "a"}), "text", DbValue(std::string(R"([1,"a"])"))},
        {"x", Json{{"a", 1}}, "text", DbValue(std::string(R"({"a":1})"))},
        {"x", nullptr, "null", DbValue()},
        {"x", "Crème brûlée 🍮", "text", DbValue(std::string("Crème brûlée 🍮"))},
        {"i", "12", "integer", DbValue(std::int64_t{12})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.given.dump());
        // Emptying the table leaves exactly one row for each case to read.
        bridge().execute(handle, "DELETE FROM t");
        const std::string column = c.column;
        // The column name is joined into the SQL because a placeholder can stand only for a value.
        bridge().execute(handle, "INSERT INTO t (" + column + ") VALUES (?)", {c.given});
        const auto rows = bridge().select(handle, "SELECT typeof(" + column + ") AS type, " + column
                                                      + " AS value FROM t");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["type"].text(), c.storedType);
        EXPECT_EQ(rows[0]["value"], c.expected);
    }
}

// With no rows, COUNT is 0 while SUM and MAX are NULL. The NULL must stay visible through isNull
// even though toInt turns it into 0.
TEST_F(BridgeTest, AggregatesAndLiteralsReadAsTheirStorageClass)
{
    bridge().execute(handle, "CREATE TABLE sales (total REAL, is_deleted BOOLEAN DEFAULT FALSE)");
    bridge().execute(handle, "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY)");
    auto rows = bridge().select(handle, "SELECT COUNT(*) as count, SUM(total) as sum FROM sales");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]["count"].isInteger());
    EXPECT_EQ(rows[0]["count"].toInt(), 0);
    EXPECT_TRUE(rows[0]["sum"].isNull());
    EXPECT_EQ(rows[0].toJson().dump(), R"({"count":0,"sum":null})");

    rows = bridge().select(handle, "SELECT MAX(version) as version FROM schema_migrations");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]["version"].isNull());
    EXPECT_EQ(rows[0]["version"].toInt(), 0);

    bridge().execute(handle, "INSERT INTO sales (total) VALUES (?)", {5});
    // The SQL literal TRUE is stored as integer 1 and the default FALSE as 0, unlike a bound
    // boolean, which arrives as text.
    bridge().execute(handle, "INSERT INTO sales (total, is_deleted) VALUES (2.5, TRUE)");
    rows = bridge().select(handle, "SELECT total, is_deleted FROM sales ORDER BY total DESC");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["total"], DbValue(5.0));
    EXPECT_EQ(rows[0]["is_deleted"], DbValue(std::int64_t{0}));
    EXPECT_EQ(rows[1]["is_deleted"], DbValue(std::int64_t{1}));
    EXPECT_EQ(rows[0].columns(), (std::vector<std::string>{"total", "is_deleted"}));
    // A column that is not in the row reads as null, so only has() tells it from a real NULL.
    EXPECT_FALSE(rows[0].has("missing"));
    EXPECT_TRUE(rows[0]["missing"].isNull());
}

TEST_F(BridgeTest, TextThatIsNotUtf8AndBlobsReadAsNull)
{
    // CAST takes the blob's bytes as text without checking them, which lets SQL produce invalid
    // UTF-8. C3 announces a continuation byte but 28 is not one, and FF never occurs in UTF-8. In
    // "late" the fault comes after nine good bytes; in "long" a valid multi-byte character follows
    // sixteen ASCII letters and must be kept.
    const auto rows = bridge().select(
        handle, "SELECT CAST(X'C328' AS TEXT) AS bad, CAST(X'FF' AS TEXT) AS worse, X'00' AS blob, "
                "'é' AS good, CAST(X'616263646566676869C328' AS TEXT) AS late, "
                "'abcdefghijklmnop—é' AS long");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]["bad"].isNull());
    EXPECT_TRUE(rows[0]["worse"].isNull());
    EXPECT_TRUE(rows[0]["blob"].isNull());
    EXPECT_TRUE(rows[0]["late"].isNull());
    EXPECT_EQ(rows[0]["good"].text(), "é");
    EXPECT_EQ(rows[0]["long"].text(), "abcdefghijklmnop—é");
}

// Text past its first byte above 0x7F is checked many bytes at a time: every sequence UTF-8
// forbids is still refused there, wherever it stands in a long text, and every allowed one kept.
TEST_F(BridgeTest, EverySequenceUtf8ForbidsReadsAsNullWhereverItStands)
{
    struct Case
    {
        const char *what;
        const char *hex;
        bool valid;
    };
    // The refused forms include encodings that decode to a number but are still forbidden: C0AF
    // and E080AF both spell 2F, EDA080 would be the surrogate D800, and F4908080 would be 110000,
    // one past the last code point.
    const Case cases[] = {
        {"two bytes", "C3A9", true},
        {"three bytes", "E282AC", true},
        {"four bytes", "F09F9880", true},
        {"the last code point", "F48FBFBF", true},
        {"a stray continuation byte", "80", false},
        {"an overlong slash", "C0AF", false},
        {"an overlong three-byte form", "E080AF", false},
        {"a surrogate", "EDA080", false},
        {"past the last code point", "F4908080", false},
        {"a byte never used", "FE", false},
        {"a sequence cut short", "E282", false},
    };
    // 'n°' first, so that the library decides; a long run of ASCII after, so that the fault
    // stands far from where its check began.
    const std::string before = "6EC2B0" + std::string(80, '6') + "41";
    for (const Case &c : cases) {
        // Each sequence is tried at the end, before two more letters, and at the very start. Two
        // hex digits make one byte, so the eighty sixes are 40 bytes of 0x66 and the prefix is 44
        // bytes long. E282 is thus cut short once by the end of the text and otherwise by an ASCII
        // byte.
        for (const std::string &hex : {before + c.hex, before + c.hex + "4243", c.hex + before}) {
            const auto rows = bridge().select(handle, "SELECT CAST(X'" + hex + "' AS TEXT) AS v");
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0]["v"].isText(), c.valid) << c.what << " in " << hex;
        }
    }
}

TEST_F(BridgeTest, ExecuteAnswersRowsAffectedAndLastInsertId)
{
    bridge().execute(handle, "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
    auto result = bridge().execute(handle, "INSERT INTO t (v) VALUES (?)", {"a"});
    EXPECT_EQ(result.rowsAffected, 1);
    EXPECT_EQ(result.lastInsertId, 1);
    bridge().execute(handle, "INSERT INTO t (v) VALUES (?)", {"b"});
    result = bridge().execute(handle, "UPDATE t SET v = ? WHERE id > ?", {"c", 0});
    // Both rows, ids 1 and 2, match id > 0.
    EXPECT_EQ(result.rowsAffected, 2);
    // A statement that changes no row does not report the previous one's count.
    result = bridge().execute(handle, "CREATE TABLE u (x)");
    // SQLite's own change counter is not reset by CREATE TABLE and would still show the 2 of the
    // UPDATE.
    EXPECT_EQ(result.rowsAffected, 0);
    result = bridge().execute(handle, "UPDATE t SET v = 'x' WHERE id = 99");
    EXPECT_EQ(result.rowsAffected, 0);
}

TEST_F(BridgeTest, FailuresCarryTheirReason)
{
    bridge().execute(handle, "CREATE TABLE t (k TEXT UNIQUE, n INTEGER NOT NULL)");
    bridge().execute(handle, "INSERT INTO t VALUES ('a', 1)");
    struct Case
    {
        std::string sql;
        DbParams params;
        std::string expected;
        // For constraints this is the extended code, which tells a UNIQUE failure from a NOT NULL
        // one; the basic code is the same for both.
        int code;
    };
    // The row ('a', 1) inserted above makes the UNIQUE case fail. Giving two values for one
    // placeholder is an error, not ignored, and a second statement after the semicolon causes the
    // whole call to be refused.
    const Case cases[] = {
        {"SELECT * FROM missing", {}, "no such table: missing", SQLITE_ERROR},
        {"SELEC 1", {}, "syntax error", SQLITE_ERROR},
        {"INSERT INTO t VALUES (?, ?)",
         {"a", 2},
         "UNIQUE constraint failed: t.k",
         SQLITE_CONSTRAINT_UNIQUE},
        {"INSERT INTO t VALUES (?, ?)",
         {"b", nullptr},
         "NOT NULL constraint failed: t.n",
         SQLITE_CONSTRAINT_NOTNULL},
        {"SELECT ?", {1, 2}, "column index out of range", SQLITE_RANGE},
        {"INSERT INTO t VALUES ('c', 3); DROP TABLE t", {}, "only one statement", SQLITE_MISUSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // Both entry points must report the same failure. The second pass can expect what the
        // first did because a refused statement leaves the table as it was.
        for (const bool viaSelect : {false, true}) {
            try {
                if (viaSelect) {
                    bridge().select(handle, c.sql, c.params);
                } else {
                    bridge().execute(handle, c.sql, c.params);
                }
                ADD_FAILURE() << "no failure";
            } catch (const DatabaseError &error) {
                // A substring is enough because SQLite adds context, such as the word near which a
                // syntax error was found.
                EXPECT_THAT(error.what(), ::testing::HasSubstr(c.expected));
                EXPECT_EQ(error.code(), c.code);
            }
        }
    }
    // Nothing of the refused statements ran, and the connection is still usable.
    EXPECT_EQ(bridge().select(handle, "SELECT COUNT(*) AS n FROM t")[0]["n"].toInt(), 1);

    // The three calls must fail with the same text for a handle that was never loaded; none of
    // them opens the database on demand.
    for (const auto &call : {0, 1, 2}) {
        try {
            if (call == 0) {
                bridge().execute("sqlite:nope.db", "SELECT 1");
            } else if (call == 1) {
                bridge().select("sqlite:nope.db", "SELECT 1");
            } else {
                bridge().close("sqlite:nope.db");
            }
            ADD_FAILURE() << "no failure";
        } catch (const DatabaseError &error) {
            EXPECT_STREQ(error.what(), "database sqlite:nope.db not loaded");
        }
    }
}

TEST_F(BridgeTest, LoadCreatesFolderAndFileAndAppliesSettings)
{
    const auto nested = dataDir() / "a" / "b";
    // This local bridge hides the fixture's accessor of the same name for the rest of the test.
    DatabaseBridge bridge(nested);
    const auto nestedHandle = bridge.load("sqlite:tilva.db");
    EXPECT_EQ(nestedHandle, "sqlite:tilva.db");
    EXPECT_TRUE(std::filesystem::exists(nested / "tilva.db"));

    const auto setting = [&](const std::string &pragma) {
        return bridge.select(nestedHandle, "PRAGMA " + pragma).at(0).values().at(0).toJson();
    };
    EXPECT_EQ(setting("journal_mode"), "wal");
    EXPECT_EQ(setting("synchronous"), 2); // FULL
    EXPECT_EQ(setting("busy_timeout"), 5000);
    EXPECT_EQ(setting("foreign_keys"), 0);
    // A bounded map: a long history's file is not all resident, and reads past it take pread.
    EXPECT_EQ(setting("mmap_size"), 268435456);

    // In turn: no scheme, another scheme, and the right scheme with no file name after it.
    for (const auto &bad : {"tilva.db", "postgres:x", "sqlite:"}) {
        EXPECT_THROW(bridge.load(bad), DatabaseError) << bad;
    }
    // SQLite opens a file without reading it, so the bad header is noticed only by the first
    // statement that needs the content. The failure must still come out of load, not out of a
    // later query.
    std::ofstream(nested / "junk.db") << "this is not a database file, only some text..........";
    try {
        bridge.load("sqlite:junk.db");
        ADD_FAILURE() << "no failure";
    } catch (const DatabaseError &error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("file is not a database"));
    }
    // A failed load must not leave its handle usable.
    EXPECT_THROW(bridge.select("sqlite:junk.db", "SELECT 1"), DatabaseError);
}

TEST_F(BridgeTest, LoadReusesTheConnectionAndEachBridgeHasItsFolder)
{
    bridge().execute(handle, "CREATE TABLE t (v)");
    bridge().execute(handle, "INSERT INTO t VALUES (1)");
    // This pointer is kept for the whole test: it shows first that a second load opens nothing
    // new, then that the connection outlives its handle.
    const auto first = bridge().connection(handle);
    EXPECT_EQ(bridge().load("sqlite:bridge.db"), handle);
    EXPECT_EQ(bridge().connection(handle), first);

    const auto other = dataDir() / "other";
    DatabaseBridge elsewhere(other);
    EXPECT_EQ(elsewhere.load("sqlite:bridge.db"), handle);
    EXPECT_NE(elsewhere.connection(handle), first);
    // The same handle text under another folder means another file, so the table made above is not
    // there.
    EXPECT_TRUE(
        elsewhere.select(handle, "SELECT name FROM sqlite_master WHERE name = 't'").empty());
    EXPECT_TRUE(std::filesystem::exists(other / "bridge.db"));

    EXPECT_TRUE(bridge().close(handle));
    EXPECT_THROW(bridge().select(handle, "SELECT 1"), DatabaseError);
    // A caller still holding the closed connection keeps a working one.
    EXPECT_EQ(first->select("SELECT v FROM t").size(), 1u);
    // Closing the handle in one bridge leaves the other bridge's connection of the same name open.
    EXPECT_EQ(elsewhere.select(handle, "SELECT 1 AS one").size(), 1u);
}

TEST_F(BridgeTest, CachedStatementsFollowSchemaChangesAndEviction)
{
    bridge().execute(handle, "CREATE TABLE t (a)");
    bridge().execute(handle, "INSERT INTO t VALUES (1)");
    // This run puts the statement in the cache with one column. The same SQL after ALTER TABLE
    // must report two, which a stale column list would miss.
    EXPECT_EQ(bridge().select(handle, "SELECT * FROM t")[0].size(), 1u);
    bridge().execute(handle, "ALTER TABLE t ADD COLUMN b DEFAULT 2");
    const auto rows = bridge().select(handle, "SELECT * FROM t");
    EXPECT_EQ(rows[0].columns(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rows[0]["b"].toInt(), 2);

    // More distinct statements than the cache holds, then the first ones again.
    for (int round = 0; round < 2; ++round) {
        // The number is part of the SQL, so each i needs its own statement, and 20 more than the
        // cache holds forces some out. The bound value changes with the round: i = 3 gives 3, then
        // 4, so a binding left over from the first round would show.
        for (std::size_t i = 0; i < Connection::kStatementCacheSize + 20; ++i) {
            const auto value
                = bridge().select(handle, "SELECT " + std::to_string(i) + " + ? AS v", {round});
            ASSERT_EQ(value[0]["v"].toInt(), static_cast<std::int64_t>(i) + round);
        }
    }
}

TEST_F(BridgeTest, CallsFromManyThreadsAreSerialised)
{
    bridge().execute(handle, "CREATE TABLE t (thread INTEGER, n INTEGER)");
    constexpr int kThreads = 6;
    constexpr int kEach = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // thread runs. The rest is captured by reference and lives until the joins below.
        threads.emplace_back([&, t] {
            try {
                for (int n = 0; n < kEach; ++n) {
                    bridge().execute(handle, "INSERT INTO t VALUES (?, ?)", {t, n});
                    const auto rows = bridge().select(
                        handle, "SELECT COUNT(*) AS c FROM t WHERE thread = ?", {t});
                    // Each thread counts only its own rows, so after inserting n it must see n + 1
                    // whatever the others are doing.
                    if (rows.at(0)["c"].toInt() != n + 1) {
                        ++failures;
                    }
                }
            } catch (const std::exception &) {
                // An exception leaving a thread's function would end the whole test program, so it
                // is counted instead.
                ++failures;
            }
        });
    }
    // The joins come before the checks, so the failure count and the row total are final: 6
    // threads with 40 rows each make 240.
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(bridge().select(handle, "SELECT COUNT(*) AS c FROM t")[0]["c"].toInt(),
              kThreads * kEach);
}

} // namespace

} // namespace tilva::storage::test
