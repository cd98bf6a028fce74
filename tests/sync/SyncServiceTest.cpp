// Whole runs through the reference remote service, between workstations, and from the
// command line.
#include "SyncServiceTestSupport.h"

#include "FixedAnswerServer.h"
#include "RunCommand.h"
#include "SyncServerProcess.h"
#include "sync/RecordKinds.h"
#include "sync/SyncRecordForms.h"

#include <gmock/gmock.h>

using namespace tilva;
using namespace tilva::sync::test;

namespace {

constexpr const char *kShop = "bus_1700000000000";

// Runs `tilva sync` over a data folder and a remote service, as a scheduled task would.
tilva::testing::CommandResult runTilvaSync(const std::filesystem::path &dataDir,
                                           const std::string &apiUrl)
{
    return tilva::testing::runCommand(
        TILVA_EXE, {"sync"}, {{"TILVA_DATA_DIR", dataDir.string()}, {"TILVA_API_URL", apiUrl}});
}

class SyncThroughServerTest : public ::testing::Test
{
protected:
    SyncThroughServerTest()
        : storeDir_("server")
        , server_(TILVA_SYNC_SERVER_EXE, storeDir_.dir() / "remote.db")
    {}

    sync::ApiClient::Endpoint endpoint() const { return {server_.url(), {}, {}}; }

    // Only its folder is used: the server's own store lives there.
    Workstation storeDir_;
    tilva::testing::SyncServerProcess server_;
};

TEST_F(SyncThroughServerTest, TwoWorkstationsExchangeSalesProductsAndDeletions)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    Workstation a("till-a", endpoint());
    a.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    a.cashiers.upsert(admin);
    a.products.save(product("prod_riz", "Riz 5 kg", kShop));
    a.sales.save(sale("sale_a1", kShop, "prod_riz"));
    a.login(admin);
    const auto first = a.service.sync();
    ASSERT_TRUE(first.success) << first.message;
    EXPECT_EQ(first.message, "Sync completed. Pushed: 4, Pulled: 4");

    // A second till of the same shop: the administrator's first login there looks the
    // account up with a run before any session exists, then logs in.
    Workstation b("till-b", endpoint());
    ASSERT_TRUE(b.service.sync().success);
    b.login(admin);
    EXPECT_TRUE(b.businesses.get(kShop));
    EXPECT_TRUE(b.products.findById("prod_riz"));
    EXPECT_TRUE(b.sales.findById("sale_a1"));
    EXPECT_TRUE(b.cashiers.findByUsername("awa"));

    passMillisecond();
    b.products.save(product("prod_sucre", "Sucre 1 kg", kShop));
    ASSERT_TRUE(b.products.remove("prod_riz"));
    b.sales.save(sale("sale_b1", kShop, "prod_sucre", 1, 800));

    // Till B sends its changes from the command line, as a scheduled task does.
    const auto fromCommandLine = runTilvaSync(b.dir(), server_.url());
    EXPECT_EQ(fromCommandLine.exitCode, 0);
    EXPECT_THAT(fromCommandLine.out, ::testing::StartsWith("Sync completed. Pushed: 3, Pulled: "));

    const auto last = a.service.sync();
    ASSERT_TRUE(last.success) << last.message;
    EXPECT_TRUE(a.products.findById("prod_sucre"));
    EXPECT_FALSE(a.products.findById("prod_riz"));
    const auto listed = a.products.findAll(kShop);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id(), "prod_sucre");
    EXPECT_TRUE(a.sales.findById("sale_b1"));
    EXPECT_EQ(a.sales.findAll(kShop).size(), 2u);

    // Till B's own pull, which brought its deleted product back, kept it deleted.
    ASSERT_TRUE(b.service.sync().success);
    EXPECT_FALSE(b.products.findById("prod_riz"));
}

