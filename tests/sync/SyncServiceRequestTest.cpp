// The requests a run makes and what it does with the answers, against a scripted loopback
// server.
#include "SyncServiceTestSupport.h"

#include "storage/LocalStorage.h"

#include <gmock/gmock.h>

#include <future>

using namespace tilva;
using namespace tilva::sync::test;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using Reply = ScriptedSyncServer::Reply;

namespace {

// keysOf results are compared with these lists as whole vectors, so order counts as well as
// content: a record fails the comparison when a member is missing, added or moved. Change a list
// together with the toJSON form it describes.
const std::vector<std::string> kBusinessMembers
    = {"id",     "name", "address",   "phone",     "email",    "registreCommerce",
       "userId", "logo", "createdAt", "updatedAt", "isDeleted"};
const std::vector<std::string> kProductMembers
    = {"id",      "name",  "price",      "cost",      "stock",     "category",
       "barcode", "image", "businessId", "createdAt", "updatedAt", "isDeleted"};
const std::vector<std::string> kSaleMembers
    = {"id",           "items",         "total",     "paymentMethod",
       "customerName", "customerPhone", "cashierId", "mobileMoneyNumber",
       "businessId",   "createdAt",     "updatedAt", "isDeleted"};
// The form of one entry in a sale's "items", compared separately because the sale's own list
// checks that "items" is there and not what its entries hold.
const std::vector<std::string> kLineMembers
    = {"productId", "productName", "quantity", "unitPrice", "subtotal"};
const std::vector<std::string> kUserMembers
    = {"id",          "username",  "email",     "role",     "businessId",
       "permissions", "createdAt", "updatedAt", "isDeleted"};

// The session texts written as raw JSON further down repeat this id literally, so a change here
// has to be made there too or those sessions would name another business.
constexpr const char *kShop = "bus_1700000000000";
constexpr const char *kOtherShop = "bus_1800000000000";

// A shop of two businesses (ours and another workstation's), products of both, a deleted
// product, a sale and two accounts, with the administrator logged in.
void seedShop(Workstation &ws)
{
    // Logged in as admin-1, a first push of this seed holds 7 records: both businesses, prod_riz
    // and prod_huile, sale_1, and the accounts admin-1 and cashier-1. prod_autre and cashier-9
    // belong to the other shop and stay out. Several tests expect the message "Pushed: 7", so
    // adding or dropping a record here changes their numbers.
    ws.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
    ws.businesses.save(business(kOtherShop, "Chez Koffi", "admin-2"));
    ws.products.save(product("prod_riz", "Riz 5 kg", kShop));
    ws.products.save(product("prod_huile", "Huile 1 L", kShop));
    // Removing a product that was saved keeps its record with isDeleted set. This gives the push a
    // deletion to carry, which is how other workstations can learn of it.
    ws.products.remove("prod_huile");
    ws.products.save(product("prod_autre", "Savon", kOtherShop));
    ws.sales.save(sale("sale_1", kShop, "prod_riz"));
    const auto admin = user("admin-1", "awa", kShop, "admin");
    ws.cashiers.upsert(admin);
    ws.cashiers.upsert(user("cashier-1", "moussa", kShop));
    ws.cashiers.upsert(user("cashier-9", "koffi", kOtherShop));
    ws.login(admin);
}

// Builds a pull answer that holds one kind. The kinds left out count as having nothing to store,
// so a test names just the list it is about.
Json answerWith(const char *kind, Json records)
{
    Json answer = Json::object();
    answer[kind] = std::move(records);
    return answer;
}

// The declaration order matters: ws is built from server.endpoint() and service refers into ws,
// and C++ initialises members from top to bottom. Destruction goes the other way, so the
// workstation is gone before the server it talks to.
class SyncRequestTest : public ::testing::Test
{
protected:
    ScriptedSyncServer server;
    Workstation ws{"requests", server.endpoint()};
    sync::SyncService &service = ws.service;
};

// With no mark stored, the run counts as the first and takes everything from the epoch. It pushes,
// then pulls, and the request list shows the two steps in that order.
TEST_F(SyncRequestTest, FirstRunSendsEverythingSince1970InTheWireForms)
{
    seedShop(ws);
    // Taken after the seeding and before the run, this is the lower bound for the mark. The upper
    // bound is the arrival time of the POST, so the two together place the mark at the start of
    // the run.
    const auto before = common::now();
    const auto result = service.sync();

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Sync completed. Pushed: 7, Pulled: 0");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/sync");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/api/sync?lastSyncTime=1970-01-01T00:00:00.000Z");
    // Both name the protocol, without which a server refuses the push once the shop uses
    // kinds the first protocol lacks.
    EXPECT_EQ(requests[0].protocol, "2");
    EXPECT_EQ(requests[1].protocol, "2");

    const Json body = requests[0].json();
    EXPECT_THAT(keysOf(body), ElementsAre("changes"));
    const Json &changes = body.at("changes");
    // All thirteen kinds are in the body even though the seed fills just the first four; the rest
    // go out as empty lists. ElementsAre also fixes the order in which the kinds are written.
    EXPECT_THAT(keysOf(changes),
                ElementsAre("businesses", "products", "sales", "users", "tills", "stockMovements",
                            "refunds", "customers", "customerPayments", "cashSessions",
                            "cashMovements", "cashCorrections", "stockDocuments"));
    // Businesses of every scope; the rest of our shop only, deleted records included.
    EXPECT_THAT(idsOf(changes.at("businesses")), UnorderedElementsAre(kShop, kOtherShop));
    EXPECT_THAT(idsOf(changes.at("products")), UnorderedElementsAre("prod_riz", "prod_huile"));
    EXPECT_THAT(idsOf(changes.at("sales")), ElementsAre("sale_1"));
    EXPECT_THAT(idsOf(changes.at("users")), UnorderedElementsAre("admin-1", "cashier-1"));

