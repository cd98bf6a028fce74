// Tills whose clocks are off against the real sync server, over both stores: the pull asks
// from the server's own clock, so nothing that arrives after a pull is missed.
#include "PostgresServer.h"
#include "SyncServerProcess.h"
#include "SyncServiceTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace {

using namespace tilva;
using namespace tilva::sync::test;
using tilva::testing::PostgresServer;
using tilva::testing::SyncServerProcess;

constexpr const char *kShop = "bus_1700000000000";
// Short, so that the test waits past it in a second; the time limits may not exceed it.
constexpr std::chrono::seconds kOverlap{1};

struct Store
{
    const char *name;
    bool postgres;
};

void PrintTo(const Store &store, std::ostream *out)
{
    *out << store.name;
}

class ClockSkewTest : public ::testing::TestWithParam<Store>
{
protected:
    void SetUp() override
    {
        std::string db = (serverDir_.dir() / "remote.db").string();
        if (GetParam().postgres) {
            std::string why;
            PostgresServer *pg = PostgresServer::shared(why);
            if (!pg) {
                GTEST_SKIP() << "PostgreSQL indisponible : " << why;
            }
            db = pg->createDatabase();
        }
        const std::string overlap = std::to_string(kOverlap.count()) + "s";
        server_ = std::make_unique<SyncServerProcess>(
            TILVA_SYNC_SERVER_EXE, db,
            std::vector<std::string>{"--pull-overlap", overlap, "--db-timeout", overlap,
                                     "--request-timeout", overlap});
    }

    sync::ApiClient::Endpoint endpoint() const { return {server_->url(), {}, {}}; }

    // Only its folder is used: the server's SQLite store lives there.
    Workstation serverDir_{"server"};
    std::unique_ptr<SyncServerProcess> server_;
};

TEST_P(ClockSkewTest, ATillFiveMinutesFastReceivesWhatAnotherTillPushesRightAfterItsPull)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    Workstation b("till-b", endpoint());
    b.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    b.cashiers.upsert(admin);
    b.products.save(product("prod_riz", "Riz 5 kg", kShop));
    b.login(admin);
    ASSERT_TRUE(b.service.sync().success);

    Workstation a("till-a", endpoint());
    const auto fast = a.makeService(sync::SyncService::MAX_RECORDS_PER_PUSH,
                                    [] { return common::now() + std::chrono::minutes(5); });
    const auto first = fast->sync();
    ASSERT_TRUE(first.success) << first.message;
    a.login(admin);
    ASSERT_TRUE(a.products.findById("prod_riz"));

    // Right after that pull, the other till sends a new product.
    b.products.save(product("prod_mil", "Mil 1 kg", kShop));
    ASSERT_TRUE(b.service.sync().success);
    // Its arrival is now further back than the overlap: only the server's clock still finds it.
    const auto arrivedBy = common::now();
    while (common::now() <= arrivedBy + kOverlap) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto second = fast->sync();
    ASSERT_TRUE(second.success) << second.message;
    EXPECT_TRUE(a.products.findById("prod_mil"));

    // The push mark stays on the till's own clock; the pull mark is the server's.
    ASSERT_TRUE(a.mark() && a.pullMark());
    EXPECT_GT(common::parseIso(*a.mark()), common::now() + std::chrono::minutes(4));
    EXPECT_LE(common::parseIso(*a.pullMark()), common::now());
    EXPECT_GT(common::parseIso(*a.pullMark()), arrivedBy);
}

INSTANTIATE_TEST_SUITE_P(Stores, ClockSkewTest,
                         ::testing::Values(Store{"SQLite", false}, Store{"PostgreSQL", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
