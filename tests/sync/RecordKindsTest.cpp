// The one table of record kinds as the till and the real sync server both go by it: every kind
// a till pushes is stored by the server, answered in its pull and stored by another till, a
// push naming a kind the server does not know is refused whole, a record that never changes is
// never changed on the server, and stock sold on two tills adds up, over both stores.
#include "PostgresServer.h"
#include "SyncServerProcess.h"
#include "SyncServiceTestSupport.h"

#include "domain/Refund.h"
#include "domain/StockMovement.h"
#include "sync/RecordKinds.h"
#include "sync/SyncRecordForms.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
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
        cli.set_default_headers({{sync::kProtocolHeader, std::to_string(sync::kProtocol)}});
        return cli;
    }

    // The server's pull answer for everything it holds, without its clock (serverTime).
    Json pullEverything()
    {
        const auto res = client().Get(std::string("/api/sync?lastSyncTime=") + kEpoch);
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        if (!res) {
            return Json::object();
        }
        EXPECT_EQ(res->status, 200) << res->body;
        Json answer = Json::parse(res->body, nullptr, false);
        EXPECT_TRUE(answer.is_object() && answer.contains("serverTime")
                    && answer.at("serverTime").is_string()
                    && common::tryParseIso(answer.at("serverTime").get<std::string>()))
            << res->body;
        if (answer.is_object()) {
            answer.erase("serverTime");
        }
        return answer;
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
    // A sale at the till in a cash session: its number, its till, its session and its stock
    // movements; a refund of it; a customer and a payment; a movement of cash, the close and a
    // correction of its count.
    passMillisecond();
    a.cashUp.open({.openingFloat = 10000, .cashierId = "admin-1", .businessId = kShop});
    const domain::Sale sold = a.sell(*a.products.findById("prod_riz"), 2, "admin-1");
    // A millisecond later: the server answers records of one time in an order of its own.
    passMillisecond();
    a.refund(sold, "prod_riz", 1, "admin-1");
    // A customer and a payment towards their account.
    const common::Instant at = common::fromMillis(1'740'823'200'000);
    a.customers.save(domain::Customer({.id = "cus_1",
                                       .businessId = kShop,
                                       .name = "Koffi",
                                       .phone = "+225 07 11 22 33",
                                       .creditLimit = 20000,
                                       .createdAt = at,
                                       .updatedAt = at}));
    a.customerPayments.record(domain::CustomerPayment({.id = "pay_1",
                                                       .businessId = kShop,
                                                       .tillId = a.tills.local().id(),
                                                       .number = "C1-P-000001",
                                                       .customerId = "cus_1",
                                                       .amount = 2000,
                                                       .method = "cash",
                                                       .cashierId = "admin-1",
                                                       .createdAt = at,
                                                       .updatedAt = at}));
    a.cashUp.recordMovement(
        {.type = "in", .amount = 5000, .reason = "Apport de monnaie", .cashierId = "admin-1"});
    const auto closed = a.cashUp.close(
        {.countedCash = 18000, .varianceReason = "Erreur de rendu", .cashierId = "admin-1"});
    a.cashUp.correct(closed.session.id, 18000, "Billet retrouvé", "admin-1");
    // A reception of its own millisecond: the lists compare in the order of their changes.
    passMillisecond();
    a.receive(*a.products.findById("prod_riz"), 6, 1000, "admin-1");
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
          {"loyaltyPoints", {refund}}},
         "loyaltyPoints"},
        {"a later kind first", {{"loyaltyPoints", {refund}}, {"sales", {sold}}}, "loyaltyPoints"},
        {"an empty list of a later kind",
         {{"products", {rice}}, {"giftCards", Json::array()}},
         "giftCards"},
        {"a null list of a later kind",
         {{"users", {cashier}}, {"loyaltyPoints", nullptr}},
         "loyaltyPoints"},
        {"two later kinds: the first is named",
         {{"businesses", {shop}}, {"vouchers", Json::array()}, {"loyaltyPoints", {refund}}},
         "vouchers"},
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
    known.erase("loyaltyPoints");
    const auto taken
        = client().Post("/api/sync", Json{{"changes", known}}.dump(), "application/json");
    ASSERT_TRUE(taken) << httplib::to_string(taken.error());
    EXPECT_EQ(taken->status, 200) << taken->body;
    EXPECT_EQ(
        Json::parse(taken->body, nullptr, false),
        (Json{{"ok", true},
              {"stored", 4},
              {"storedKinds", {{"businesses", 1}, {"products", 1}, {"sales", 1}, {"users", 1}}}}));
}

