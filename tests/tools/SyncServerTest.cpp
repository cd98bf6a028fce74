#include "PostgresServer.h"
#include "SyncServerProcess.h"
#include "TestCertificate.h"

#include <common/Json.h>
#include <common/Time.h>

#include <httplib.h>
#include <pqxx/pqxx>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using tilva::Json;
using tilva::testing::PostgresServer;
using tilva::testing::SyncServerProcess;

namespace {

Json business(const std::string &id, const std::string &updatedAt)
{
    return {{"id", id},
            {"name", "Boutique Awa"},
            {"address", "Rue 12, Abidjan"},
            {"phone", "+225 07 00 00 00"},
            {"email", "awa@example.ci"},
            {"registreCommerce", "CI-ABJ-2025-B-1"},
            {"userId", "3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21"},
            {"logo", nullptr},
            {"createdAt", "2025-01-01T08:00:00.000Z"},
            {"updatedAt", updatedAt},
            {"isDeleted", false}};
}

Json product(const std::string &id, const std::string &updatedAt, const std::string &name = "Riz")
{
    return {{"id", id},
            {"name", name},
            {"price", 1500},
            {"cost", 1100.5},
            {"stock", 42},
            {"category", "Épicerie"},
            {"barcode", "6001234567890"},
            {"image", nullptr},
            {"businessId", "bus_1735718400000"},
            {"createdAt", "2025-01-01T08:00:00.000Z"},
            {"updatedAt", updatedAt},
            {"isDeleted", true}};
}

Json sale(const std::string &id, const std::string &updatedAt)
{
    return {{"id", id},
            {"items",
             {{{"productId", "prod_1"},
               {"productName", "Riz"},
               {"quantity", 2},
               {"unitPrice", 1500},
               {"subtotal", 3000}}}},
            {"total", 3000},
            {"paymentMethod", "mobile-money"},
            {"customerName", nullptr},
            {"customerPhone", "0700000000"},
            {"cashierId", "3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21"},
            {"mobileMoneyNumber", "0700000000"},
            {"businessId", "bus_1735718400000"},
            {"createdAt", "2025-01-01T08:00:00.000Z"},
            {"updatedAt", updatedAt},
            {"isDeleted", false}};
}

Json user(const std::string &id, const std::string &updatedAt)
{
    return {{"id", id},
            {"username", "awa"},
            {"email", "awa@example.ci"},
            {"role", "cashier"},
            {"businessId", "bus_1735718400000"},
            {"permissions",
             {{"canSell", true},
              {"canManageProducts", false},
              {"canViewHistory", true},
              {"canViewDashboard", false},
              {"canManageCashiers", false},
              {"canManageSettings", false},
              {"canExport", false}}},
            {"createdAt", "2025-01-01T08:00:00.000Z"},
            {"updatedAt", updatedAt},
            {"isDeleted", false}};
}

Json push(Json businesses, Json products, Json sales, Json users)
{
    return {{"changes",
             {{"businesses", std::move(businesses)},
              {"products", std::move(products)},
              {"sales", std::move(sales)},
              {"users", std::move(users)}}}};
}

// A pull answer without its serverTime, which is checked first: the clock of the store (on
// this machine, as the test), read while the request was answered, in the form of the marks.
Json withoutServerTime(Json answer, tilva::common::Instant before)
{
    const auto after = tilva::common::now();
    const auto time
        = answer.is_object() && answer.contains("serverTime") ? answer.at("serverTime") : Json();
    EXPECT_TRUE(time.is_string()) << answer.dump();
    if (time.is_string()) {
        const auto text = time.get<std::string>();
        const auto at = tilva::common::tryParseIso(text);
        EXPECT_TRUE(at && tilva::common::toIso(*at) == text) << text;
        EXPECT_TRUE(at && *at >= before && *at <= after) << text;
        answer.erase("serverTime");
    }
    return answer;
}

std::vector<std::string> ids(const Json &list)
{
    std::vector<std::string> out;
    for (const auto &record : list) {
        out.push_back(record.at("id").get<std::string>());
    }
    return out;
}

// The stores and transports the same protocol runs over.
struct Backend
{
    const char *name;
    bool postgres;
    bool https;
};

std::string bearer(const std::string &token)
{
    return "Bearer " + token;
}

// Runs the server's command line (token add / list / revoke) over a store; answers its
// standard output, and its exit status in `status`.
// `environment` ("NAME='value' …") is set for the command only.
std::string runServerCommand(const std::vector<std::string> &args, int &status,
                             const std::string &environment = {})
{
    std::string command = environment + " " + TILVA_SYNC_SERVER_EXE;
    for (const auto &arg : args) {
        command += " '" + arg + "'";
    }
    command += " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 512> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) {
        out += buffer.data();
    }
    const int raw = pipe ? pclose(pipe) : -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

class SyncServerTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // A server that refuses may close the connection while a TLS client still writes.
        std::signal(SIGPIPE, SIG_IGN);
        std::string pattern = (fs::temp_directory_path() / "tilva-sync-server-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        if (GetParam().postgres) {
            std::string why;
            pg_ = PostgresServer::shared(why);
            if (!pg_) {
                GTEST_SKIP() << "PostgreSQL indisponible, tests du magasin PostgreSQL sautés : "
                             << why;
            }
            db_ = pg_->createDatabase();
        } else {
            db_ = (dir_ / "sync.db").string();
        }
        if (GetParam().https) {
            certificate_ = tilva::testing::makeTestCertificate(dir_);
        }
    }

    void TearDown() override
    {
        server_.reset();
        fs::remove_all(dir_);
    }

    void start(std::vector<std::string> extraArgs = {})
    {
        if (GetParam().https) {
            extraArgs.insert(extraArgs.end(), {"--tls-cert", certificate_.cert.string(),
                                               "--tls-key", certificate_.key.string()});
        }
        server_ = std::make_unique<SyncServerProcess>(TILVA_SYNC_SERVER_EXE, db_, extraArgs);
    }

    httplib::Client client() const
    {
        httplib::Client cli(server_->url());
        if (GetParam().https) {
            cli.set_ca_cert_path(certificate_.cert.c_str());
            cli.enable_server_certificate_verification(true);
        }
        cli.set_connection_timeout(5);
        cli.set_read_timeout(5);
        cli.set_write_timeout(5);
        // A till of this version names its protocol; one of the first names none.
        if (protocol_ >= 2) {
            cli.set_default_headers({{"X-Tilva-Protocol", std::to_string(protocol_)}});
        }
        return cli;
    }

    httplib::Result postText(const std::string &body, const httplib::Headers &headers = {})
    {
        return client().Post("/api/sync", headers, body, "application/json");
    }

    // Posts and expects the acknowledgement; answers how many records the server kept.
    int post(const Json &body, const httplib::Headers &headers = {})
    {
        const auto res = postText(body.dump(), headers);
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        if (!res) {
            return -1;
        }
        EXPECT_EQ(res->status, 200) << res->body;
        const auto answer = Json::parse(res->body, nullptr, false);
        if (!answer.is_object() || !answer.contains("stored")) {
            return -1;
        }
        EXPECT_EQ(answer.at("ok"), true);
        return answer.at("stored").get<int>();
    }

    httplib::Result get(const std::string &target, bool encode = true,
                        const httplib::Headers &headers = {})
    {
        auto cli = client();
        cli.set_url_encode(encode);
        return cli.Get(target, headers);
    }

    // The answer's records; its serverTime is checked and left out.
    Json pull(const std::string &mark, bool encode = true, const httplib::Headers &headers = {})
    {
        const auto before = tilva::common::now();
        const auto res = get("/api/sync?lastSyncTime=" + mark, encode, headers);
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        if (!res) {
            return Json::object();
        }
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(res->get_header_value("Content-Type").rfind("application/json", 0), 0u);
        return withoutServerTime(Json::parse(res->body, nullptr, false), before);
    }

    // A new till token of `business`, made by the server's command line.
    std::string addToken(const std::string &business, const std::string &label = "Caisse 1")
    {
        int status = -1;
        auto out = runServerCommand(
            {"token", "add", "--business", business, "--label", label, "--db", db_}, status);
        EXPECT_EQ(status, 0) << out;
        // The token is the first line; a note for the operator follows.
        out.resize(out.find('\n') == std::string::npos ? out.size() : out.find('\n'));
        return out;
    }

    fs::path dir_;
    std::string db_;
    PostgresServer *pg_ = nullptr;
    tilva::testing::TestCertificate certificate_;
    std::unique_ptr<SyncServerProcess> server_;
    // The protocol the requests of client() speak.
    int protocol_ = 2;
};

