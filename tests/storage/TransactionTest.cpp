/*
 * Checks how transactions commit, roll back, nest and exclude each other, across calls, services,
 * threads and connections. The fixture creates one table through the service, and the tests write
 * to it inside transactions. What really reached the database is read back through a separate raw
 * connection, which cannot see uncommitted rows. Tests with a second writer hold a transaction
 * open, check that the writer is still blocked, then let it finish and compare the order of the
 * rows.
 */
#include "StorageTestSupport.h"

#include "storage/Connection.h"
#include "storage/Transaction.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tilva::storage::test {

namespace {

using namespace std::chrono_literals;

// Polls until `done` holds or the deadline passes; answers whether it held.
template<class F>
bool waitFor(F done, std::chrono::milliseconds deadline = 5s)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class TransactionTest : public StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // ready() initialises the database, so its file exists before committed() opens it.
        db = &database().ready();
        db->execute("CREATE TABLE t (v TEXT)");
    }

    // What another connection (another process) sees as committed.
    std::vector<std::string> committed()
    {
        // A new connection for each call shares no state with the service, so it shows committed
        // rows only; rowid order is the order of insertion here.
        RawDb raw(dbFile());
        return raw.column("SELECT v FROM t ORDER BY rowid");
    }

    DatabaseService *db = nullptr;
};

// An exception type of the tests' own, so that EXPECT_THROW proves the callback's exception came
// through unchanged in type.
struct Boom : std::runtime_error
{
    Boom()
        : std::runtime_error("boom")
    {}
};

