/*
 * Follows a database service through opening, failing, closing and opening again. A service starts
 * without a handle; the first ready() loads the file, creates the tables and runs the migrations,
 * then returns the service so that a query can be chained to it. Calls for data need a ready()
 * before them and are refused again after close(). Threads sharing one service stand for callers
 * that arrive during its first opening.
 */
#include "StorageTestSupport.h"

#include "storage/DatabaseServiceFactory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <latch>
#include <thread>

namespace tilva::storage::test {

namespace {

using namespace std::chrono_literals;

// Adds nothing to the base and leaves the database unopened, so each test decides when the first
// ready() happens.
class FactoryTest : public StorageTest
{};

TEST_F(FactoryTest, TenFirstCallsShareOneInitialisation)
{
    constexpr int kCallers = 10;
    std::atomic<int> arrived{0};
    // Holds the first load until every caller has arrived, so that they really overlap.
    common::logger().setLevel(common::LogLevel::Debug);
    std::mutex linesMutex;
    std::vector<std::string> lines;
    // The sink runs on the thread that logs, so blocking in it on the loading message holds up the
    // load itself. That message is at debug level, hence the level set above.
    common::logger().setSink([&](common::LogLevel, const std::string &line) {
        if (line.rfind("[DEBUG] Chargement de la base de données", 0) == 0) {
            // The deadline keeps the test from hanging if some caller never arrives.
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (arrived.load() < kCallers && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            // A caller is counted just before it enters ready(), so this pause gives the last ones
            // time to get inside.
            std::this_thread::sleep_for(20ms);
        }
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    // Opens when the tenth thread reaches it, so the calls start together and not one by one as
    // the threads are created.
    std::latch start(kCallers);
    std::vector<std::future<std::optional<std::string>>> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.push_back(std::async(std::launch::async, [&] {
            start.arrive_and_wait();
            ++arrived;
            // Each caller must find the schema in place when its call returns.
            DatabaseService &ready = database().ready();
            ready.query("SELECT COUNT(*) FROM schema_migrations");
            return ready.db();
        }));
    }
    std::vector<std::optional<std::string>> handles;
    for (auto &caller : callers) {
        handles.push_back(caller.get());
    }
    // The sink refers to local variables, so it is taken off before they go. By now every future
    // has been collected, and the lines can be read without the mutex.
    common::logger().setSink({});
    for (const auto &handle : handles) {
        EXPECT_EQ(handle, "sqlite:tilva.db");
    }
    const auto count = [&](std::string_view prefix) {
        // With 0 as the starting position, rfind can match only at the start of the line.
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    };
    // Ten callers, yet each phase is logged once: loading, creating the tables and migrating.
    EXPECT_EQ(count("[DEBUG] Chargement de la base de données sqlite:tilva.db"), 1);
    EXPECT_EQ(count("[INFO] Tables SQLite créées avec succès"), 1);
    EXPECT_EQ(count("[INFO] Migrations SQLite créées avec succès"), 1);
}

TEST_F(FactoryTest, FailedInitialisationIsSharedLoggedAndRetried)
{
    // A data folder under a regular file can never be created, until the file goes.
    std::ofstream(dataDir() / "file") << "x";
    // Constructing the service does not touch the impossible folder; the failure comes from
    // ready().
    DatabaseService service(dataDir() / "file" / "sub");
    captureLog(common::LogLevel::Error);
    std::vector<std::future<void>> callers;
    for (int i = 0; i < 4; ++i) {
        callers.push_back(std::async(std::launch::async,
                                     [&service] { EXPECT_THROW(service.ready(), DatabaseError); }));
    }
    for (auto &caller : callers) {
        caller.get();
    }
    const auto lines = logLines();
    // The number of lines is left open: callers that overlap share one attempt, while a late one
    // may start another and log again.
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], ::testing::StartsWith(
                              "[ERROR] Échec de l'initialisation de la base de données SQL"));
    EXPECT_EQ(service.db(), std::nullopt);

    // The same service object succeeds once the obstacle is gone, so a failure is not remembered.
    // The 9 is the number of migrations recorded.
    std::filesystem::remove(dataDir() / "file");
    EXPECT_EQ(service.ready().query("SELECT COUNT(*) AS n FROM schema_migrations")[0]["n"].toInt(),
              9);
}

TEST_F(FactoryTest, ServiceWithoutHandleRefusesEveryCall)
{
    DatabaseService fresh(dataDir());
    EXPECT_EQ(fresh.db(), std::nullopt);
    EXPECT_NO_THROW(fresh.close());

    DatabaseService &closed = database().ready();
    closed.close();
    EXPECT_EQ(closed.db(), std::nullopt);

    // A service that was never opened and one that was closed must refuse in the same way, even
    // for a transaction with an empty body.
    for (auto *service : {&fresh, &closed}) {
        const std::function<void()> calls[] = {
            [&] { service->query("SELECT 1"); },
            [&] { service->execute("SELECT 1"); },
            [&] { service->executeWithResult("SELECT 1"); },
            [&] { service->transaction([] {}); },
        };
        for (const auto &call : calls) {
            try {
                call();
                ADD_FAILURE() << "no failure";
            } catch (const DatabaseError &error) {
                EXPECT_STREQ(error.what(), "Base de données non initialisée");
            }
        }
    }
    // A closed service starts afresh at its next use, as a reloaded window's does.
    EXPECT_EQ(closed.ready().db(), "sqlite:tilva.db");
}

TEST_F(FactoryTest, CloseClosesEveryDatabaseOfTheBridge)
{
    auto &bridge = database().bridge();
    // Loaded through the bridge directly, so the service knows nothing of this database, yet its
    // close() shuts it too.
    const auto other = bridge.load("sqlite:other.db");
    DatabaseService &service = database().ready();
    service.close();
    EXPECT_EQ(service.db(), std::nullopt);
    EXPECT_THROW(bridge.select(other, "SELECT 1"), DatabaseError);
    EXPECT_THROW(bridge.select("sqlite:tilva.db", "SELECT 1"), DatabaseError);
}

TEST_F(FactoryTest, OpenLeavesEverythingToTheFirstCall)
{
    const auto folder = dataDir() / "profile" / "com.tilva.pos";
    const auto opened = DatabaseServiceFactory::open(folder);
    EXPECT_EQ(opened->dataDir(), folder);
    // Opening creates neither the folder nor its missing parent; ready() makes both before the
    // database file.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(opened->db(), std::nullopt);
    EXPECT_EQ(opened->ready().query("SELECT COUNT(*) AS n FROM schema_migrations")[0]["n"].toInt(),
              9);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "tilva.db"));
}

} // namespace

} // namespace tilva::storage::test