// The push body of the lists, each record's text as given.
std::string pushText(const std::vector<std::pair<std::string, std::vector<std::string>>> &lists)
{
    std::string body = R"({"changes":{)";
    for (const auto &[kind, records] : lists) {
        if (body.back() != '{') {
            body += ',';
        }
        body += '"' + kind + "\":[";
        for (const auto &record : records) {
            body += (body.back() == '[' ? "" : ",") + record;
        }
        body += ']';
    }
    return body + "}}";
}

TEST_P(RecordKindsTest, AStoredMovementIsNeverChangedButMaySafelyBeSentAgain)
{
    const Json shop = sync::businessToWire(business(kShop, "Boutique Awa", "admin-1"));
    const domain::Product rice = product("prod_riz", "Riz 5 kg", kShop);
    const auto at = common::parseIso("2025-03-01T10:00:00.000Z");
    const Json sold = sync::stockMovementToWire(domain::StockMovement({
        .id = "mvt_1",
        .businessId = kShop,
        .productId = "prod_riz",
        .delta = -1,
        .kind = std::string(domain::kMovementSale),
        .sourceId = std::string("sale_1"),
        .cashierId = std::string("admin-1"),
        .tillId = std::string("till-a"),
        .createdAt = at,
        .updatedAt = at,
    }));
    const Json opening = sync::stockMovementToWire(domain::StockMovement({
        .id = domain::openingMovementId("prod_riz"),
        .businessId = kShop,
        .productId = "prod_riz",
        .delta = 10,
        .kind = std::string(domain::kMovementOpening),
        .createdAt = at,
        .updatedAt = at,
    }));
    const auto first = client().Post("/api/sync",
                                     pushText({{"businesses", {shop.dump()}},
                                               {"products", {sync::productToWire(rice).dump()}},
                                               {"stockMovements", {sold.dump(), opening.dump()}}}),
                                     "application/json");
    ASSERT_TRUE(first) << httplib::to_string(first.error());
    ASSERT_EQ(first->status, 200) << first->body;

    const auto changed = [&](const Json &record, const char *member, const Json &value) {
        Json copy = record;
        copy[member] = value;
        return copy;
    };
    const std::string refusal = "L'enregistrement mvt_1 (\"stockMovements\") est déjà enregistré "
                                "avec un autre contenu : il ne peut pas être modifié";
    struct Case
    {
        const char *what;
        std::string text;
        int status;
    };
    const Case cases[] = {
        {"the same movement again", sold.dump(), 200},
        {"the same movement written out otherwise", sold.dump(2), 200},
        {"another delta", changed(sold, "delta", -2).dump(), 409},
        {"another reason", changed(sold, "reason", "Erreur de saisie").dump(), 409},
        {"a later change of it", changed(sold, "updatedAt", "2025-03-02T10:00:00.000Z").dump(),
         409},
        {"turned into an opening", changed(sold, "kind", "opening").dump(), 409},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new product in the same push: a refused push stores none of it.
        const std::string other = "prod_" + std::to_string(&c - cases);
        const Json oil = sync::productToWire(product(other, "Huile 1 L", kShop));
        const auto res = client().Post(
            "/api/sync", pushText({{"products", {oil.dump()}}, {"stockMovements", {c.text}}}),
            "application/json");
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status) << res->body;
        const Json answer = pullEverything();
        EXPECT_EQ(answer.at("stockMovements"), (Json{sold, opening}));
        const auto products = idsOf(answer.at("products"));
        const bool storedOther
            = std::find(products.begin(), products.end(), other) != products.end();
        if (c.status == 409) {
            EXPECT_EQ(Json::parse(res->body, nullptr, false), (Json{{"error", refusal}}));
            EXPECT_FALSE(storedOther);
        } else {
            EXPECT_EQ(Json::parse(res->body, nullptr, false),
                      (Json{{"ok", true},
                            {"stored", 2},
                            {"storedKinds", {{"products", 1}, {"stockMovements", 1}}}}));
            EXPECT_TRUE(storedOther);
        }
    }

    // An opening is the exception: another till's later opening of the product is everyone's.
    const Json reopened
        = changed(changed(opening, "delta", 12), "updatedAt", "2025-03-02T10:00:00.000Z");
    const auto res = client().Post("/api/sync", pushText({{"stockMovements", {reopened.dump()}}}),
                                   "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(pullEverything().at("stockMovements"), (Json{sold, reopened}));
}