    for (const auto &b : changes.at("businesses")) {
        EXPECT_EQ(keysOf(b), kBusinessMembers);
    }
    for (const auto &p : changes.at("products")) {
        EXPECT_EQ(keysOf(p), kProductMembers);
        // The right side is a plain bool, so the member has to be an explicit true for prod_huile
        // and an explicit false for prod_riz. Leaving it out for a live product would make at()
        // throw.
        EXPECT_EQ(p.at("isDeleted"), p.at("id") == "prod_huile");
    }
    const Json &s = changes.at("sales").at(0);
    EXPECT_EQ(keysOf(s), kSaleMembers);
    EXPECT_EQ(keysOf(s.at("items").at(0)), kLineMembers);
    EXPECT_EQ(s.at("total"), 3000);
    EXPECT_EQ(s.at("isDeleted"), false);
    for (const auto &u : changes.at("users")) {
        // No password or hash among them.
        EXPECT_EQ(keysOf(u), kUserMembers);
        EXPECT_EQ(keysOf(u.at("permissions")).size(), 8u);
    }

    // The new mark is the start of the run, before the push went out.
    ASSERT_TRUE(ws.mark());
    const auto mark = common::parseIso(*ws.mark());
    EXPECT_GE(mark, before);
    EXPECT_LE(mark, requests[0].at);
}

// The first run leaves two requests behind, a POST and a GET. If the second run has nothing to
// send, it adds a GET and no POST, which makes three in all with the new one at index 2. The
// scripted server gave no clock in the first run, so the pull asks from the same mark the push
// uses.
TEST_F(SyncRequestTest, NothingChangedSendsNoPushButStillAsks)
{
    seedShop(ws);
    ASSERT_TRUE(service.sync().success);
    const std::string mark = ws.mark().value();

    Json remote = business("bus_remote", "Dépôt central", "admin-7").toJSON();
    server.queue("GET", {200, answerWith("businesses", Json::array({remote})).dump()});
    const auto result = service.sync();

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Sync completed. Pushed: 0, Pulled: 1");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].target, "/api/sync?lastSyncTime=" + mark);
    EXPECT_TRUE(ws.businesses.get("bus_remote"));
}

// The scope comes from the account the session names. With no readable session, or with an account
// that has no business, there is no shop to send for and the push shrinks to the two businesses,
// which go out whatever the scope. The run still succeeds, unlike one whose session names an
// account this workstation does not hold.
TEST_F(SyncRequestTest, WithoutAUsableSessionOnlyBusinessesAreSent)
{
    seedShop(ws);
    const std::vector<std::pair<const char *, std::optional<std::string>>> sessions = {
        {"no session", std::nullopt},
        {"not JSON", "{pas du json"},
        // The account's stored business decides, not the session's copy of it.
        {"an account without a business",
         R"({"user":{"id":"nobody-1","businessId":"bus_1700000000000"},"timestamp":1})"},
    };
    // The stored account has an empty business while the session text above names our shop. If the
    // session's copy decided, products, sales and users would go out in the third case.
    ws.cashiers.upsert(user("nobody-1", "sansboutique", ""));
    for (const auto &[name, text] : sessions) {
        SCOPED_TRACE(name);
        const storage::LocalStorage store = ws.store();
        // Each case must start as a first run. With the mark of the case before still in place,
        // the two businesses would count as sent already and the message would say "Pushed: 0".
        store.removeItem(sync::SyncService::LAST_SYNC_KEY);
        if (text) {
            store.setItem(sync::SyncService::SESSION_KEY, *text);
        } else {
            store.removeItem(sync::SyncService::SESSION_KEY);
        }
        const auto result = service.sync();
        EXPECT_EQ(result.message, "Sync completed. Pushed: 2, Pulled: 0");
        const Json changes = server.requests("POST").back().json().at("changes");
        EXPECT_EQ(changes.at("businesses").size(), 2u);
        EXPECT_EQ(changes.at("products"), Json::array());
        EXPECT_EQ(changes.at("sales"), Json::array());
        EXPECT_EQ(changes.at("users"), Json::array());
    }
}

// The stored cashier-9 belongs to the other shop, so the push carries that shop's product and
// account. Sales are empty because the seed's one sale is ours. Were the session's business used,
// prod_riz, prod_huile and sale_1 would appear instead.
TEST_F(SyncRequestTest, TheScopeIsTheStoredAccountsNotTheSessions)
{
    seedShop(ws);
    // A cashier of the other shop whose session file was edited to name ours.
    auto forged = user("cashier-9", "koffi", kShop);
    ws.login(forged);
    ASSERT_TRUE(service.sync().success);
    const Json changes = server.requests("POST").back().json().at("changes");
    EXPECT_THAT(idsOf(changes.at("products")), ElementsAre("prod_autre"));
    EXPECT_EQ(changes.at("sales"), Json::array());
    EXPECT_THAT(idsOf(changes.at("users")), ElementsAre("cashier-9"));
}