TEST_F(TransactionTest, CommitsOrRollsBackAndRethrows)
{
    // The callback's return value must come back through transaction() once the commit is done.
    const int answer = db->transaction([&] {
        db->execute("INSERT INTO t VALUES ('a')");
        EXPECT_TRUE(committed().empty());
        return 42;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(committed(), (std::vector<std::string>{"a"}));

    EXPECT_THROW(db->transaction([&] {
        db->execute("INSERT INTO t VALUES ('b')");
        throw Boom();
    }),
                 Boom);
    // Here a failing statement, not the callback itself, ends the transaction; the valid insert of
    // 'c' before it must vanish as well.
    EXPECT_THROW(db->transaction([&] {
        db->execute("INSERT INTO t VALUES ('c')");
        db->execute("INSERT INTO missing VALUES (1)");
    }),
                 DatabaseError);
    EXPECT_EQ(committed(), (std::vector<std::string>{"a"}));
    // The connection is left outside any transaction.
    db->execute("INSERT INTO t VALUES ('d')");
    // 'd' is visible to another connection at once, which it would not be if a failed transaction
    // had stayed open.
    EXPECT_EQ(committed(), (std::vector<std::string>{"a", "d"}));
}

TEST_F(TransactionTest, NestedUseJoinsTheOuterTransaction)
{
    EXPECT_THROW(db->transaction([&] {
        db->execute("INSERT INTO t VALUES ('outer')");
        db->transaction([&] { db->execute("INSERT INTO t VALUES ('inner')"); });
        // Both rows are visible inside, yet none outside: the end of the inner call has not
        // committed anything.
        EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM t")[0]["n"].toInt(), 2);
        EXPECT_TRUE(committed().empty());
        throw Boom();
    }),
                 Boom);
    EXPECT_TRUE(committed().empty());

    // A failed inner part that the outer one handles undoes only itself.
    db->transaction([&] {
        db->execute("INSERT INTO t VALUES ('kept')");
        try {
            db->transaction([&] {
                db->execute("INSERT INTO t VALUES ('undone')");
                throw Boom();
            });
        } catch (const Boom &) {
        }
        // The outer transaction must still be usable after the inner rollback, so 'after' is
        // committed along with 'kept'.
        db->execute("INSERT INTO t VALUES ('after')");
    });
    EXPECT_EQ(committed(), (std::vector<std::string>{"kept", "after"}));
}

// Two services over one folder (a tool beside the window): a call through the second one inside
// a transaction of the first, on the same thread, joins it instead of waiting for its lock.
TEST_F(TransactionTest, ASecondServiceOverTheFolderJoinsThisThreadsTransaction)
{
    DatabaseService other(dataDir());
    other.ready();
    EXPECT_THROW(db->transaction([&] {
        db->execute("INSERT INTO t VALUES ('first')");
        other.execute("INSERT INTO t VALUES ('second')");
        // The second service counts both rows, including the uncommitted one of the first, so it
        // is working inside the same transaction.
        EXPECT_EQ(other.query("SELECT COUNT(*) AS n FROM t")[0]["n"].toInt(), 2);
        throw Boom();
    }),
                 Boom);
    EXPECT_TRUE(committed().empty());
    // With the shared transaction rolled back, the second service must again commit on its own.
    other.execute("INSERT INTO t VALUES ('alone')");
    EXPECT_EQ(committed(), (std::vector<std::string>{"alone"}));
}

TEST_F(TransactionTest, AnotherThreadsWriteWaitsInsteadOfFailing)
{
    std::atomic<bool> writerStarted{false};
    std::atomic<bool> writerDone{false};
    // Declared outside the callback because the destructor of a std::async future waits for its
    // task: inside, it would wait for a writer that is itself waiting for this transaction to end.
    std::future<void> writer;
    db->transaction([&] {
        db->execute("INSERT INTO t VALUES ('first')");
        writer = std::async(std::launch::async, [&] {
            writerStarted = true;
            db->execute("INSERT INTO t VALUES ('second')");
            writerDone = true;
        });
        ASSERT_TRUE(waitFor([&] { return writerStarted.load(); }));
        // The writer must still be waiting when the transaction ends.
        EXPECT_FALSE(waitFor([&] { return writerDone.load(); }, 100ms));
    });
    // get() rethrows whatever the writer threw, so an insert that failed instead of waiting fails
    // the test.
    writer.get();
    EXPECT_EQ(committed(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(TransactionTest, AnotherConnectionWaitsForTheWriteLock)
{
    // Like a second instance of the program over the same file.
    auto other = std::make_shared<Connection>("other", dbFile());
    std::atomic<bool> otherDone{false};
    std::future<void> writer;
    db->transaction([&] {
        db->execute("INSERT INTO t VALUES ('mine')");
        // This writer has a connection of its own, so only the lock on the database file can hold
        // it back.
        writer = std::async(std::launch::async, [&] {
            other->execute("INSERT INTO t VALUES ('theirs')");
            otherDone = true;
        });
        EXPECT_FALSE(waitFor([&] { return otherDone.load(); }, 100ms));
    });
    writer.get();
    EXPECT_EQ(committed(), (std::vector<std::string>{"mine", "theirs"}));
}

TEST_F(TransactionTest, TwoConnectionsRacingForTheLastUnitNeverOversell)
{
    db->execute("CREATE TABLE stock (id INTEGER PRIMARY KEY, units INTEGER)");
    auto a = std::make_shared<Connection>("a", dbFile());
    auto b = std::make_shared<Connection>("b", dbFile());
    // Reads the stock and lowers it in one transaction. The loser must read only after the
    // winner's commit: the winner sees 1 and writes 0, the loser then sees 0 and returns false
    // without committing. If both could read 1, the unit might be sold twice.
    const auto takeOne = [](const std::shared_ptr<Connection> &connection) {
        Transaction transaction(connection);
        const auto units = connection->select("SELECT units FROM stock WHERE id = 1")[0]["units"];
        if (units.toInt() <= 0) {
            return false;
        }
        connection->execute("UPDATE stock SET units = ? WHERE id = 1", {units.toInt() - 1});
        transaction.commit();
        return true;
    };
    for (int round = 0; round < 15; ++round) {
        // Puts the single row back to one unit, replacing what the previous round left.
        db->execute("INSERT OR REPLACE INTO stock VALUES (1, 1)");
        std::promise<void> go;
        // Both threads wait on one shared future, so set_value() releases them together and makes
        // a real race likely.
        auto start = go.get_future().share();
        auto first = std::async(std::launch::async, [&] {
            start.wait();
            return takeOne(a);
        });
        auto second = std::async(std::launch::async, [&] {
            start.wait();
            return takeOne(b);
        });
        go.set_value();
        // Exactly one true is expected: 1 + 0 = 1.
        const int sold = int(first.get()) + int(second.get());
        ASSERT_EQ(sold, 1) << "round " << round;
        ASSERT_EQ(db->query("SELECT units FROM stock")[0]["units"].toInt(), 0);
    }
}

} // namespace

} // namespace tilva::storage::test