// A refund is never changed once stored: a resend is harmless, another body under its id is
// refused, and a refund of a sale the server holds no copy of yet is kept all the same.
TEST_P(RecordKindsTest, AStoredRefundIsNeverChangedButMaySafelyBeSentAgain)
{
    const Json shop = sync::businessToWire(business(kShop, "Boutique Awa", "admin-1"));
    const auto at = common::parseIso("2025-03-01T10:00:00.000Z");
    const Json refund = domain::Refund({
                                           .id = "ref_1",
                                           .businessId = kShop,
                                           .tillId = "till-a",
                                           .number = "C1-AV-000001",
                                           .kind = "refund",
                                           .saleId = "sale_pas_encore_recue",
                                           .lines = {{"prod_riz", "Riz 5 kg", 1, 1500, 1500, true}},
                                           .total = 1500,
                                           .method = "cash",
                                           .reason = "Article défectueux",
                                           .createdAt = at,
                                           .updatedAt = at,
                                       })
                            .toJSON();
    const auto first = client().Post(
        "/api/sync", pushText({{"businesses", {shop.dump()}}, {"refunds", {refund.dump()}}}),
        "application/json");
    ASSERT_TRUE(first) << httplib::to_string(first.error());
    ASSERT_EQ(first->status, 200) << first->body;
    Json more = refund;
    more["total"] = 3000;
    more["lines"][0]["quantity"] = 2;
    more["lines"][0]["subtotal"] = 3000;
    const std::pair<std::string, int> cases[] = {{refund.dump(), 200}, {more.dump(), 409}};
    for (const auto &[text, status] : cases) {
        SCOPED_TRACE(status);
        const auto res
            = client().Post("/api/sync", pushText({{"refunds", {text}}}), "application/json");
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, status) << res->body;
        EXPECT_EQ(pullEverything().at("refunds"), Json::array({refund}));
    }
}

TEST_P(RecordKindsTest, ASessionChangesWhileOpenAndNeverOnceStoredClosed)
{
    const Json shop = sync::businessToWire(business(kShop, "Boutique Awa", "admin-1"));
    Workstation a("till-a");
    a.cashUp.open({.openingFloat = 10000, .cashierId = "admin-1", .businessId = kShop});
    const Json open = sync::cashSessionToWire(*a.cashUp.openSession());
    passMillisecond();
    const auto closed = a.cashUp.close({.countedCash = 10000, .cashierId = "admin-1"});
    const Json closedWire = sync::cashSessionToWire(closed.session);
    const auto push = [&](const Json &session) {
        const auto res = client().Post(
            "/api/sync",
            pushText({{"businesses", {shop.dump()}}, {"cashSessions", {session.dump()}}}),
            "application/json");
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        return res ? res->status : 0;
    };
    ASSERT_EQ(push(open), 200);
    // Open, it may change: here it closes.
    ASSERT_EQ(push(closedWire), 200);
    EXPECT_EQ(pullEverything().at("cashSessions"), (Json{closedWire}));

    Json recounted = closedWire;
    recounted["countedCash"] = 12000;
    recounted["updatedAt"] = "2099-01-01T00:00:00.000Z";
    Json reopened = closedWire;
    reopened["status"] = "open";
    reopened["updatedAt"] = "2099-01-01T00:00:00.000Z";
    struct Case
    {
        const char *what;
        Json record;
        int status;
    };
    const Case cases[] = {
        {"the same close again", closedWire, 200},
        {"its count changed later", recounted, 409},
        {"opened again", reopened, 409},
        {"its open copy, older", open, 409},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(push(c.record), c.status);
        EXPECT_EQ(pullEverything().at("cashSessions"), (Json{closedWire}));
    }
}

double stockOf(Workstation &till, const std::string &productId)
{
    const auto found = till.products.findById(productId);
    return found ? found->stock().valueOr(0.0) : -1000;
}