// A session that can be read but leads to no stored account stops the run before the network: no
// request goes out and no mark is written. hasPendingChanges answers false as well, although the
// seed was never sent, because there is no scope to look in.
TEST_F(SyncRequestTest, ASessionOfAnAccountNotStoredHereSyncsNothing)
{
    seedShop(ws);
    const std::vector<std::pair<const char *, std::string>> sessions = {
        {"unknown account", R"({"user":{"id":"ghost-1","businessId":"bus_1700000000000"}})"},
        {"no account id", R"({"user":{"businessId":"bus_1700000000000"},"timestamp":1})"},
    };
    // Prepares the last part of the test, where cashier-1 is logged in after its deletion. The
    // record still exists as a deleted one, yet it has to count as absent.
    ws.cashiers.remove("cashier-1");
    for (const auto &[name, text] : sessions) {
        SCOPED_TRACE(name);
        ws.store().setItem(sync::SyncService::SESSION_KEY, text);
        const auto result = service.sync();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, "Sync failed: Session invalide : le compte de la session "
                                  "n'existe pas sur ce poste");
        EXPECT_FALSE(service.hasPendingChanges());
    }
    // A deleted account is no account either.
    ws.login(user("cashier-1", "moussa", kShop));
    EXPECT_FALSE(service.sync().success);
    // A pull by itself is bound by the same session check as a full run. It returns without
    // throwing, and the empty request list below shows that it asked for nothing.
    service.pull();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(ws.mark());
}

// The first run is parked inside its POST on another thread, so what the main thread calls
// meanwhile meets a run in progress. sync() reports it, while push() and pull() return quietly;
// none of them waits for the first run or sends a request.
TEST_F(SyncRequestTest, ASecondRunWhileOneRunsGivesWayAtOnce)
{
    seedShop(ws);
    LogCapture log;
    // The last argument makes the server hold this answer until release(). waitForHeld() returns
    // once the request has arrived, which guarantees that the first run is under way before the
    // second is tried, with no sleeping or guessing at timing.
    server.queue("POST", {200, R"({"ok":true})", true});
    auto first = std::async(std::launch::async, [this] { return service.sync(); });
    ASSERT_TRUE(server.waitForHeld());

    EXPECT_TRUE(service.isSyncing());
    const auto second = service.sync();
    EXPECT_FALSE(second.success);
    EXPECT_EQ(second.message, "Sync already in progress");
    service.push();
    service.pull();
    // pullUser still answers true because the seed stored moussa on this workstation. The log line
    // shows that it also asked for a full sync, and the count of one request below shows that this
    // sync gave way like the others.
    EXPECT_TRUE(service.pullUser("moussa"));
    EXPECT_TRUE(log.has("[WARN] pullUser: Triggering full sync to ensure user data is present"));
    EXPECT_EQ(server.requests().size(), 1u);

    // This has to come before first.get(): the first run cannot end while its answer is held, so
    // waiting on it first would block the test. Once released, the run goes on to its GET, hence
    // two requests at the end.
    server.release();
    const auto result = first.get();
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_FALSE(service.isSyncing());
    EXPECT_EQ(server.requests().size(), 2u);
}

// Holding the GET puts the change after the push has gone out and before the run ends. The mark is
// the start of the run, so the product's new stamp lies after it and the next push picks it up. A
// mark taken at the end would lie after that stamp, and the stock of 5 would stay on this till.
TEST_F(SyncRequestTest, ARecordChangedDuringARunGoesOutWithTheNextRun)
{
    seedShop(ws);
    server.queue("GET", {200, "{}", true});
    auto first = std::async(std::launch::async, [this] { return service.sync(); });
    ASSERT_TRUE(server.waitForHeld());
    // The cashier keeps selling while the run waits on the network.
    ASSERT_TRUE(ws.products.update("prod_riz", {.stock = 5.0}));
    server.release();
    ASSERT_TRUE(first.get().success);

    const auto result = service.sync();
    EXPECT_EQ(result.message, "Sync completed. Pushed: 1, Pulled: 0");
    const Json changes = server.requests("POST").back().json().at("changes");
    ASSERT_THAT(idsOf(changes.at("products")), ElementsAre("prod_riz"));
    EXPECT_EQ(changes.at("products").at(0).at("stock"), 5);
}

// With a limit of 3, the 7 seeded records go out as 3, 3 and 1. The failed run makes two POSTs and
// the next one three, which gives five. A batch the server accepted before the refusal is sent
// again too, since the mark moves for a whole run and not for a batch.
TEST_F(SyncRequestTest, ALargePushGoesOutInBoundedRequests)
{
    seedShop(ws);
    // This service works on the same stored data as ws.service and differs in its batch limit, so
    // ws.mark() below reads what the batched runs leave behind.
    const auto batched = ws.makeService(3);
    // The second request is refused: the run fails and the next one sends everything again.
    server.queue("POST", {200, R"({"ok":true})"});
    server.queue("POST", {400, R"({"error":"Refusé"})"});
    EXPECT_EQ(batched->sync().message, "Sync failed: Refusé");
    EXPECT_FALSE(ws.mark());

    const auto result = batched->sync();
    EXPECT_EQ(result.message, "Sync completed. Pushed: 7, Pulled: 0");
    const auto posts = server.requests("POST");
    ASSERT_EQ(posts.size(), 5u);
    std::vector<std::string> ids;
    std::vector<std::size_t> sizes;
    // Indexes 0 and 1 belong to the run that failed. Starting at 2 gathers the successful run
    // alone; otherwise the resent ids would be found twice.
    for (std::size_t i = 2; i < posts.size(); ++i) {
        const Json changes = posts[i].json().at("changes");
        EXPECT_THAT(keysOf(changes),
                    ElementsAre("businesses", "products", "sales", "users", "tills",
                                "stockMovements", "refunds", "customers", "customerPayments",
                                "cashSessions", "cashMovements", "cashCorrections",
                                "stockDocuments"));
        // Sizes and ids are checked apart: the sizes show that the limit counts records across
        // kinds, and the ids show that splitting neither loses a record nor sends one twice.
        sizes.push_back(sync::SyncService::countOf(changes));
        for (const auto &[kind, records] : changes.items()) {
            for (const auto &id : idsOf(records)) {
                ids.push_back(id);
            }
        }
    }
    EXPECT_THAT(sizes, ElementsAre(3, 3, 1));
    EXPECT_THAT(ids, UnorderedElementsAre(kShop, kOtherShop, "prod_riz", "prod_huile", "sale_1",
                                          "admin-1", "cashier-1"));
}