// A reception of this till pulled back with a number past its counter, as after a restore of an
// older backup, is never numbered again: the next reception takes the number after it.
TEST(StockDocumentPullTest, APulledDocumentOfThisTillRaisesItsCounter)
{
    Workstation a("till-a");
    a.products.save(product("prod_riz", "Riz 5 kg", kShop, 1500, 20));
    EXPECT_EQ(a.receive(*a.products.findById("prod_riz"), 1, 1000, "admin-1").number,
              "C1-R-000001");
    domain::StockDocument restored
        = a.receive(*a.products.findById("prod_riz"), 1, 1000, "admin-1");
    restored.id = "sdoc_from_before_the_restore";
    restored.number = "C1-R-000007";
    const sync::SyncRepositories repositories{a.businesses, a.products,      a.sales,
                                              a.cashiers,   a.tills,         a.stockMovements,
                                              a.refunds,    a.customers,     a.customerPayments,
                                              a.cash,       a.stockDocuments};
    sync::findRecordKind("stockDocuments")
        ->store(repositories, sync::stockDocumentToWire(restored));
    EXPECT_EQ(a.stockDocuments.findById(restored.id), restored);
    EXPECT_EQ(a.receive(*a.products.findById("prod_riz"), 1, 1000, "admin-1").number,
              "C1-R-000008");
    // Another till's numbers leave this till's counter alone.
    restored.id = "sdoc_of_another_till";
    restored.tillId = "till-other";
    restored.number = "C9-R-000050";
    sync::findRecordKind("stockDocuments")
        ->store(repositories, sync::stockDocumentToWire(restored));
    EXPECT_EQ(a.count(*a.products.findById("prod_riz"), 3, "admin-1").number, "C1-I-000001");
    EXPECT_EQ(a.receive(*a.products.findById("prod_riz"), 1, 1000, "admin-1").number,
              "C1-R-000009");
}

// Receptions and counts made on two tills offline, each numbered on its own till, both count on
// both tills once they have synced; the count's écart was taken against what its till held.
TEST_F(SyncThroughServerTest, ReceptionsAndCountsOfTwoOfflineTillsBothCount)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    Workstation a("till-a", endpoint());
    a.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    a.cashiers.upsert(admin);
    a.products.save(product("prod_riz", "Riz 5 kg", kShop, 1500, 20));
    a.products.save(product("prod_huile", "Huile 1 L", kShop, 1200, 8));
    a.login(admin);
    ASSERT_TRUE(a.service.sync().success);
    Workstation b("till-b", endpoint());
    ASSERT_TRUE(b.service.sync().success);
    b.login(admin);
    b.tills.updateLocal("Caisse 2", "C2", kShop);

    // Offline: A receives rice and counts oil, B receives oil and counts rice.
    passMillisecond();
    const auto receivedA = a.receive(*a.products.findById("prod_riz"), 10, 1000, "admin-1");
    const auto countedA = a.count(*a.products.findById("prod_huile"), 6, "admin-1");
    const auto receivedB = b.receive(*b.products.findById("prod_huile"), 12, 900, "admin-1");
    const auto countedB = b.count(*b.products.findById("prod_riz"), 15, "admin-1");
    EXPECT_EQ(receivedA.number, "C1-R-000001");
    EXPECT_EQ(countedA.number, "C1-I-000001");
    EXPECT_EQ(receivedB.number, "C2-R-000001");
    EXPECT_EQ(countedB.number, "C2-I-000001");

    for (Workstation *till : {&a, &b, &a}) {
        const auto run = till->service.sync();
        ASSERT_TRUE(run.success) << run.message;
    }
    const std::vector<std::string> numbers
        = {"C1-I-000001", "C1-R-000001", "C2-I-000001", "C2-R-000001"};
    for (Workstation *till : {&a, &b}) {
        // Rice: 20 + 10 received − 5 counted missing; oil: 8 − 2 counted missing + 12.
        EXPECT_EQ(till->products.findById("prod_riz")->stock(), domain::Field<double>(25.0));
        EXPECT_EQ(till->products.findById("prod_huile")->stock(), domain::Field<double>(18.0));
        std::vector<std::string> held;
        for (const auto &document : till->stockDocuments.findByBusiness(kShop)) {
            held.push_back(document.number);
        }
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, numbers);
    }
    EXPECT_EQ(b.stockDocuments.findById(receivedA.id), receivedA);
    EXPECT_EQ(a.stockDocuments.findById(countedB.id), countedB);
}

// A sale is stored once on a till: a copy the server took later under the same id, as an older
// till may still send one, leaves the sale held here as it was first stored.
TEST_F(SyncThroughServerTest, APulledCopyOfAHeldSaleLeavesItAsFirstStored)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    Workstation a("till-a", endpoint());
    a.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    a.cashiers.upsert(admin);
    a.products.save(product("prod_riz", "Riz 5 kg", kShop));
    a.sales.save(sale("sale_a1", kShop, "prod_riz", 2, 1500));
    a.login(admin);
    ASSERT_TRUE(a.service.sync().success);

    // A till that never pulled it sends another body under the same id.
    Workstation c("till-c", endpoint());
    c.cashiers.upsert(admin);
    passMillisecond();
    domain::SaleInit changed = sale("sale_a1", kShop, "prod_riz", 3, 1500).init();
    changed.updatedAt = common::now();
    c.sales.upsert(domain::Sale(std::move(changed)));
    c.login(admin);
    ASSERT_TRUE(c.service.sync().success);

    const auto pulled = a.service.sync();
    ASSERT_TRUE(pulled.success) << pulled.message;
    EXPECT_EQ(a.sales.findById("sale_a1")->total(), domain::Field<double>(3000));
    // The server's rule is its own: a till that had neither gets the body it kept.
    Workstation d("till-d", endpoint());
    ASSERT_TRUE(d.service.sync().success);
    EXPECT_EQ(d.sales.findById("sale_a1")->total(), domain::Field<double>(4500));
}