constexpr const char *epoch = "1970-01-01T00:00:00.000Z";

// The instant `offset` from now as a till would send it, with "Z" or with an offset.
std::string markFromNow(std::chrono::minutes offset, bool withPlusOffset = false)
{
    using namespace std::chrono;
    const auto at = tilva::common::now() + offset;
    if (!withPlusOffset) {
        return tilva::common::toIso(at);
    }
    auto text = tilva::common::toIso(at + hours(1));
    text.back() = '+';
    return text + "01:00";
}

TEST_P(SyncServerTest, RecordsOfTheFourKindsComeBackMemberForMember)
{
    start();
    const auto b = business("8d0e6f1a-2b3c-4d5e-8f90-a1b2c3d4e5f6", "2025-03-01T09:30:00.000Z");
    const auto p = product("prod_1", "2025-03-01T09:31:00.000Z");
    const auto s = sale("sale_1", "2025-03-01T09:32:00.000Z");
    const auto u = user("3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21", "2025-03-01T09:33:00.000Z");

    // While the store holds no token, a loopback server takes any token or none.
    const auto res
        = postText(push({b}, {p}, {s}, {u}).dump(), {{"Authorization", "Bearer jeton-de-caisse"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(
        res->body,
        R"({"ok":true,"stored":4,"storedKinds":{"businesses":1,"products":1,"sales":1,"users":1}})");

    const Json expected = {{"businesses", {b}},
                           {"products", {p}},
                           {"sales", {s}},
                           {"users", {u}},
                           {"tills", Json::array()},
                           {"stockMovements", Json::array()},
                           {"refunds", Json::array()},
                           {"customers", Json::array()},
                           {"customerPayments", Json::array()},
                           {"cashSessions", Json::array()},
                           {"cashMovements", Json::array()},
                           {"cashCorrections", Json::array()},
                           {"stockDocuments", Json::array()}};
    // Comparing the texts also checks the order of the members.
    EXPECT_EQ(pull(epoch).dump(), expected.dump());

    // A till sends again what it already sent: the same record is taken as an update.
    EXPECT_EQ(post(push({b}, {p}, {s}, {u})), 4);
    EXPECT_EQ(pull(epoch).dump(), expected.dump());
}

// The answer counts, per kind whose list the push held (even empty), the records taken, so that
// a till sees a kind a server did not take; a missing or null list is not named.
TEST_P(SyncServerTest, PushAnswerNamesTheKindsItTook)
{
    start();
    const auto s = sale("sale_1", "2025-03-01T09:32:00.000Z");
    const struct
    {
        const char *changes;
        Json kinds;
    } cases[] = {
        {R"({})", Json::object()},
        {R"({"products":null,"tills":[]})", Json{{"tills", 0}}},
        {R"({"stockMovements":[],"businesses":[],"sales":[],"users":[],"tills":[],"products":[]})",
         Json{{"businesses", 0},
              {"products", 0},
              {"sales", 0},
              {"users", 0},
              {"tills", 0},
              {"stockMovements", 0}}},
    };
    for (const auto &c : cases) {
        Json body = Json::object();
        body["changes"] = Json::parse(c.changes);
        const auto res = postText(body.dump());
        ASSERT_TRUE(res) << c.changes;
        EXPECT_EQ(res->status, 200) << c.changes << res->body;
        const auto answer = Json::parse(res->body, nullptr, false);
        EXPECT_EQ(answer.value("storedKinds", Json()), c.kinds) << c.changes;
    }
    Json body = push({}, {}, {s}, {});
    const auto res = postText(body.dump());
    ASSERT_TRUE(res);
    const auto answer = Json::parse(res->body, nullptr, false);
    EXPECT_EQ(answer.value("stored", -1), 1) << res->body;
    EXPECT_EQ(answer["storedKinds"].value("sales", -1), 1) << res->body;
}

TEST_P(SyncServerTest, OlderChangeNeverReplacesNewerOne)
{
    start();
    struct Case
    {
        const char *incoming;
        bool replaces;
    };
    // The stored change is 2025-03-01T10:00:00.000Z; instants are compared, not texts.
    const Case cases[] = {
        {"2025-03-01T09:59:59.999Z", false},
        {"2025-03-01T11:00:00.000+02:00", false}, // 09:00Z, though its text sorts later
        {"2025-03-01T10:00:00.000+00:00", true},  // the same instant
        {"2025-03-01T10:00:00.000Z", true},
        {"2025-03-01T10:00:00.001Z", true},
        {"2025-03-01T09:30:00.000-01:00", true}, // 10:30Z, though its text sorts earlier
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.incoming);
        const std::string id = "prod_" + std::to_string(++n);
        ASSERT_EQ(post(push({}, {product(id, "2025-03-01T10:00:00.000Z", "avant")}, {}, {})), 1);
        EXPECT_EQ(post(push({}, {product(id, c.incoming, "après")}, {}, {})), c.replaces ? 1 : 0);

        const auto answer = pull(epoch);
        std::string name;
        for (const auto &record : answer.at("products")) {
            if (record.at("id") == id) {
                name = record.at("name").get<std::string>();
            }
        }
        EXPECT_EQ(name, c.replaces ? "après" : "avant");
    }
    // One push naming the same record twice keeps the newer of the two.
    EXPECT_EQ(post(push({},
                        {product("twice", "2025-03-01T10:00:00.000Z", "nouveau"),
                         product("twice", "2025-03-01T09:00:00.000Z", "ancien")},
                        {}, {})),
              1);
    const auto answer = pull(epoch);
    for (const auto &record : answer.at("products")) {
        if (record.at("id") == "twice") {
            EXPECT_EQ(record.at("name"), "nouveau");
        }
    }
}

TEST_P(SyncServerTest, PullAnswersWhatArrivedAfterTheMarkLessTheOverlap)
{
    start();
    // Changes made long ago arrive now: it is their arrival that a pull goes by.
    ASSERT_EQ(post(push({business("b1", "2025-01-01T00:00:00.000Z")},
                        {product("p2", "2025-02-01T00:00:00.000Z"),
                         product("p1", "2024-12-01T00:00:00.000Z")},
                        {sale("s1", "2025-03-01T00:00:00.000Z")}, {})),
              4);

    using std::chrono::minutes;
    struct Case
    {
        std::string mark;
        bool encode;
        bool seen;
    };
    const Case cases[] = {
        {epoch, true, true},
        {"2025-03-02T00:00:00.000Z", true, true},
        {markFromNow(minutes(-60)), true, true},
        // A till whose clock is ahead still sees them, whichever way its mark is written.
        {markFromNow(minutes(10)), true, true},
        {markFromNow(minutes(10), true), true, true},
        // As a till sends it: the "+" of the offset is not percent-encoded.
        {markFromNow(minutes(10), true), false, true},
        // A mark ahead of the server's clock is taken as the server's clock: a till whose clock
        // runs fast by more than the overlap still sees them.
        {markFromNow(minutes(16)), true, true},
        {markFromNow(minutes(20)), true, true},
        {markFromNow(minutes(20), true), false, true},
        {"9999-12-31T23:59:59.999Z", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mark + (c.encode ? "" : " (raw)"));
        const auto answer = pull(c.mark, c.encode);
        using V = std::vector<std::string>;
        // Each kind oldest change first.
        EXPECT_EQ(ids(answer.at("businesses")), c.seen ? V{"b1"} : V{});
        EXPECT_EQ(ids(answer.at("products")), c.seen ? (V{"p1", "p2"}) : V{});
        EXPECT_EQ(ids(answer.at("sales")), c.seen ? V{"s1"} : V{});
        EXPECT_EQ(answer.at("users"), Json::array());
    }
}

// Two tills of one shop, the second's clock ten minutes behind the first's: each pulls with
// the mark its own clock gave at its last run, and each still gets the other's changes,
// including one pushed late with a date older than the first till's mark.
TEST_P(SyncServerTest, LatePushFromATillTenMinutesBehindIsStillPulled)
{
    using std::chrono::minutes;
    start();
    const auto tillA = [] { return tilva::common::now(); };
    const auto tillB = [] { return tilva::common::now() - minutes(10); };

    // Both tills have run once: their marks are their own clocks' times.
    const auto markA = tilva::common::toIso(tillA());
    const auto markB = tilva::common::toIso(tillB());

    // B records a sale by its clock, older than A's mark, and pushes it; A pushes one too.
    ASSERT_EQ(post(push({}, {}, {sale("sale_b", tilva::common::toIso(tillB()))}, {})), 1);
    ASSERT_EQ(post(push({}, {}, {sale("sale_a", tilva::common::toIso(tillA()))}, {})), 1);
    // A sale that B made an hour ago and pushes only now (a till that was offline).
    ASSERT_EQ(post(push({}, {},
                        {sale("sale_b_offline", tilva::common::toIso(tillB() - minutes(60)))}, {})),
              1);

    auto salesOf = [](const Json &answer) {
        auto out = ids(answer.at("sales"));
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> all = {"sale_a", "sale_b", "sale_b_offline"};
    EXPECT_EQ(salesOf(pull(markA)), all);
    EXPECT_EQ(salesOf(pull(markB)), all);
}

TEST_P(SyncServerTest, RefusedRequestsAnswerAnErrorAndStoreNothing)
{
    start({"--max-body", "4096"});
    const auto valid = business("b1", "2025-03-01T10:00:00.000Z");
    Json deep = Json::array();
    for (int i = 0; i < 100; ++i) {
        deep = Json::array({deep});
    }
    auto nested = product("p1", "2025-03-01T10:00:00.000Z");
    nested["extra"] = deep;

    struct Case
    {
        const char *name;
        std::string body;
        int status = 400;
    };
    const Case cases[] = {
        {"not JSON", R"({"changes": {"businesses": [)" + valid.dump()},
        {"no changes", Json{{"businesses", {valid}}}.dump()},
        {"changes not an object", Json{{"changes", {valid}}}.dump()},
        {"a list that is not a list", Json{{"changes", {{"businesses", valid}}}}.dump()},
        {"a record without id", push({valid}, {{{"name", "Riz"}}}, {}, {}).dump()},
        {"an empty id", push({valid}, {product("", "2025-03-01T10:00:00.000Z")}, {}, {}).dump()},
        {"an unreadable updatedAt", push({valid}, {product("p1", "hier")}, {}, {}).dump()},
        {"too deep", push({valid}, {nested}, {}, {}).dump()},
        {"over the size limit",
         push({valid}, {product("p1", "2025-03-01T10:00:00.000Z", std::string(5000, 'x'))}, {}, {})
             .dump(),
         413},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto res = postText(c.body);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status);
        const auto answer = Json::parse(res->body, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << res->body;
        EXPECT_FALSE(answer.value("error", "").empty()) << res->body;
    }
    for (const char *mark : {"hier", "", "2025-13-01T00:00:00.000Z"}) {
        SCOPED_TRACE(mark);
        const auto res = get(std::string("/api/sync?lastSyncTime=") + mark);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_FALSE(Json::parse(res->body).value("error", "").empty()) << res->body;
    }

    const Json empty = {{"businesses", Json::array()},
                        {"products", Json::array()},
                        {"sales", Json::array()},
                        {"users", Json::array()},
                        {"tills", Json::array()},
                        {"stockMovements", Json::array()},
                        {"refunds", Json::array()},
                        {"customers", Json::array()},
                        {"customerPayments", Json::array()},
                        {"cashSessions", Json::array()},
                        {"cashMovements", Json::array()},
                        {"cashCorrections", Json::array()},
                        {"stockDocuments", Json::array()}};
    EXPECT_EQ(pull(epoch), empty);
    // The server still takes a sound request after the refusals.
    EXPECT_EQ(post(push({valid}, {}, {}, {})), 1);
}

TEST_P(SyncServerTest, PasswordHashIsNeitherStoredNorSent)
{
    start();
    const auto clean = user("u1", "2025-03-01T10:00:00.000Z");
    auto withSecrets = clean;
    withSecrets["passwordHash"] = "$2b$10$hashdelacaisse0123456789";
    withSecrets["password_hash"] = "$2b$10$autrehashdelacaisse98765";
    withSecrets["password"] = "motdepasse-en-clair";
    ASSERT_EQ(post(push({}, {}, {}, {withSecrets})), 1);

    EXPECT_EQ(pull(epoch).at("users").dump(), Json::array({clean}).dump());

    ASSERT_EQ(server_->stop(), 0);
    const char *secrets[] = {"hashdelacaisse", "autrehashdelacaisse", "motdepasse-en-clair"};
    if (GetParam().postgres) {
        const auto rows = pg_->query(db_, "SELECT body::text FROM users");
        ASSERT_EQ(rows.size(), 1u);
        for (const char *secret : secrets) {
            EXPECT_EQ(rows[0].find(secret), std::string::npos) << secret;
        }
        return;
    }
    for (const char *suffix : {"", "-wal", "-journal"}) {
        std::ifstream file(db_ + suffix, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        for (const char *secret : secrets) {
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in sync.db" << suffix;
        }
    }
}

TEST_P(SyncServerTest, StoreSurvivesARestart)
{
    start();
    const auto p = product("prod_1", "2025-03-01T10:00:00.000Z");
    ASSERT_EQ(post(push({}, {p}, {}, {})), 1);
    EXPECT_EQ(server_->stop(SIGINT), 0);

    start();
    EXPECT_EQ(pull(epoch).at("products").dump(), Json::array({p}).dump());
    // The newer-wins rule holds against what the previous run stored.
    EXPECT_EQ(post(push({}, {product("prod_1", "2025-03-01T09:00:00.000Z", "ancien")}, {}, {})), 0);
    EXPECT_EQ(server_->stop(SIGTERM), 0);
}

// Records of two businesses, each with its till token: a till sees and writes its own
// business only, and a token that is missing, unknown or revoked is refused.
TEST_P(SyncServerTest, TillTokensHoldEachTillToItsOwnBusiness)
{
    start();
    auto ofBusiness = [](Json record, const std::string &bus) {
        record["businessId"] = bus;
        return record;
    };
    const auto when = "2025-03-01T10:00:00.000Z";
    // A business record names its owner, whose business it belongs to.
    auto ownedBy = [](Json record, const std::string &owner) {
        record["userId"] = owner;
        return record;
    };
    // Stored while the server was still open, before any token.
    ASSERT_EQ(
        post(
            push({ownedBy(business("busA", when), "uA"), ownedBy(business("busB", when), "uB")},
                 {ofBusiness(product("pA", when), "busA"), ofBusiness(product("pB", when), "busB")},
                 {ofBusiness(sale("sB", when), "busB")},
                 {ofBusiness(user("uA", when), "busA"), ofBusiness(user("uB", when), "busB")})),
        7);

    const auto tokenA = addToken("busA", "Caisse 2");
    const auto tokenB = addToken("busB");
    ASSERT_EQ(tokenA.size(), 43u) << tokenA;
    ASSERT_NE(tokenA, tokenB);
    const httplib::Headers asA = {{"Authorization", bearer(tokenA)}};
    const httplib::Headers asB = {{"Authorization", bearer(tokenB)}};

    const auto seenByA = pull(epoch, true, asA);
    EXPECT_EQ(ids(seenByA.at("businesses")), std::vector<std::string>{"busA"});
    EXPECT_EQ(ids(seenByA.at("products")), std::vector<std::string>{"pA"});
    EXPECT_EQ(ids(seenByA.at("sales")), std::vector<std::string>{});
    EXPECT_EQ(ids(seenByA.at("users")), std::vector<std::string>{"uA"});

    // A push holding one record of another business is refused whole.
    const auto later = "2025-03-02T10:00:00.000Z";
    const auto mixed = push({}, {ofBusiness(product("pA2", later), "busA")},
                            {ofBusiness(sale("sB", later), "busB")}, {});
    const auto refused = postText(mixed.dump(), asA);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_FALSE(Json::parse(refused->body).value("error", "").empty()) << refused->body;
    // A business record belongs to its owner's business: A cannot rewrite B's.
    const auto other
        = postText(push({ownedBy(business("busB", later), "uB")}, {}, {}, {}).dump(), asA);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 403);
    EXPECT_EQ(ids(pull(epoch, true, asB).at("products")), std::vector<std::string>{"pB"});
    EXPECT_EQ(ids(pull(epoch, true, asA).at("products")), std::vector<std::string>{"pA"});
    EXPECT_EQ(pull(epoch, true, asB).at("sales").at(0).at("updatedAt"), when);
    // Its own records go through.
    EXPECT_EQ(post(push({}, {ofBusiness(product("pA2", later), "busA")}, {}, {}), asA), 1);

    struct Case
    {
        const char *name;
        httplib::Headers headers;
    };
    const Case refusals[] = {
        {"no token once tokens exist", {}},
        {"an unknown token", {{"Authorization", bearer(std::string(43, 'A'))}}},
        {"not a bearer token", {{"Authorization", "Basic " + tokenA}}},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.name);
        const auto res = get(std::string("/api/sync?lastSyncTime=") + epoch, true, c.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
        EXPECT_FALSE(Json::parse(res->body).value("error", "").empty()) << res->body;
        const auto pushed = postText(push({}, {}, {}, {}).dump(), c.headers);
        ASSERT_TRUE(pushed);
        EXPECT_EQ(pushed->status, 401);
    }

    // The list names each token's business and label, never the token itself.
    // Listed through TILVA_SYNC_DB, which names the store when --db is not given.
    int status = -1;
    const auto list = runServerCommand({"token", "list"}, status, "TILVA_SYNC_DB='" + db_ + "'");
    EXPECT_EQ(status, 0) << list;
    EXPECT_NE(list.find("busA"), std::string::npos) << list;
    EXPECT_NE(list.find("Caisse 2"), std::string::npos) << list;
    EXPECT_EQ(list.find(tokenA), std::string::npos) << list;
    if (!GetParam().postgres) {
        std::ifstream file(db_, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(tokenA), std::string::npos);
    } else {
        for (const auto &row : pg_->query(db_, "SELECT sha256 || id || label FROM tokens")) {
            EXPECT_EQ(row.find(tokenA), std::string::npos);
        }
    }

    // Revoked, the token no longer opens anything; the other still does.
    // Listed by business: busA's token is the first after the heading.
    ASSERT_NE(list.find("tok_"), std::string::npos) << list;
    const auto idA = list.substr(list.find("tok_"), 16);
    const auto revoke = runServerCommand({"token", "revoke", idA, "--db", db_}, status);
    EXPECT_EQ(status, 0) << revoke;
    const auto afterRevoke = get(std::string("/api/sync?lastSyncTime=") + epoch, true, asA);
    ASSERT_TRUE(afterRevoke);
    EXPECT_EQ(afterRevoke->status, 401);
    EXPECT_EQ(ids(pull(epoch, true, asB).at("businesses")), std::vector<std::string>{"busB"});
    runServerCommand({"token", "revoke", "tok_inconnu", "--db", db_}, status);
    EXPECT_EQ(status, 1);

    // Repeated refusals from one address lock it out for a while; a good token still gets in.
    int lockedOut = 0;
    for (int i = 0; i < 12; ++i) {
        const auto res = get(std::string("/api/sync?lastSyncTime=") + epoch, true,
                             {{"Authorization", bearer("mauvais")}});
        ASSERT_TRUE(res);
        if (res->status == 429) {
            ++lockedOut;
            EXPECT_FALSE(res->get_header_value("Retry-After").empty());
        } else {
            EXPECT_EQ(res->status, 401);
        }
    }
    EXPECT_GE(lockedOut, 1);
    const auto meanwhile = get(std::string("/api/sync?lastSyncTime=") + epoch, true, asB);
    ASSERT_TRUE(meanwhile);
    EXPECT_EQ(meanwhile->status, 200);
    const auto withoutToken = get(std::string("/api/sync?lastSyncTime=") + epoch);
    ASSERT_TRUE(withoutToken);
    EXPECT_EQ(withoutToken->status, 429);
}

// A push naming a record that another business holds is refused whole, naming that record,
// rather than leaving it out in silence; the stores agree on what they count.
TEST_P(SyncServerTest, RecordOfAnotherBusinessIsRefusedByName)
{
    start();
    auto of = [](Json record, const std::string &bus) {
        record["businessId"] = bus;
        return record;
    };
    const auto when = "2025-03-01T10:00:00.000Z";
    const auto later = "2025-03-02T10:00:00.000Z";
    auto details = business("d1", when);
    details["userId"] = "uA";
    ASSERT_EQ(post(push({details}, {of(product("pA", when), "busA")},
                        {of(sale("sA", when), "busA")}, {of(user("uA", when), "busA")})),
              4);

    struct Case
    {
        const char *name;
        Json body;
        const char *id;
    };
    const Case cases[] = {
        {"a newer product", push({}, {of(product("pA", later), "busB")}, {}, {}), "pA"},
        {"a sale after a sound record",
         push({}, {of(product("pB", later), "busB")}, {of(sale("sA", later), "busB")}, {}), "sA"},
        {"an older user", push({}, {}, {}, {of(user("uA", "2025-01-01T00:00:00.000Z"), "busB")}),
         "uA"},
        {"the shop's details named for another business", push({of(details, "busB")}, {}, {}, {}),
         "d1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto res = postText(c.body.dump());
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 403) << res->body;
        const auto error = Json::parse(res->body, nullptr, false).value("error", "");
        EXPECT_NE(error.find(std::string("enregistrement ") + c.id), std::string::npos) << error;
    }
    const auto answer = pull(epoch);
    EXPECT_EQ(ids(answer.at("products")), std::vector<std::string>{"pA"});
    EXPECT_EQ(answer.at("products").at(0).at("businessId"), "busA");
    EXPECT_EQ(answer.at("sales").at(0).at("updatedAt"), when);
    EXPECT_EQ(answer.at("businesses").at(0).at("updatedAt"), when);

    // A record named twice in one push is written once, whichever of the two wins.
    struct Repeat
    {
        const char *name;
        const char *first;
        const char *second;
        const char *kept;
    };
    const Repeat repeats[] = {
        {"the newer second", "avant", "après", "après"},
        {"the same change twice", "même", "même", "même"},
    };
    int n = 0;
    for (const auto &r : repeats) {
        SCOPED_TRACE(r.name);
        const std::string id = "twice_" + std::to_string(++n);
        const auto second = std::string(r.first) == r.second ? when : later;
        EXPECT_EQ(
            post(push({}, {product(id, when, r.first), product(id, second, r.second)}, {}, {})), 1);
        const auto pulled = pull(epoch);
        for (const auto &record : pulled.at("products")) {
            if (record.at("id") == id) {
                EXPECT_EQ(record.at("name"), r.kept);
            }
        }
    }
}

// What a store cannot hold or a pull cannot read is refused with 400 and a JSON error, alike in
// every store, and the store goes on taking sound requests.
TEST_P(SyncServerTest, KeysAndMarksAreRefusedCleanly)
{
    start();
    const auto when = "2025-03-01T10:00:00.000Z";
    auto with = [](Json record, const std::string &member, const std::string &value) {
        record[member] = value;
        return record;
    };
    struct Case
    {
        const char *name;
        Json body;
        const char *named; // what the error names the record by
    };
    const std::string longKey(257, 'x');
    const Case cases[] = {
        {"an id over 256 bytes", push({}, {product(longKey, when)}, {}, {}),
         "n° 1 de \"products\""},
        {"an id over the btree limit", push({}, {}, {sale(std::string(3000, 's'), when)}, {}),
         "n° 1 de \"sales\""},
        {"an id holding NUL",
         push({}, {product("p1", when), product(std::string("p\0", 2), when)}, {}, {}),
         "n° 2 de \"products\""},
        {"an id holding a tab", push({}, {}, {}, {user("u\t1", when)}), "n° 1 de \"users\""},
        {"a businessId over 256 bytes",
         push({}, {with(product("p1", when), "businessId", longKey)}, {}, {}), "enregistrement p1"},
        {"a businessId holding NUL",
         push({}, {}, {with(sale("s1", when), "businessId", std::string("bus_1\0", 6))}, {}),
         "enregistrement s1"},
        {"a business record naming a bad businessId",
         push({with(business("b1", when), "businessId", "bus\x7f")}, {}, {}, {}),
         "enregistrement b1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto res = postText(c.body.dump());
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 400) << res->body;
        const auto error = Json::parse(res->body, nullptr, false).value("error", "");
        EXPECT_NE(error.find(c.named), std::string::npos) << res->body;
    }
    // The longest id and business that are taken.
    const auto longest
        = with(product(std::string(256, 'p'), when), "businessId", std::string(256, 'b'));
    EXPECT_EQ(post(push({}, {longest}, {}, {})), 1);

    for (const char *mark : {"%FF%FE", "2025-03-01T10:00:00.000Z%C3", "%00"}) {
        SCOPED_TRACE(mark);
        const auto res = get(std::string("/api/sync?lastSyncTime=") + mark, false);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 400) << res->body;
        EXPECT_FALSE(Json::parse(res->body, nullptr, false).value("error", "").empty())
            << res->body;
    }
    // Without a mark, everything.
    const auto all = get("/api/sync");
    ASSERT_TRUE(all) << httplib::to_string(all.error());
    EXPECT_EQ(all->status, 200) << all->body;
    EXPECT_EQ(Json::parse(all->body).at("products").dump(), Json::array({longest}).dump());
}

// Password and hash members are dropped wherever they stand in a user record.
TEST_P(SyncServerTest, SecretsAreDroppedAtEveryDepth)
{
    start();
    auto clean = user("u1", "2025-03-01T10:00:00.000Z");
    clean["profile"] = {{"pin_length", 4}, {"devices", {{{"name", "caisse 1"}}}}};
    auto sent = clean;
    sent["profile"]["Password"] = "motdepasse-en-clair";
    sent["profile"]["devices"][0]["pinHash"] = "$2b$10$hashimbrique0123456";
    sent["profile"]["devices"].push_back({{"hash", "$2b$10$autrehashimbrique98"}});
    clean["profile"]["devices"].push_back(Json::object());
    sent["permissions"]["passwordReset"] = true;
    clean["permissions"].erase("passwordReset");
    ASSERT_EQ(post(push({}, {}, {}, {sent})), 1);
    EXPECT_EQ(pull(epoch).at("users").dump(), Json::array({clean}).dump());
}

TEST_P(SyncServerTest, RefusesToListenBeyondLoopbackWithoutAToken)
{
    int status = -1;
    const auto out = runServerCommand({"--host", "0.0.0.0", "--port", "0", "--db", db_}, status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("--open"), std::string::npos) << out;
    EXPECT_EQ(out.find("listening"), std::string::npos) << out;
}

Json till(const std::string &id, const std::string &updatedAt)
{
    return {{"id", id},     {"businessId", "bus_1735718400000"},       {"label", "Caisse 1"},
            {"code", "C1"}, {"createdAt", "2025-01-01T08:00:00.000Z"}, {"updatedAt", updatedAt}};
}

Json saleMovement(const std::string &id, const std::string &updatedAt, double delta)
{
    return {{"id", id},
            {"businessId", "bus_1735718400000"},
            {"productId", "prod_1"},
            {"delta", delta},
            {"kind", "sale"},
            {"sourceId", "sale_2"},
            {"reason", nullptr},
            {"unitCost", nullptr},
            {"cashierId", "3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21"},
            {"tillId", "till_1"},
            {"createdAt", updatedAt},
            {"updatedAt", updatedAt}};
}

// A till of the previous release sends no X-Tilva-Protocol and knows the four kinds only. It
// syncs as before until its shop holds records of the later kinds; then its pushes are refused
// with 426 and nothing of them is stored, while its pulls still answer the four kinds, with no
// negative stock, which it would refuse. Another shop's old tills are not affected.
TEST_P(SyncServerTest, TillOfTheFirstProtocolSyncsUntilItsShopUsesTheLaterKinds)
{
    start();
    const std::vector<std::string> firstKinds = {"businesses", "products", "sales", "users"};
    const auto keysOf = [](const Json &answer) {
        std::vector<std::string> keys;
        for (const auto &[key, value] : answer.items()) {
            keys.push_back(key);
        }
        return keys;
    };
    const auto b = business("8d0e6f1a-2b3c-4d5e-8f90-a1b2c3d4e5f6", "2025-03-01T09:30:00.000Z");
    const auto u = user("3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21", "2025-03-01T09:33:00.000Z");

    protocol_ = 1;
    // Its pushes as it sends them: the four lists, records of the first form.
    EXPECT_EQ(post(push({b}, {product("prod_1", "2025-03-01T09:31:00.000Z")},
                        {sale("sale_1", "2025-03-01T09:32:00.000Z")}, {u})),
              4);
    Json answer = pull(epoch);
    EXPECT_EQ(keysOf(answer), firstKinds);
    EXPECT_EQ(ids(answer.at("sales")), std::vector<std::string>{"sale_1"});
    // A till that names no protocol, or an older or unreadable one, may not bring the later
    // kinds itself.
    for (const char *header : {"", "1", "0", "deux", "2.0"}) {
        SCOPED_TRACE(header);
        const httplib::Headers named
            = *header ? httplib::Headers{{"X-Tilva-Protocol", header}} : httplib::Headers{};
        const auto refused = postText(
            Json{{"changes", {{"tills", {till("till_1", "2025-03-02T08:00:00.000Z")}}}}}.dump(),
            named);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 426);
        EXPECT_EQ(
            refused->body,
            Json({{"error", "Cette caisse doit être mise à jour avant de synchroniser"}}).dump());
    }

    // A till of this version sells the last units twice over: its shop now holds the later
    // kinds, and the product's stock is negative.
    protocol_ = 2;
    auto oversold = product("prod_1", "2025-03-02T08:01:00.000Z");
    oversold["stock"] = -1.5;
    EXPECT_EQ(
        post({{"changes",
               {{"products", {oversold}},
                {"tills", {till("till_1", "2025-03-02T08:00:00.000Z")}},
                {"stockMovements", {saleMovement("mvt_1", "2025-03-02T08:01:00.000Z", -43.5)}}}}}),
        3);
    // A later protocol is this one's or a newer till's: let through.
    EXPECT_EQ(post(push({}, {}, {sale("sale_2", "2025-03-02T08:02:00.000Z")}, {}),
                   {{"X-Tilva-Protocol", "3"}}),
              1);

    protocol_ = 1;
    for (const auto *target : {"sale_3", "sale_1"}) {
        SCOPED_TRACE(target);
        // Neither a new sale nor one it pulled and sends back.
        const auto refused
            = postText(push({}, {}, {sale(target, "2025-03-02T09:00:00.000Z")}, {}).dump());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 426);
        EXPECT_EQ(Json::parse(refused->body).at("error"),
                  "Cette caisse doit être mise à jour avant de synchroniser");
    }
    answer = pull(epoch);
    EXPECT_EQ(keysOf(answer), firstKinds);
    EXPECT_EQ(ids(answer.at("sales")), (std::vector<std::string>{"sale_1", "sale_2"}));
    ASSERT_EQ(answer.at("products").size(), 1u);
    // Sent as 0, member for member otherwise.
    auto seen = oversold;
    seen["stock"] = 0;
    EXPECT_EQ(answer.at("products").at(0).dump(), seen.dump());

    // The store keeps the stock as it came, which a till of this version pulls.
    protocol_ = 2;
    answer = pull(epoch);
    EXPECT_EQ(answer.at("products").at(0).dump(), oversold.dump());
    EXPECT_EQ(ids(answer.at("sales")), (std::vector<std::string>{"sale_1", "sale_2"}));
    EXPECT_EQ(ids(answer.at("tills")), std::vector<std::string>{"till_1"});
    EXPECT_EQ(ids(answer.at("stockMovements")), std::vector<std::string>{"mvt_1"});

    // Another shop holds none of the later kinds: its old tills sync as before.
    protocol_ = 1;
    auto other = sale("sale_other", "2025-03-02T09:00:00.000Z");
    other["businessId"] = "bus_2";
    EXPECT_EQ(post(push({}, {}, {other}, {})), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, SyncServerTest,
                         ::testing::Values(Backend{"sqlite", false, false},
                                           Backend{"postgresql", true, false},
                                           Backend{"sqlite_https", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A store written by the first version of the server, which kept neither the records' business
// nor their arrival: upgraded on start, every record is pulled again and belongs to its business,
// the shop's details to their owner's.
TEST(SyncServerSqliteTest, StoreOfTheFirstVersionIsUpgraded)
{
    std::string pattern = (fs::temp_directory_path() / "tilva-sync-v1-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const auto db = (dir / "sync.db").string();
    auto p = product("p1", "2025-03-01T10:00:00.000Z");
    // The shop's details and their owner, the administrator of bus_1735718400000.
    const auto shop = business("8d0e6f1a-2b3c-4d5e-8f90-a1b2c3d4e5f6", "2025-03-01T10:00:00.000Z");
    auto owner = user("3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21", "2025-03-01T10:00:00.000Z");
    owner["role"] = "admin";
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        const std::string sql
            = "CREATE TABLE records (kind TEXT NOT NULL, id TEXT NOT NULL, updated_at INTEGER NOT"
              " NULL, body TEXT NOT NULL, PRIMARY KEY (kind, id));"
              "CREATE INDEX records_updated_at ON records (updated_at);"
              "INSERT INTO records VALUES ('products', 'p1', 1740823200000, '"
              + p.dump() + "'), ('businesses', '" + shop.at("id").get<std::string>()
              + "', 1740823200000, '" + shop.dump() + "'), ('users', '"
              + owner.at("id").get<std::string>() + "', 1740823200000, '" + owner.dump()
              + "');PRAGMA user_version = 1;";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    int status = -1;
    auto token
        = runServerCommand({"token", "add", "--business", "bus_1735718400000", "--db", db}, status);
    ASSERT_EQ(status, 0) << token;
    token.resize(token.find('\n'));
    {
        SyncServerProcess server(TILVA_SYNC_SERVER_EXE, db);
        httplib::Client cli(server.host(), server.port());
        // Marked long after the records' dates: they arrived with the upgrade, so they come.
        const auto res = cli.Get("/api/sync?lastSyncTime=" + markFromNow(std::chrono::minutes(-1)),
                                 {{"Authorization", bearer(token)}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const auto answer = Json::parse(res->body);
        EXPECT_EQ(answer.at("products").dump(), Json::array({p}).dump());
        EXPECT_EQ(answer.at("businesses").dump(), Json::array({shop}).dump());
        EXPECT_EQ(answer.at("users").dump(), Json::array({owner}).dump());
    }
    fs::remove_all(dir);
}

// A PostgreSQL that stops answering: requests end with 503 within their time limit, and the
// server recovers once the database answers again.
TEST(SyncServerPostgresTest, DatabaseThatDoesNotAnswerGives503)
{
    std::string why;
    auto *pg = PostgresServer::shared(why);
    if (!pg) {
        GTEST_SKIP() << "PostgreSQL indisponible : " << why;
    }
    SyncServerProcess server(TILVA_SYNC_SERVER_EXE, pg->createDatabase(), {"--db-timeout", "1s"});
    httplib::Client cli(server.host(), server.port());
    cli.set_read_timeout(20);
    const auto body = push({business("b1", "2025-03-01T10:00:00.000Z")}, {}, {}, {}).dump();
    ASSERT_EQ(cli.Post("/api/sync", body, "application/json")->status, 200);

    pg->freeze();
    const auto pulled = cli.Get(std::string("/api/sync?lastSyncTime=") + epoch);
    const auto pushed = cli.Post("/api/sync", body, "application/json");
    pg->thaw();
    ASSERT_TRUE(pulled) << httplib::to_string(pulled.error());
    EXPECT_EQ(pulled->status, 503) << pulled->body;
    EXPECT_FALSE(Json::parse(pulled->body).value("error", "").empty());
    ASSERT_TRUE(pushed) << httplib::to_string(pushed.error());
    EXPECT_EQ(pushed->status, 503) << pushed->body;

    const auto again = cli.Get(std::string("/api/sync?lastSyncTime=") + epoch);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(ids(Json::parse(again->body).at("businesses")), std::vector<std::string>{"b1"});
}

// One deadline covers a request's wait for a connection, the connecting and the query: with
// more pulls than connections and a database that does not answer, the pulls that wait for a
// connection and then open a new one still end with 503 by their deadline, not once more
// libpq's whole connect limit after it (two seconds at least).
TEST(SyncServerPostgresTest, OneDeadlineCoversWaitingConnectingAndTheQuery)
{
    std::string why;
    auto *pg = PostgresServer::shared(why);
    if (!pg) {
        GTEST_SKIP() << "PostgreSQL indisponible : " << why;
    }
    SyncServerProcess server(TILVA_SYNC_SERVER_EXE, pg->createDatabase(),
                             {"--db-timeout", "1s", "--pool-size", "8"});
    const auto pullAll = [&server](int count) {
        std::vector<int> statuses(static_cast<std::size_t>(count), 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&server, &statuses, i] {
                httplib::Client cli(server.host(), server.port());
                // Past the deadline plus libpq's own connect limit, the answer counts as lost.
                cli.set_read_timeout(std::chrono::milliseconds(2500));
                const auto res = cli.Get(std::string("/api/sync?lastSyncTime=") + epoch);
                statuses[static_cast<std::size_t>(i)] = res ? res->status : 0;
            });
        }
        for (auto &thread : threads) {
            thread.join();
        }
        return statuses;
    };
    // Eight connections open and idle.
    ASSERT_EQ(pullAll(8), std::vector<int>(8, 200));
    pg->freeze();
    const auto statuses = pullAll(12);
    pg->thaw();
    EXPECT_EQ(statuses, std::vector<int>(12, 503));
    EXPECT_EQ(pullAll(1), std::vector<int>(1, 200));
}

// Under AddressSanitizer freed memory waits in its quarantine, so resident memory grows
// whatever the server frees; LeakSanitizer tells leaks there instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryTellsLeaks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryTellsLeaks = false;
#else
constexpr bool kResidentMemoryTellsLeaks = true;
#endif
#else
constexpr bool kResidentMemoryTellsLeaks = true;
#endif

// The server process's resident memory in kB, from the kernel's account of it.
long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Every request cut off in the middle of its query leaves nothing behind: over a thousand of
// them the server's memory stays where it was (a result kept per cut request would add
// megabytes).
TEST(SyncServerPostgresTest, RequestsCutOffMidQueryLeaveNoMemoryBehind)
{
    std::string why;
    auto *pg = PostgresServer::shared(why);
    if (!pg) {
        GTEST_SKIP() << "PostgreSQL indisponible : " << why;
    }
    constexpr int kPool = 8;
    SyncServerProcess server(TILVA_SYNC_SERVER_EXE, pg->createDatabase(),
                             {"--db-timeout", "100ms", "--pool-size", std::to_string(kPool)}, true);
    const auto pullAll = [&server] {
        std::vector<int> statuses(kPool, 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < kPool; ++i) {
            threads.emplace_back([&server, &statuses, i] {
                httplib::Client cli(server.host(), server.port());
                const auto res = cli.Get(std::string("/api/sync?lastSyncTime=") + epoch);
                statuses[static_cast<std::size_t>(i)] = res ? res->status : 0;
            });
        }
        for (auto &thread : threads) {
            thread.join();
        }
        return statuses;
    };
    // One round: the pool's connections open on a live database, then each request is cut
    // off in its query against a frozen one. Answered 200 once thawed again, they prove the
    // cut connections were let go.
    const auto cutRounds = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            std::vector<int> opened;
            for (int attempt = 0; attempt < 20; ++attempt) {
                opened = pullAll();
                if (opened == std::vector<int>(kPool, 200)) {
                    break;
                }
            }
            ASSERT_EQ(opened, std::vector<int>(kPool, 200)) << "tour " << round;
            pg->freeze();
            const auto cut = pullAll();
            pg->thaw();
            ASSERT_EQ(cut, std::vector<int>(kPool, 503)) << "tour " << round;
        }
    };
    // The allocator's own arenas settle first.
    cutRounds(25);
    const long before = residentKb(server.pid());
    ASSERT_GT(before, 0);
    cutRounds(125);
    const long after = residentKb(server.pid());
    RecordProperty("residentKbBefore", std::to_string(before));
    RecordProperty("residentKbAfter", std::to_string(after));
    if (kResidentMemoryTellsLeaks) {
        EXPECT_LT(after - before, 1024) << before << " kB puis " << after << " kB";
    }
}

// A PostgreSQL restart breaks every pooled connection: the server opens new ones instead of
// failing one request per broken connection.
TEST(SyncServerPostgresTest, ServerRecoversFromADatabaseRestart)
{
    std::string why;
    auto *pg = PostgresServer::shared(why);
    if (!pg) {
        GTEST_SKIP() << "PostgreSQL indisponible : " << why;
    }
    SyncServerProcess server(TILVA_SYNC_SERVER_EXE, pg->createDatabase(), {"--pool-size", "4"});
    // Several connections at once fill the pool.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&server] {
            httplib::Client cli(server.host(), server.port());
            cli.Get(std::string("/api/sync?lastSyncTime=") + epoch);
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(pg->restart());

    httplib::Client cli(server.host(), server.port());
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) {
        const auto res = cli.Get(std::string("/api/sync?lastSyncTime=") + epoch);
        statuses.push_back(res ? res->status : 0);
    }
    // At most the first request meets a broken connection (503, which the tills retry).
    EXPECT_TRUE(statuses[0] == 200 || statuses[0] == 503) << statuses[0];
    EXPECT_EQ(std::vector<int>(statuses.begin() + 1, statuses.end()), std::vector<int>(3, 200));
}

} // namespace

namespace {

// Waits, a bounded while, until a statement of the database waits on a lock.
bool waitsOnALock(PostgresServer &pg, const std::string &url)
{
    for (int i = 0; i < 500; ++i) {
        const auto waiting = pg.query(url, "SELECT count(*) FROM pg_stat_activity"
                                           " WHERE wait_event_type = 'Lock'"
                                           " AND datname = current_database()");
        if (!waiting.empty() && waiting.front() != "0") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

httplib::Client protocolTwoClient(const SyncServerProcess &server)
{
    httplib::Client cli(server.host(), server.port());
    cli.set_read_timeout(std::chrono::seconds(30));
    cli.set_default_headers({{"X-Tilva-Protocol", "2"}});
    return cli;
}

} // namespace

// A push stamps its records as it writes them and commits later: a till that pulls in between
// does not see them, and moves its mark past their stamps. Its next pull reaches back by the
// overlap, so it gets them all the same.
TEST(SyncServerPostgresTest, PushHeldOpenAcrossAPullStillReachesThatTill)
{
    std::string why;
    auto *pg = PostgresServer::shared(why);
    if (!pg) {
        GTEST_SKIP() << "PostgreSQL indisponible : " << why;
    }
    const auto db = pg->createDatabase();
    // The default overlap, with a database time limit long enough to hold the push.
    SyncServerProcess server(TILVA_SYNC_SERVER_EXE, db, {"--db-timeout", "30s"});
    httplib::Client tillB = protocolTwoClient(server);
    const auto prior = tilva::common::toIso(tilva::common::now());

    // Till A's push writes its product, then waits on the users' table, held by another
    // session, before it commits.
    pqxx::connection holder(db);
    auto hold = std::make_unique<pqxx::work>(holder);
    hold->exec("LOCK TABLE users IN EXCLUSIVE MODE");
    auto pushed = std::async(std::launch::async, [&server] {
        const auto res = protocolTwoClient(server).Post(
            "/api/sync",
            push({}, {product("prod_late", "2025-03-01T10:00:00.000Z")}, {},
                 {user("3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21", "2025-03-01T10:00:00.000Z")})
                .dump(),
            "application/json");
        return res ? res->status : 0;
    });
    ASSERT_TRUE(waitsOnALock(*pg, db));

    // Till B runs meanwhile: its mark is taken as its run starts, its pull sees nothing yet.
    // A few milliseconds on, so that the mark is plainly after the product's stamp.
    const auto waited = tilva::common::now();
    while (tilva::common::now() < waited + std::chrono::milliseconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto markB = tilva::common::now();
    const auto during = tillB.Get("/api/sync?lastSyncTime=" + prior);
    ASSERT_TRUE(during);
    ASSERT_EQ(during->status, 200);
    EXPECT_EQ(Json::parse(during->body).at("products"), Json::array());

    hold->commit();
    hold.reset();
    ASSERT_EQ(pushed.get(), 200);
    // The product was stamped before B's mark: only the overlap brings it to B.
    const auto stamped = pg->query(db, "SELECT (extract(epoch FROM arrived_at) * 1000)::bigint"
                                       " FROM products WHERE id = 'prod_late'");
    ASSERT_EQ(stamped.size(), 1u);
    EXPECT_LT(std::stoll(stamped.front()), static_cast<long long>(tilva::common::toMillis(markB)));

    const auto next = tillB.Get("/api/sync?lastSyncTime=" + tilva::common::toIso(markB));
    ASSERT_TRUE(next);
    ASSERT_EQ(next->status, 200);
    const Json answer = Json::parse(next->body);
    EXPECT_EQ(ids(answer.at("products")), std::vector<std::string>{"prod_late"});
    EXPECT_EQ(ids(answer.at("users")),
              std::vector<std::string>{"3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21"});
}

namespace {

// The text of a record as an SQL literal.
std::string sqlText(const std::string &text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

// A database as the previous release of the server made and filled it (schema version 1: the
// four kinds' tables, the shop's details belonging to themselves), upgraded on start: every
// record is still served, the later kinds are taken, and the old tills are held to the rule.
TEST(SyncServerPostgresTest, StoreOfThePreviousReleaseIsUpgraded)
{
    std::string why;
    auto *pg = PostgresServer::shared(why);
    if (!pg) {
        GTEST_SKIP() << "PostgreSQL indisponible : " << why;
    }
    const auto db = pg->createDatabase();
    std::string schema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
    sha256 text PRIMARY KEY,
    id text NOT NULL UNIQUE,
    business_id text NOT NULL,
    label text NOT NULL,
    created_at timestamptz NOT NULL,
    last_used_at timestamptz
);
)sql";
    for (const std::string t : {"businesses", "products", "sales", "users"}) {
        schema += "CREATE TABLE IF NOT EXISTS " + t
                  + " (id text PRIMARY KEY, business_id text NOT NULL, updated_at timestamptz NOT"
                    " NULL, arrived_at timestamptz NOT NULL, body json NOT NULL);"
                    "CREATE INDEX IF NOT EXISTS "
                  + t + "_arrived_at ON " + t + " (arrived_at);" + "CREATE INDEX IF NOT EXISTS " + t
                  + "_business ON " + t + " (business_id, arrived_at);";
    }
    schema += "INSERT INTO schema_version (version) VALUES (1);";
    const auto shop = business("8d0e6f1a-2b3c-4d5e-8f90-a1b2c3d4e5f6", "2025-03-01T10:00:00.000Z");
    const auto owner = user("3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21", "2025-03-01T10:00:00.000Z");
    const auto p = product("prod_1", "2025-03-01T10:00:00.000Z");
    const auto s = sale("sale_1", "2025-03-01T10:00:00.000Z");
    // As that release wrote them: a business record belonged to itself.
    const auto row = [](const char *table, const Json &record, const std::string &business) {
        return std::string("INSERT INTO ") + table
               + " (id, business_id, updated_at, arrived_at, body) VALUES ("
               + sqlText(record.at("id").get<std::string>()) + ", " + sqlText(business) + ", "
               + sqlText(record.at("updatedAt").get<std::string>()) + ", clock_timestamp(), "
               + sqlText(record.dump()) + ");";
    };
    const std::string bus = "bus_1735718400000";
    schema += row("businesses", shop, shop.at("id").get<std::string>()) + row("users", owner, bus)
              + row("products", p, bus) + row("sales", s, bus);
    pg->query(db, schema + "SELECT 1");

    auto server = std::make_unique<SyncServerProcess>(TILVA_SYNC_SERVER_EXE, db);
    EXPECT_EQ(pg->query(db, "SELECT version FROM schema_version"), std::vector<std::string>{"2"});
    EXPECT_EQ(pg->query(db, "SELECT business_id FROM businesses"), std::vector<std::string>{bus});

    // An old till of the shop still syncs: its pull holds the four kinds as they were stored.
    httplib::Client oldTill(server->host(), server->port());
    const auto before = tilva::common::now();
    auto res = oldTill.Get(std::string("/api/sync?lastSyncTime=") + epoch);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(withoutServerTime(Json::parse(res->body), before).dump(),
              Json({{"businesses", {shop}}, {"products", {p}}, {"sales", {s}}, {"users", {owner}}})
                  .dump());
    res = oldTill.Post("/api/sync",
                       push({}, {}, {sale("sale_2", "2025-03-02T10:00:00.000Z")}, {}).dump(),
                       "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;

    // A till of this version brings the later kinds, kept across a restart.
    auto newTill = protocolTwoClient(*server);
    res = newTill.Post(
        "/api/sync",
        Json{{"changes",
              {{"tills", {till("till_1", "2025-03-02T08:00:00.000Z")}},
               {"stockMovements", {saleMovement("mvt_1", "2025-03-02T08:01:00.000Z", -2)}}}}}
            .dump(),
        "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"ok":true,"stored":2,"storedKinds":{"tills":1,"stockMovements":1}})");
    EXPECT_EQ(server->stop(SIGTERM), 0);
    server = std::make_unique<SyncServerProcess>(TILVA_SYNC_SERVER_EXE, db);

    auto restartedTill = protocolTwoClient(*server);
    res = restartedTill.Get(std::string("/api/sync?lastSyncTime=") + epoch);
    ASSERT_TRUE(res);
    const Json answer = Json::parse(res->body);
    EXPECT_EQ(ids(answer.at("sales")), (std::vector<std::string>{"sale_1", "sale_2"}));
    EXPECT_EQ(ids(answer.at("tills")), std::vector<std::string>{"till_1"});
    EXPECT_EQ(ids(answer.at("stockMovements")), std::vector<std::string>{"mvt_1"});
    httplib::Client refused(server->host(), server->port());
    res = refused.Post("/api/sync",
                       push({}, {}, {sale("sale_3", "2025-03-02T11:00:00.000Z")}, {}).dump(),
                       "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 426);
}

// A store of the version before, which already took the later kinds: upgraded on start with
// the index that tells a shop using them, and nothing else of it written again.
TEST(SyncServerSqliteTest, StoreOfTheVersionBeforeIsUpgraded)
{
    std::string pattern = (fs::temp_directory_path() / "tilva-sync-v3-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const auto db = (dir / "sync.db").string();
    const auto shop = business("8d0e6f1a-2b3c-4d5e-8f90-a1b2c3d4e5f6", "2025-03-01T10:00:00.000Z");
    const auto t = till("till_1", "2025-03-02T08:00:00.000Z");
    const auto query = [&db](const std::string &sql) {
        sqlite3 *raw = nullptr;
        EXPECT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        std::vector<std::string> out;
        const auto collect = [](void *rows, int, char **values, char **) {
            static_cast<std::vector<std::string> *>(rows)->emplace_back(values[0] ? values[0] : "");
            return 0;
        };
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), collect, &out, nullptr), SQLITE_OK)
            << sqlite3_errmsg(raw);
        sqlite3_close(raw);
        return out;
    };
    // As that version made it; the shop's details not yet claimed by any business.
    query("CREATE TABLE records (kind TEXT NOT NULL, id TEXT NOT NULL, updated_at INTEGER NOT"
          " NULL, body TEXT NOT NULL, business_id TEXT NOT NULL DEFAULT '',"
          " arrived_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (kind, id));"
          "CREATE INDEX records_arrived_at ON records (arrived_at);"
          "CREATE INDEX records_business ON records (business_id, arrived_at);"
          "CREATE TABLE tokens (sha256 TEXT PRIMARY KEY, id TEXT NOT NULL UNIQUE,"
          " business_id TEXT NOT NULL, label TEXT NOT NULL, created_at INTEGER NOT NULL,"
          " last_used_at INTEGER);"
          "INSERT INTO records VALUES ('businesses', '"
          + shop.at("id").get<std::string>() + "', 1740823200000, '" + shop.dump()
          + "', '', 1000), ('tills', 'till_1', 1740902400000, '" + t.dump()
          + "', 'bus_1735718400000', 2000);"
            "PRAGMA user_version = 3;");
    {
        SyncServerProcess server(TILVA_SYNC_SERVER_EXE, db);
        httplib::Client oldTill(server.host(), server.port());
        const auto res = oldTill.Post(
            "/api/sync", push({}, {}, {sale("sale_1", "2025-03-02T10:00:00.000Z")}, {}).dump(),
            "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 426);
    }
    EXPECT_EQ(query("PRAGMA user_version"), std::vector<std::string>{"4"});
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'records_business_kind'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(query("SELECT arrived_at || ' ' || business_id FROM records ORDER BY arrived_at"),
              (std::vector<std::string>{"1000 ", "2000 bus_1735718400000"}));
    fs::remove_all(dir);
}