// A pull answer is an object of optional lists: a member a till does not know, as the
// server's clock to a till of before it, is passed over and the lists are stored.
TEST_F(SyncRequestTest, MembersBeyondTheListsArePassedOver)
{
    seedShop(ws);
    Json answer = answerWith(
        "businesses", Json::array({business("bus_remote", "Dépôt central", "admin-7").toJSON()}));
    answer["serverTime"] = "2027-01-03T10:00:00.000Z";
    // The value is text and not a list. For a kind the till knows, such as "sales", a value that
    // is no list fails the run; for an unknown member it must not. "Pulled: 1" shows that extra
    // members do not add to the count either.
    answer["annonce"] = "Nouvelle version disponible";
    server.queue("GET", {200, answer.dump()});
    const auto result = service.sync();
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.message, "Sync completed. Pushed: 7, Pulled: 1");
    EXPECT_TRUE(ws.businesses.get("bus_remote"));
    EXPECT_TRUE(ws.mark());
}

// The pull starts from the server's clock as its last answer told it: a till whose own clock
// runs fast would otherwise ask from a time the server has not reached, and miss what arrives
// meanwhile. The push mark stays on the till's clock, which stamps the till's records.
TEST_F(SyncRequestTest, ThePullMarkIsTheServersClockAndThePushMarkTheTills)
{
    // The service's clock runs five minutes ahead while the test's own clock does not, so the two
    // marks can be told apart: the push mark has to be at least five minutes past "before", and
    // the pull mark has to be the server's text, unchanged.
    seedShop(ws);
    const auto fast = ws.makeService(sync::SyncService::MAX_RECORDS_PER_PUSH,
                                     [] { return common::now() + std::chrono::minutes(5); });
    const std::string serverTime = "2027-01-03T10:00:00.000Z";
    Json answer = answerWith(
        "businesses", Json::array({business("bus_remote", "Dépôt central", "admin-7").toJSON()}));
    answer["serverTime"] = serverTime;
    server.queue("GET", {200, answer.dump()});
    const auto before = common::now();
    const auto first = fast->sync();
    ASSERT_TRUE(first.success) << first.message;
    EXPECT_EQ(first.message, "Sync completed. Pushed: 7, Pulled: 1");
    EXPECT_TRUE(ws.businesses.get("bus_remote"));
    ASSERT_TRUE(ws.mark());
    EXPECT_GE(common::parseIso(*ws.mark()), before + std::chrono::minutes(5));
    EXPECT_EQ(ws.pullMark(), serverTime);

    // The next run pushes from its own mark and pulls from the server's clock; a pull alone
    // moves the pull mark only, since it sent nothing.
    const std::string mark = *ws.mark();
    Json later = Json::object();
    later["serverTime"] = "2027-01-03T10:05:00.000Z";
    server.queue("GET", {200, later.dump()});
    // If a pull alone moved the push mark too, records changed since the last push would fall
    // behind it and be skipped by the next one. So the mark is compared with its value from before
    // the call, while the pull mark advances from 10:00 to 10:05.
    fast->pull();
    EXPECT_EQ(server.requests("GET").back().target, "/api/sync?lastSyncTime=" + serverTime);
    EXPECT_EQ(ws.pullMark(), "2027-01-03T10:05:00.000Z");
    EXPECT_EQ(ws.mark(), mark);
    // Uses the fixture's service, with the ordinary clock, on the same store. It still asks from
    // 10:05, which shows that the pull mark is read from storage and not kept inside the service
    // that wrote it.
    ASSERT_TRUE(service.sync().success);
    EXPECT_EQ(server.requests("GET").back().target,
              "/api/sync?lastSyncTime=2027-01-03T10:05:00.000Z");
}