// A newer till adds members to the lines of its sales: this one hands them on untouched,
// whether it reads the sale from the remote service, from its own file, or writes it again.
TEST_F(SyncThroughServerTest, LineMembersOfANewerTillSurviveEveryReadAndWrite)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    const Json others = Json::parse(R"({"remise":{"taux":5,"motif":["fidélité"]},"lot":"A12"})");
    Json form = Json::parse(R"({"id":"sale_new","total":1500,"paymentMethod":"cash",
        "businessId":"bus_1700000000000","createdAt":"2026-01-05T09:00:00.000Z",
        "updatedAt":"2026-01-05T09:00:00.000Z","items":[{"productId":"prod_riz",
        "productName":"Riz 5 kg","quantity":1,"unitPrice":1500,"subtotal":1500}]})");
    form["items"][0].update(others);
    Workstation a("till-a", endpoint());
    a.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    a.cashiers.upsert(admin);
    a.sales.upsert(domain::Sale::fromJSON(form));
    a.login(admin);
    ASSERT_TRUE(a.service.sync().success);

    Workstation b("till-b", endpoint());
    ASSERT_TRUE(b.service.sync().success);
    b.login(admin);
    const auto received = b.sales.findById("sale_new");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->items().at(0).others, others);
    EXPECT_EQ(received->toJSON()["items"][0], form["items"][0]);

    // Written by this till into a sale of its own, and listed as the history lists it.
    passMillisecond();
    domain::SaleInit copy = received->init();
    copy.id = "sale_copy";
    b.sales.save(domain::Sale(std::move(copy)));
    const auto listed = b.sales.findAll(kShop);
    ASSERT_EQ(listed.size(), 2u);
    for (const domain::Sale &sale : listed) {
        EXPECT_EQ(sale.items().at(0).others, others);
    }
    ASSERT_TRUE(b.service.sync().success);

    ASSERT_TRUE(a.service.sync().success);
    EXPECT_EQ(a.sales.findById("sale_copy")->toJSON()["items"][0], form["items"][0]);
}

// A server of before the table of kinds answers 200 and skips the kinds it does not know: the
// till keeps its mark and says so, and a later run against a current server sends them.
TEST_F(SyncThroughServerTest, AnOlderServerThatSkipsAKindLeavesTheMarkWhereItWas)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    // Accepts every push with {"ok":true}, as a server of before the table of kinds does.
    tilva::testing::FixedAnswerServer older;
    Workstation a("till-a", {older.url(), {}, {}});
    a.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    a.cashiers.upsert(admin);
    a.products.save(product("prod_riz", "Riz 5 kg", kShop));
    passMillisecond();
    a.sell(*a.products.findById("prod_riz"), 2, "admin-1");
    a.login(admin);

    const auto refused = a.service.sync();
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "Sync failed: le serveur ne connaît pas « tills » ; mettez à jour "
                               "le serveur de synchronisation");
    EXPECT_FALSE(a.mark());
    EXPECT_EQ(older.gets(), 0);

    // The same till's folder, now against a current server, as a scheduled task runs it.
    const auto later = runTilvaSync(a.dir(), server_.url());
    EXPECT_EQ(later.exitCode, 0) << later.out << later.err;
    EXPECT_TRUE(a.mark());

    Workstation b("till-b", endpoint());
    ASSERT_TRUE(b.service.sync().success);
    b.login(admin);
    const auto idsOfMovements = [](Workstation &till) {
        std::vector<std::string> ids;
        for (const auto &movement : till.stockMovements.findByProduct("prod_riz")) {
            ids.push_back(movement.id());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_FALSE(idsOfMovements(a).empty());
    EXPECT_EQ(idsOfMovements(b), idsOfMovements(a));
    const auto tills = b.tills.findByBusiness(kShop);
    EXPECT_TRUE(std::any_of(tills.begin(), tills.end(),
                            [&](const auto &till) { return till.id() == a.tills.local().id(); }));
}

TEST_F(SyncThroughServerTest, TheCommandLineReportsAFailedRunWithExitCodeOne)
{
    Workstation ws("till", endpoint());
    ws.setMark("pas une date");
    ws.database().close();
    const auto result = runTilvaSync(ws.dir(), server_.url());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "Sync failed: Date invalide: pas une date\n");
    EXPECT_EQ(ws.mark(), "pas une date");
}

} // namespace
