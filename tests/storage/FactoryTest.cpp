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
    common::logger().setSink([&](common::LogLevel, const std::string &line) {
        if (line.rfind("[DEBUG] Chargement de la base de données", 0) == 0) {
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (arrived.load() < kCallers && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(20ms);
        }
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    std::latch start(kCallers);
    std::vector<std::future<std::shared_ptr<DatabaseService>>> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.push_back(std::async(std::launch::async, [&] {
            start.arrive_and_wait();
            ++arrived;
            return DatabaseServiceFactory::getInstance();
        }));
    }
    std::vector<std::shared_ptr<DatabaseService>> services;
    for (auto &caller : callers) {
        services.push_back(caller.get());
    }
    common::logger().setSink({});
    for (const auto &service : services) {
        EXPECT_EQ(service, services.front());
    }
    const auto count = [&](std::string_view prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("[DEBUG] Chargement de la base de données sqlite:tilva.db"), 1);
    EXPECT_EQ(count("[INFO] Tables SQLite créées avec succès"), 1);
    EXPECT_EQ(count("[INFO] Migrations SQLite créées avec succès"), 1);
    EXPECT_EQ(services.front()->db(), "sqlite:tilva.db");
}

TEST_F(FactoryTest, FailedInitialisationIsSharedLoggedAndRetried)
{
    // A data folder under a regular file can never be created.
    std::ofstream(dataDir() / "file") << "x";
    setDataDir(dataDir() / "file" / "sub");
    captureLog(common::LogLevel::Error);
    std::vector<std::future<void>> callers;
    for (int i = 0; i < 4; ++i) {
        callers.push_back(std::async(std::launch::async, [] {
            EXPECT_THROW(DatabaseServiceFactory::getInstance(), DatabaseError);
        }));
    }
    for (auto &caller : callers) {
        caller.get();
    }
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], ::testing::StartsWith(
                              "[ERROR] Échec de l'initialisation de la base de données SQL"));

    setDataDir(dataDir());
    const auto service = DatabaseServiceFactory::getInstance();
    EXPECT_EQ(service->query("SELECT COUNT(*) AS n FROM schema_migrations")[0]["n"].toInt(), 5);
}

TEST_F(FactoryTest, ServiceWithoutHandleRefusesEveryCall)
{
    DatabaseService fresh;
    EXPECT_EQ(fresh.db(), std::nullopt);
    EXPECT_NO_THROW(fresh.close());

    const auto shared = DatabaseServiceFactory::getInstance();
    DatabaseServiceFactory::reset();
    EXPECT_EQ(shared->db(), std::nullopt);
    EXPECT_NE(DatabaseServiceFactory::getInstance(), shared);

    for (auto *service : {&fresh, shared.get()}) {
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
}

TEST_F(FactoryTest, CloseClosesEveryDatabaseOfTheBridge)
{
    auto &bridge = DatabaseBridge::instance();
    const auto other = bridge.load("sqlite:other.db");
    const auto service = DatabaseServiceFactory::getInstance();
    service->close();
    EXPECT_EQ(service->db(), std::nullopt);
    EXPECT_THROW(bridge.select(other, "SELECT 1"), DatabaseError);
    EXPECT_THROW(bridge.select("sqlite:tilva.db", "SELECT 1"), DatabaseError);
}

} // namespace

} // namespace tilva::storage::test