// Against a server that tells no clock, a run asks from its mark and moves both marks to its
// start, as before the pull mark; a till's file of before the pull mark pulls from its mark,
// and a mark reset to sync everything again pulls everything, whatever pull mark is left.
TEST_F(SyncRequestTest, WithoutTheServersClockThePullFollowsTheMark)
{
    seedShop(ws);
    // "asked" is the time the GET must name. The pull mark is used when both marks exist, so 08:00
    // and 07:59 give 07:59. Without a pull mark the push mark stands in, giving 08:00. Without a
    // push mark the answer is 1970, even if a pull mark is left.
    struct Case
    {
        const char *name;
        std::optional<std::string> mark;
        std::optional<std::string> pullMark;
        std::string asked;
    };
    const Case cases[] = {
        {"file of before the pull mark", "2025-05-01T08:00:00.000Z", std::nullopt,
         "2025-05-01T08:00:00.000Z"},
        {"both marks", "2025-05-01T08:00:00.000Z", "2025-05-01T07:59:00.000Z",
         "2025-05-01T07:59:00.000Z"},
        {"mark reset", std::nullopt, "2025-05-01T07:59:00.000Z", "1970-01-01T00:00:00.000Z"},
        {"never synced", std::nullopt, std::nullopt, "1970-01-01T00:00:00.000Z"},
    };
    const storage::LocalStorage store = ws.store();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are written or removed for each case, because the run of the case before has
        // left both marks set. A key left alone would turn "mark reset" or "never synced" into an
        // ordinary later run.
        for (const auto &[key, value] : {std::pair{sync::SyncService::LAST_SYNC_KEY, c.mark},
                                         std::pair{sync::SyncService::LAST_PULL_KEY, c.pullMark}}) {
            if (value) {
                store.setItem(key, *value);
            } else {
                store.removeItem(key);
            }
        }
        const auto before = common::now();
        ASSERT_TRUE(service.sync().success);
        EXPECT_EQ(server.requests("GET").back().target, "/api/sync?lastSyncTime=" + c.asked);
        ASSERT_TRUE(ws.mark());
        EXPECT_GE(common::parseIso(*ws.mark()), before);
        // No clock came with the answer, so both marks get the same start time as the same text.
        // The run after the loop then asks from that time.
        EXPECT_EQ(ws.pullMark(), ws.mark());
    }
    const std::string mark = *ws.mark();
    ASSERT_TRUE(service.sync().success);
    EXPECT_EQ(server.requests("GET").back().target, "/api/sync?lastSyncTime=" + mark);
}

// One way for a first run to fail. The replies are queued in order under their method, and the
// message is the whole text the user gets, prefix included. logLine tells which half of the run
// failed.
struct FailureCase
{
    const char *name;
    std::vector<std::pair<std::string, Reply>> replies;
    std::string message;
    const char *logLine;
    bool asked; // whether the pull went out
};