TEST_P(RecordKindsTest, TwoTillsOfflineEachSellTheLastUnitAndBothShowMinusOne)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    Workstation a("till-a", endpoint());
    a.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    a.cashiers.upsert(admin);
    a.products.save(product("prod_huile", "Huile 1 L", kShop, 1500, 1));
    a.products.save(product("prod_riz", "Riz 5 kg", kShop, 4000, 5));
    a.login(admin);
    const auto shared = a.service.sync();
    ASSERT_TRUE(shared.success) << shared.message;
    Workstation b("till-b", endpoint());
    const auto joined = b.service.sync();
    ASSERT_TRUE(joined.success) << joined.message;
    b.login(admin);
    ASSERT_EQ(stockOf(b, "prod_huile"), 1);

    // Offline, each till sells the last bottle; only the first sells rice.
    const domain::Sale fromA = a.sell(*a.products.findById("prod_huile"), 1, "admin-1");
    a.sell(*a.products.findById("prod_riz"), 2, "admin-1");
    passMillisecond();
    const domain::Sale fromB = b.sell(*b.products.findById("prod_huile"), 1, "admin-1");
    EXPECT_EQ(stockOf(a, "prod_huile"), 0);
    EXPECT_EQ(stockOf(b, "prod_huile"), 0);

    for (Workstation *till : {&a, &b, &a, &b}) {
        const auto run = till->service.sync();
        ASSERT_TRUE(run.success) << run.message;
    }
    for (Workstation *till : {&a, &b}) {
        EXPECT_EQ(stockOf(*till, "prod_huile"), -1);
        EXPECT_EQ(stockOf(*till, "prod_riz"), 3);
        EXPECT_TRUE(till->sales.findById(fromA.id()));
        EXPECT_TRUE(till->sales.findById(fromB.id()));
    }
    // Both hold the same movements: one opening, two sales.
    const auto idsHeld = [](Workstation &till) {
        std::vector<std::string> ids;
        for (const auto &movement : till.stockMovements.findByProduct("prod_huile")) {
            ids.push_back(movement.id());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(idsHeld(a), idsHeld(b));
    EXPECT_EQ(idsHeld(a).size(), 3u);
}

TEST_P(RecordKindsTest, TwoTillsSellingOnCreditOfflineToOneCustomerBothCountAfterASync)
{
    const auto admin = user("admin-1", "awa", kShop, "admin");
    Workstation a("till-a", endpoint());
    a.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    a.cashiers.upsert(admin);
    a.products.save(product("prod_riz", "Riz 5 kg", kShop, 4000, 10));
    const common::Instant made = common::now();
    a.customers.save(domain::Customer({.id = "cus_koffi",
                                       .businessId = kShop,
                                       .name = "Koffi",
                                       .creditLimit = 10000,
                                       .createdAt = made,
                                       .updatedAt = made}));
    a.login(admin);
    ASSERT_TRUE(a.service.sync().success);
    Workstation b("till-b", endpoint());
    ASSERT_TRUE(b.service.sync().success);
    b.login(admin);
    ASSERT_TRUE(b.customers.findById("cus_koffi"));

    // Offline, each till sells within the ceiling as far as it knows; together they pass it.
    a.sellOnCredit(*a.products.findById("prod_riz"), 2, "cus_koffi", 1000, "admin-1");
    passMillisecond();
    b.sellOnCredit(*b.products.findById("prod_riz"), 1, "cus_koffi", 0, "admin-1");
    EXPECT_EQ(a.customers.balance("cus_koffi"), 7000);
    EXPECT_EQ(b.customers.balance("cus_koffi"), 4000);

    for (Workstation *till : {&a, &b, &a}) {
        const auto run = till->service.sync();
        ASSERT_TRUE(run.success) << run.message;
    }
    for (Workstation *till : {&a, &b}) {
        EXPECT_EQ(till->customers.balance("cus_koffi"), 11000);
        const auto accounts = till->customers.accounts(kShop);
        ASSERT_EQ(accounts.size(), 1u);
        EXPECT_EQ(accounts.front().balance, 11000);
        // Beyond the ceiling, which the list marks; nothing is reversed.
        EXPECT_GT(accounts.front().balance, accounts.front().customer.creditLimit());
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, RecordKindsTest,
                         ::testing::Values(Store{"SQLite", false}, Store{"PostgreSQL", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
