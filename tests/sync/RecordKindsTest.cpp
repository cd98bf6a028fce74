// The one table of record kinds as the till and the real sync server both go by it: every kind
// a till pushes is stored by the server, answered in its pull and stored by another till, and
// a push naming a kind the server does not know is refused whole, over both stores.
#include "PostgresServer.h"
#include "SyncServerProcess.h"
#include "SyncServiceTestSupport.h"

#include "sync/RecordKinds.h"
#include "sync/SyncRecordForms.h"

#include <gmock/gmock.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tilva;
using namespace tilva::sync::test;
using tilva::testing::PostgresServer;
using tilva::testing::SyncServerProcess;

constexpr const char *kShop = "bus_1700000000000";
constexpr const char *kEpoch = "1970-01-01T00:00:00.000Z";

std::vector<std::string> kindNames()
{
    std::vector<std::string> names;
    for (const auto &kind : sync::recordKinds()) {
        names.emplace_back(kind.name);
    }
    return names;
}

struct Store
{
    const char *name;
    bool postgres;
};

void PrintTo(const Store &store, std::ostream *out)
{
    *out << store.name;
}

class RecordKindsTest : public ::testing::TestWithParam<Store>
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
        server_ = std::make_unique<SyncServerProcess>(TILVA_SYNC_SERVER_EXE, db);
    }

    sync::ApiClient::Endpoint endpoint() const { return {server_->url(), {}, {}}; }

    httplib::Client client() const
    {
        httplib::Client cli(server_->url());
        cli.set_connection_timeout(5);
        cli.set_read_timeout(5);
        cli.set_write_timeout(5);
        return cli;
    }

    // The server's pull answer for everything it holds.
    Json pullEverything()
    {
        const auto res = client().Get(std::string("/api/sync?lastSyncTime=") + kEpoch);
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        if (!res) {
            return Json::object();
        }
        EXPECT_EQ(res->status, 200) << res->body;
        return Json::parse(res->body, nullptr, false);
    }

    // Only its folder is used: the server's SQLite store lives there.
    Workstation serverDir_{"server"};
    std::unique_ptr<SyncServerProcess> server_;
};

TEST_P(RecordKindsTest, EveryKindATillPushesIsStoredAnsweredAndStoredByAnotherTill)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    Workstation a("till-a", endpoint());
    a.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    a.cashiers.upsert(admin);
    a.products.save(product("prod_riz", "Riz 5 kg", kShop));
    a.sales.save(sale("sale_a1", kShop, "prod_riz"));
    a.login(admin);

    const Json pushed = a.service.changesSince(common::fromMillis(0));
    ASSERT_EQ(keysOf(pushed), kindNames());
    for (const auto &name : kindNames()) {
        // A kind added to the table needs a record here, or this test proves nothing of it.
        ASSERT_FALSE(pushed.at(name).empty()) << "aucun enregistrement de « " << name << " »";
    }
    const auto run = a.service.sync();
    ASSERT_TRUE(run.success) << run.message;

    // The server answers every kind, each record member for member as the till sent it.
    const Json answer = pullEverything();
    ASSERT_EQ(keysOf(answer), kindNames());
    for (const auto &name : kindNames()) {
        EXPECT_EQ(answer.at(name), pushed.at(name)) << name;
    }

    // A new till of the shop stores every kind it pulls: once logged in, it would push the
    // same records again.
    Workstation b("till-b", endpoint());
    const auto first = b.service.sync();
    ASSERT_TRUE(first.success) << first.message;
    b.login(admin);
    const Json held = b.service.changesSince(common::fromMillis(0));
    ASSERT_EQ(keysOf(held), kindNames());
    for (const auto &name : kindNames()) {
        EXPECT_EQ(idsOf(held.at(name)), idsOf(pushed.at(name))) << name;
    }
}

TEST_P(RecordKindsTest, APushNamingAKindTheServerDoesNotKnowIsRefusedAndStoresNothing)
{
    const Json shop = sync::businessToWire(business(kShop, "Boutique Awa", "admin-1"));
    const Json rice = sync::productToWire(product("prod_riz", "Riz 5 kg", kShop));
    const Json sold = sync::saleToWire(sale("sale_a1", kShop, "prod_riz"));
    const Json cashier = sync::userToWire(user("user-1", "binta", kShop));
    // A record of a later kind, as a newer till would send it.
    const Json refund = {{"id", "ref_1"},
                         {"businessId", kShop},
                         {"saleId", "sale_a1"},
                         {"total", 1500},
                         {"createdAt", "2025-03-01T10:00:00.000Z"},
                         {"updatedAt", "2025-03-01T10:00:00.000Z"}};
    struct Case
    {
        const char *what;
        Json changes;
        const char *unknown;
    };
    const Case cases[] = {
        {"records of a later kind after records of every known kind",
         {{"businesses", {shop}},
          {"products", {rice}},
          {"sales", {sold}},
          {"users", {cashier}},
          {"refunds", {refund}}},
         "refunds"},
        {"a later kind first", {{"refunds", {refund}}, {"sales", {sold}}}, "refunds"},
        {"an empty list of a later kind",
         {{"products", {rice}}, {"cashSessions", Json::array()}},
         "cashSessions"},
        {"a null list of a later kind",
         {{"users", {cashier}}, {"stockMovements", nullptr}},
         "stockMovements"},
        {"two later kinds: the first is named",
         {{"businesses", {shop}}, {"stockDocuments", Json::array()}, {"refunds", {refund}}},
         "stockDocuments"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto res
            = client().Post("/api/sync", Json{{"changes", c.changes}}.dump(), "application/json");
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 400) << res->body;
        const Json error = Json::parse(res->body, nullptr, false);
        EXPECT_EQ(error, (Json{{"error", std::string("Type d'enregistrement inconnu dans "
                                                     "\"changes\" : \"")
                                             + c.unknown + "\""}}));
        const Json answer = pullEverything();
        for (const auto &name : kindNames()) {
            EXPECT_THAT(answer.at(name), ::testing::IsEmpty()) << name;
        }
    }

    // Without the later kind, the same records are taken.
    Json known = cases[0].changes;
    known.erase("refunds");
    const auto taken
        = client().Post("/api/sync", Json{{"changes", known}}.dump(), "application/json");
    ASSERT_TRUE(taken) << httplib::to_string(taken.error());
    EXPECT_EQ(taken->status, 200) << taken->body;
    EXPECT_EQ(Json::parse(taken->body, nullptr, false), (Json{{"ok", true}, {"stored", 4}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, RecordKindsTest,
                         ::testing::Values(Store{"SQLite", false}, Store{"PostgreSQL", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