TEST(SyncFailureTest, AFailedRunKeepsTheMarkAndTheNextRunSendsTheSameRecords)
{
    Json valid = product("prod_mil", "Mil 1 kg", kShop).toJSON();
    Json invalid = product("prod_sel", "Sel", kShop).toJSON();
    // Breaks a rule of the product and not the JSON form, so the refusal comes while the records
    // are being stored. The valid product placed before it in the answer is kept by then.
    invalid["price"] = -1;
    const std::string error500 = R"({"error":"Serveur indisponible"})";
    // The 500 is scripted four times where a 400, 401, 403 or 426 is scripted once: if the client
    // tries again after a server error, those tries have to meet the same refusal for the run to
    // fail at all. The other cases end the run at their first answer.
    const std::vector<FailureCase> cases = {
        {"push refused",
         {{"POST", {500, error500}},
          {"POST", {500, error500}},
          {"POST", {500, error500}},
          {"POST", {500, error500}}},
         "Sync failed: Serveur indisponible",
         "[ERROR] Error during pushChanges",
         false},
        {"pull refused",
         {{"GET", {400, R"({"error":"Paramètre lastSyncTime invalide"})"}}},
         "Sync failed: Paramètre lastSyncTime invalide",
         "[ERROR] Error during pullChanges",
         true},
        {"pull stops at an invalid record",
         {{"GET", {200, answerWith("products", Json::array({valid, invalid})).dump()}}},
         "Sync failed: Le prix ne peut pas être négatif",
         "[ERROR] Error during pullChanges",
         true},
        {"pull unauthorised",
         {{"GET", {401, R"({"error":"Unauthorized"})"}}},
         "Sync failed: accès refusé par le serveur de synchronisation (401) : Unauthorized",
         "[ERROR] Error during pullChanges",
         true},
        // A refusal says why only in the service's own JSON words, and never with a terminal's
        // control characters.
        {"push forbidden, with a reason holding control characters",
         {{"POST", {403, R"({"error":"Jeton\u001b[2J\r\nrévoqué\u0000"})"}}},
         "Sync failed: accès refusé par le serveur de synchronisation (403) : Jeton [2J révoqué",
         "[ERROR] Error during pushChanges",
         false},
        {"push forbidden by a page that is not JSON",
         {{"POST", {403, "<html>Interdit</html>"}}},
         "Sync failed: accès refusé par le serveur de synchronisation (403)",
         "[ERROR] Error during pushChanges",
         false},
        {"pull unauthorised without an error text",
         {{"GET", {401, R"({"message":"Unauthorized"})"}}},
         "Sync failed: accès refusé par le serveur de synchronisation (401)",
         "[ERROR] Error during pullChanges",
         true},
        {"push refused to a till older than the shop's data",
         {{"POST",
           {426, R"({"error":"Cette caisse doit être mise à jour avant de synchroniser"})"}}},
         "Sync failed: Cette caisse doit être mise à jour avant de synchroniser",
         "[ERROR] Error during pushChanges",
         false},
        {"pull answer not JSON",
         {{"GET", {200, "<html>Bienvenue</html>"}}},
         "Sync failed: réponse invalide du serveur",
         "[ERROR] Error during pullChanges",
         true},
        {"pull answer not a list",
         {{"GET", {200, R"({"sales":{"id":"sale_x"}})"}}},
         "Sync failed: Réponse de synchronisation invalide : « sales » n'est pas une liste",
         "[ERROR] Error during pullChanges",
         true},
        // The pull mark would go nowhere sound.
        {"pull answer whose clock is not a date",
         {{"GET", {200, R"({"products":[)" + valid.dump() + R"(],"serverTime":"hier à midi"})"}}},
         "Sync failed: Réponse de synchronisation invalide : « serverTime » n'est pas une date",
         "[ERROR] Error during pullChanges",
         true},
        {"pull answer whose clock is a number",
         {{"GET", {200, R"({"serverTime":1767434400000})"}}},
         "Sync failed: Réponse de synchronisation invalide : « serverTime » n'est pas une date",
         "[ERROR] Error during pullChanges",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and workstation for each case, so that request counts start from zero and
        // no mark, queued reply or stored record carries over.
        ScriptedSyncServer server;
        Workstation ws("failure", server.endpoint());
        seedShop(ws);
        for (const auto &[method, reply] : c.replies) {
            server.queue(method, reply);
        }
        LogCapture log;
        const auto failed = ws.service.sync();
        EXPECT_FALSE(failed.success);
        EXPECT_EQ(failed.message, c.message);
        EXPECT_TRUE(log.has("[ERROR] Sync failed"));
        EXPECT_TRUE(log.has(c.logLine));
        // These were first runs, so keeping the marks means that neither exists afterwards. That
        // holds for a failed pull too, although its push had gone through, and it is why the next
        // run sends everything again.
        EXPECT_FALSE(ws.mark());
        EXPECT_FALSE(ws.pullMark());
        EXPECT_EQ(server.requests("GET").size(), c.asked ? 1u : 0u);
        EXPECT_FALSE(ws.service.isSyncing());

        const auto retried = ws.service.sync();
        EXPECT_TRUE(retried.success) << retried.message;
        // Everything the failed run sent goes out again (with what its pull stored, if any).
        const auto posts = server.requests("POST");
        ASSERT_GE(posts.size(), 2u);
        // front() is the first POST of the failed run and back() that of the retry. Contains is
        // used instead of equality because the retry may send more, such as the product a stopped
        // pull had stored.
        const Json sent = posts.front().json().at("changes");
        const Json resent = posts.back().json().at("changes");
        for (const auto &[kind, records] : sent.items()) {
            for (const auto &id : idsOf(records)) {
                EXPECT_THAT(idsOf(resent.at(kind)), ::testing::Contains(id)) << kind;
            }
        }
    }
}

// The mark moves only when the answer names every kind the push held records of; an answer
// that names none is an older server's, which takes the first four kinds only.
TEST(SyncKindsTest, TheMarkStaysUntilEveryKindSentIsTaken)
{
    const std::string update = " ; mettez à jour le serveur de synchronisation";
    const std::string fourKinds = R"("businesses":1,"products":1,"sales":1,"users":1)";
    // The reply answers the push. A failing case gives the middle part of its message here; the
    // loop adds the common prefix and the advice to update the server.
    struct Case
    {
        const char *name;
        Reply reply;
        std::string message; // empty: the run succeeds
    };
    // The message names the first kind, in the order of the push, that was sent and not
    // acknowledged. With no storedKinds, or with a list in place of an object, that is "tills",
    // the fifth kind. With tills acknowledged, it is "stockMovements". A 400 that names an unknown
    // kind leads to the same wording as an answer that passes over it.
    const Case cases[] = {
        {"older server", {200, R"({"ok":true,"stored":6})"}, "le serveur ne connaît pas « tills »"},
        {"every kind but the last",
         {200, R"({"ok":true,"stored":6,"storedKinds":{)" + fourKinds + R"(,"tills":1}})"},
         "le serveur ne connaît pas « stockMovements »"},
        {"kinds not given per kind",
         {200, R"({"ok":true,"stored":6,"storedKinds":["tills","stockMovements"]})"},
         "le serveur ne connaît pas « tills »"},
        {"a current server refusing a kind it does not know",
         {400,
          R"({"error":"Type d'enregistrement inconnu dans \"changes\" : \"stockMovements\""})"},
         "le serveur ne connaît pas « stockMovements »"},
        {"every kind taken, in any order",
         {200, R"({"ok":true,"stored":6,"storedKinds":{"stockMovements":1,"tills":1,)" + fourKinds
                   + "}}"},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSyncServer server;
        Workstation ws("kinds", server.endpoint());
        seedShop(ws);
        passMillisecond();
        // Unlike the seed's sale, which is saved directly, a sale made through sell() also leaves
        // records under "tills" and "stockMovements". Without them the push would hold the first
        // four kinds alone, and the older server's answer would be enough.
        ws.sell(*ws.products.findById("prod_riz"), 1, "admin-1");
        server.queue("POST", c.reply);
        const auto run = ws.service.sync();
        if (c.message.empty()) {
            EXPECT_TRUE(run.success) << run.message;
            EXPECT_TRUE(ws.mark());
            continue;
        }
        EXPECT_FALSE(run.success);
        EXPECT_EQ(run.message, "Sync failed: " + c.message + update);
        EXPECT_FALSE(ws.mark());
        // The run stops before its pull when a kind was not taken. Nothing new is stored, so the
        // retry can be compared with the first push as a whole and not just for the ids it
        // contains.
        EXPECT_TRUE(server.requests("GET").empty());

        // Against a server that takes every kind, the next run sends the same records again.
        const auto retried = ws.service.sync();
        EXPECT_TRUE(retried.success) << retried.message;
        const auto posts = server.requests("POST");
        ASSERT_EQ(posts.size(), 2u);
        EXPECT_EQ(posts.back().json().at("changes"), posts.front().json().at("changes"));
    }

    // A push of the first four kinds only is taken by an older server.
    ScriptedSyncServer server;
    Workstation ws("kinds", server.endpoint());
    seedShop(ws);
    // The same answer that fails the "older server" case above. It passes here because nothing was
    // sold, so no kind beyond the first four holds a record.
    server.queue("POST", {200, R"({"ok":true,"stored":6})"});
    const auto run = ws.service.sync();
    EXPECT_TRUE(run.success) << run.message;
    EXPECT_TRUE(ws.mark());
}

// Records are stored one after the other in the order of the answer, with no undoing: the one
// before the blank name stays, the blank one is refused and the one after it is not reached. Since
// a failed run moves no mark, a later pull asks for the same span again and can bring the rest.
TEST_F(SyncRequestTest, APullStoppedPartWayKeepsWhatItStored)
{
    seedShop(ws);
    Json valid = product("prod_mil", "Mil 1 kg", kShop).toJSON();
    Json invalid = product("prod_sel", "Sel", kShop).toJSON();
    invalid["name"] = "  ";
    Json later = product("prod_the", "Thé vert", kShop).toJSON();
    server.queue("GET", {200, answerWith("products", Json::array({valid, invalid, later})).dump()});

    EXPECT_EQ(service.sync().message, "Sync failed: Le nom du produit est obligatoire");
    EXPECT_TRUE(ws.products.findById("prod_mil"));
    EXPECT_FALSE(ws.products.findById("prod_sel"));
    EXPECT_FALSE(ws.products.findById("prod_the"));
}

// Sends every case of receiving in one answer: a new business, a deletion, a revival, a new
// product, a sale, and a new and a known account. That is 1 + 3 + 1 + 2 = 7 records pulled.
TEST_F(SyncRequestTest, ReceivedRecordsAreStoredThroughTheRepositories)
{
    seedShop(ws);
    auto existing = ws.cashiers.create(user("", "fatou", kShop), "motdepasse1");
    const auto hashBefore = ws.cashiers.findByUsernameWithPassword("fatou").value().passwordHash;
    ASSERT_TRUE(hashBefore.hasValue());
    ASSERT_FALSE(hashBefore->empty());

    Json shop = business("bus_recu", "Boutique reçue", "admin-3").toJSON();
    // Fixed dates in the past show that a received record keeps the remote time. Had storing it
    // put the local time in its place, the check on updatedAt below would fail.
    shop.at("createdAt") = "2025-02-01T08:00:00.000Z";
    shop.at("updatedAt") = "2025-03-01T09:30:00.000Z";
    Json deleted = product("prod_riz", "Riz 25 kg", kShop).toJSON();
    deleted["isDeleted"] = true;
    // The seed deleted this product. A received record without the isDeleted member counts as
    // live, so findById has to return it again.
    Json revived = product("prod_huile", "Huile 1 L", kShop).toJSON(); // no isDeleted member
    Json fresh = product("prod_new", "Lait", kShop).toJSON();
    Json newUser = user("user-new", "ibrahim", kShop).toJSON();
    // The received hash has to be dropped. A new account is stored with an empty hash, and an
    // account already here keeps the one it had, so a pull can change fatou's email but not the
    // password.
    newUser["passwordHash"] = "$2b$10$ne.doit.jamais.etre.stocke";
    Json knownUser = existing.toJSON();
    knownUser["email"] = "fatou@boutique.ci";
    knownUser["updatedAt"] = common::toIso(common::now());

    Json answer = Json::object();
    answer["businesses"] = Json::array({shop});
    answer["products"] = Json::array({deleted, revived, fresh});
    answer["sales"] = Json::array({sale("sale_recue", kShop, "prod_new").toJSON()});
    answer["users"] = Json::array({newUser, knownUser});
    server.queue("GET", {200, answer.dump()});

    const auto result = service.sync();
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_THAT(result.message, ::testing::EndsWith("Pulled: 7"));

    const auto storedShop = ws.businesses.get("bus_recu");
    ASSERT_TRUE(storedShop);
    EXPECT_EQ(storedShop->updatedAt, common::parseIso("2025-03-01T09:30:00.000Z"));
    EXPECT_FALSE(ws.products.findById("prod_riz"));
    // findById passes over deleted products, so the stored record has to be read through
    // findChanges. This shows that the deletion also brought the new name, "Riz 25 kg", and did
    // more than set a flag.
    const auto changes = ws.products.findChanges(common::fromMillis(0), kShop);
    const auto riz = std::find_if(changes.begin(), changes.end(),
                                  [](const auto &p) { return p.id() == "prod_riz"; });
    ASSERT_NE(riz, changes.end());
    EXPECT_EQ(riz->name(), "Riz 25 kg");
    EXPECT_EQ(riz->isDeleted(), true);
    EXPECT_TRUE(ws.products.findById("prod_huile"));
    EXPECT_TRUE(ws.products.findById("prod_new"));
    EXPECT_TRUE(ws.sales.findById("sale_recue"));

    const auto ibrahim = ws.cashiers.findByUsernameWithPassword("ibrahim");
    ASSERT_TRUE(ibrahim);
    EXPECT_EQ(ibrahim->passwordHash, std::string());
    const auto fatou = ws.cashiers.findByUsernameWithPassword("fatou");
    ASSERT_TRUE(fatou);
    EXPECT_EQ(fatou->passwordHash, hashBefore);
    EXPECT_EQ(fatou->cashier.email, std::string("fatou@boutique.ci"));
}

TEST_F(SyncRequestTest, ReceivedRecordsThatBreakTheirFormAreRefused)
{
    seedShop(ws);
    // Each case takes a record that is valid as a whole and replaces one member, so the reason
    // given can come from that member alone. Values that could be converted are refused as well:
    // "1500" is not a price, 12 is not a name, and a number of milliseconds is not a date.
    struct Case
    {
        const char *kind;
        Json record;
        const char *member;
        Json value;
        std::string reason;
    };
    const Json admin = user("admin-1", "awa", kShop, "admin").toJSON();
    const Json shop = business("bus_recu", "Boutique reçue", "admin-1").toJSON();
    const Json riz = product("prod_recu", "Riz", kShop).toJSON();
    const Json sold = sale("sale_recue", kShop, "prod_riz").toJSON();
    const std::string role = "le rôle doit être « admin » ou « cashier »";
    const std::vector<Case> cases = {
        {"users", admin, "role", "superadmin", role},
        {"users", admin, "role", nullptr, role},
        {"users", admin, "role", "0", role},
        {"users", admin, "role", 0, role},
        {"users", admin, "username", Json::array(), "« username » doit être un texte"},
        {"users", admin, "updatedAt", nullptr, "« updatedAt » doit être une date ISO-8601"},
        {"businesses", shop, "name", Json::array(), "« name » doit être un texte"},
        {"businesses", shop, "name", 1e308, "« name » doit être un texte"},
        {"businesses", shop, "updatedAt", "hier", "« updatedAt » doit être une date ISO-8601"},
        {"products", riz, "name", 12, "« name » doit être un texte"},
        {"products", riz, "price", "1500", "« price » doit être un nombre"},
        {"products", riz, "category", Json::object(), "« category » doit être un texte"},
        {"sales", sold, "total", Json::array(), "« total » doit être un nombre"},
        {"sales", sold, "items", "[]", "« items » doit être une liste"},
        {"sales", sold, "updatedAt", 1735689600000, "« updatedAt » doit être une date ISO-8601"},
    };
    for (const auto &c : cases) {
        Json record = c.record;
        record[c.member] = c.value;
        SCOPED_TRACE(std::string(c.kind) + " " + record.dump());
        const std::string id = record.at("id").get<std::string>();
        server.queue("GET", {200, answerWith(c.kind, Json::array({record})).dump()});
        const auto result = service.sync();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message,
                  "Sync failed: Enregistrement reçu invalide (" + id + ") : " + c.reason);
    }
    // admin-1 is the one account that the bad records aimed at and that was already stored, so it
    // must be unchanged. The others arrived under new ids and must not exist at all, not even in
    // part.
    EXPECT_EQ(ws.cashiers.findById("admin-1").value().role, std::string("admin"));
    EXPECT_FALSE(ws.businesses.get("bus_recu"));
    EXPECT_FALSE(ws.products.findById("prod_recu"));
    EXPECT_EQ(ws.sales.findById("sale_1").value().total(), 3000);
    EXPECT_FALSE(ws.sales.findById("sale_recue"));

    // An id that is not text could never be found again under the text we would store.
    Json numbered = riz;
    // The message carries no id in brackets this time, since there is no usable one to show.
    // Looking up "42" checks that the number was not turned into text on the way in.
    numbered["id"] = 42;
    server.queue("GET", {200, answerWith("products", Json::array({numbered})).dump()});
    EXPECT_EQ(service.sync().message, "Sync failed: Enregistrement reçu invalide : l'identifiant "
                                      "doit être un texte non vide");
    EXPECT_FALSE(ws.products.findById("42"));
}

// The JSON value null counts as an empty answer, whereas a body that is not JSON fails the run.
// Nothing is seeded here, so there is nothing to push either and both counts are zero.
TEST_F(SyncRequestTest, ANullAnswerIsNothingToPull)
{
    server.queue("GET", {200, "null"});
    EXPECT_EQ(service.sync().message, "Sync completed. Pushed: 0, Pulled: 0");
}

// hasPendingChanges has to agree with what a push would send: businesses of any shop count, while
// products, sales and accounts count for the shop of the logged-in account. Without a session, or
// with a mark that cannot be read as a date, the answer is false even though a sale is waiting.
TEST(SyncPendingTest, AnyChangedKindOfTheScopeIsPending)
{
    struct Case
    {
        const char *name;
        std::function<void(Workstation &)> change;
        bool pending;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Workstation &) {}, false},
        {"a sale only", [](Workstation &ws) { ws.sales.save(sale("sale_2", kShop, "prod_riz")); },
         true},
        {"a product only", [](Workstation &ws) { ws.products.updateStock("prod_riz", 3); }, true},
        {"a user only",
         [](Workstation &ws) { ws.cashiers.upsert(user("cashier-1", "moussa", kShop)); }, true},
        {"another shop's business",
         [](Workstation &ws) { ws.businesses.save(business(kOtherShop, "Chez Koffi 2", "a")); },
         true},
        {"another shop's sale",
         [](Workstation &ws) { ws.sales.save(sale("sale_9", kOtherShop, "prod_autre")); }, false},
        {"a sale, without a session",
         [](Workstation &ws) {
             ws.logout();
             ws.sales.save(sale("sale_2", kShop, "prod_riz"));
         },
         false},
        {"a sale, with a mark that is not a date",
         [](Workstation &ws) {
             // Replaces the valid mark the loop has just set, since the change runs after it. The
             // sale that follows would be pending under that earlier mark.
             ws.setMark("hier");
             ws.sales.save(sale("sale_2", kShop, "prod_riz"));
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Workstation ws("pending");
        seedShop(ws);
        // The waits on both sides of the mark put the seed's stamps strictly before it and the
        // change strictly after. Within one millisecond the two could share a stamp with the mark,
        // and the result would depend on how equal times are treated.
        passMillisecond();
        ws.setMark(common::toIso(common::now()));
        passMillisecond();
        c.change(ws);
        EXPECT_EQ(ws.service.hasPendingChanges(), c.pending);
    }
}

} // namespace
