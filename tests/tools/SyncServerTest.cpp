#include "SyncServerProcess.h"

#include <common/Json.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;
using tilva::Json;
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

std::vector<std::string> ids(const Json &list)
{
    std::vector<std::string> out;
    for (const auto &record : list) {
        out.push_back(record.at("id").get<std::string>());
    }
    return out;
}

class SyncServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tilva-sync-server-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }

    void TearDown() override
    {
        server_.reset();
        fs::remove_all(dir_);
    }

    fs::path db() const { return dir_ / "sync.db"; }

    void start(const std::vector<std::string> &extraArgs = {})
    {
        server_ = std::make_unique<SyncServerProcess>(TILVA_SYNC_SERVER_EXE, db(), extraArgs);
    }

    httplib::Client client() const
    {
        httplib::Client cli(server_->host(), server_->port());
        cli.set_connection_timeout(5);
        cli.set_read_timeout(5);
        cli.set_write_timeout(5);
        return cli;
    }

    httplib::Result postText(const std::string &body, const httplib::Headers &headers = {})
    {
        return client().Post("/api/sync", headers, body, "application/json");
    }

    // Posts and expects the acknowledgement; answers how many records the server kept.
    int post(const Json &body)
    {
        const auto res = postText(body.dump());
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        if (!res) {
            return -1;
        }
        EXPECT_EQ(res->status, 200) << res->body;
        const auto answer = Json::parse(res->body);
        EXPECT_EQ(answer.at("ok"), true);
        return answer.at("stored").get<int>();
    }

    httplib::Result get(const std::string &target, bool encode = true)
    {
        auto cli = client();
        cli.set_url_encode(encode);
        return cli.Get(target);
    }

    Json pull(const std::string &mark, bool encode = true)
    {
        const auto res = get("/api/sync?lastSyncTime=" + mark, encode);
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        if (!res) {
            return Json::object();
        }
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(res->get_header_value("Content-Type").rfind("application/json", 0), 0u);
        return Json::parse(res->body);
    }

    fs::path dir_;
    std::unique_ptr<SyncServerProcess> server_;
};

constexpr const char *epoch = "1970-01-01T00:00:00.000Z";

TEST_F(SyncServerTest, RecordsOfTheFourKindsComeBackMemberForMember)
{
    start();
    const auto b = business("8d0e6f1a-2b3c-4d5e-8f90-a1b2c3d4e5f6", "2025-03-01T09:30:00.000Z");
    const auto p = product("prod_1", "2025-03-01T09:31:00.000Z");
    const auto s = sale("sale_1", "2025-03-01T09:32:00.000Z");
    const auto u = user("3f1c2a7e-9b4d-4c1e-8f2a-0d6b5e4c3a21", "2025-03-01T09:33:00.000Z");

    // A token is accepted but not required.
    const auto res
        = postText(push({b}, {p}, {s}, {u}).dump(), {{"Authorization", "Bearer jeton-de-caisse"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"ok":true,"stored":4})");

    const Json expected = {{"businesses", {b}}, {"products", {p}}, {"sales", {s}}, {"users", {u}}};
    // Comparing the texts also checks the order of the members.
    EXPECT_EQ(pull(epoch).dump(), expected.dump());

    // A till sends again what it already sent: the same record is taken as an update.
    EXPECT_EQ(post(push({b}, {p}, {s}, {u})), 4);
    EXPECT_EQ(pull(epoch).dump(), expected.dump());
}

TEST_F(SyncServerTest, OlderChangeNeverReplacesNewerOne)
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
}

TEST_F(SyncServerTest, PullAnswersWhatChangedStrictlyAfterTheMark)
{
    start();
    ASSERT_EQ(post(push({business("b1", "2025-01-01T00:00:00.000Z")},
                        {product("p2", "2025-02-01T00:00:00.000Z"),
                         product("p1", "2024-12-01T00:00:00.000Z")},
                        {sale("s1", "2025-03-01T00:00:00.000Z")}, {})),
              4);

    struct Case
    {
        const char *mark;
        bool encode;
        std::vector<std::string> businesses, products, sales;
    };
    const Case cases[] = {
        {epoch, true, {"b1"}, {"p1", "p2"}, {"s1"}},
        {"2024-12-31T23:59:59.999Z", true, {"b1"}, {"p2"}, {"s1"}},
        {"2025-02-01T00:00:00.000Z", true, {}, {}, {"s1"}},
        {"2025-02-01T01:00:00.000+01:00", true, {}, {}, {"s1"}},
        // As a till sends it: the "+" of the offset is not percent-encoded.
        {"2025-02-01T01:00:00.000+01:00", false, {}, {}, {"s1"}},
        {"2025-03-01T00:00:00.000Z", true, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mark) + (c.encode ? "" : " (raw)"));
        const auto answer = pull(c.mark, c.encode);
        EXPECT_EQ(ids(answer.at("businesses")), c.businesses);
        EXPECT_EQ(ids(answer.at("products")), c.products);
        EXPECT_EQ(ids(answer.at("sales")), c.sales);
        EXPECT_EQ(answer.at("users"), Json::array());
    }
}

TEST_F(SyncServerTest, RefusedRequestsAnswerAnErrorAndStoreNothing)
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
             .dump()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto res = postText(c.body);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 400);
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
                        {"users", Json::array()}};
    EXPECT_EQ(pull(epoch), empty);
    // The server still takes a sound request after the refusals.
    EXPECT_EQ(post(push({valid}, {}, {}, {})), 1);
}

TEST_F(SyncServerTest, PasswordHashIsNeitherStoredNorSent)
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
    for (const char *suffix : {"", "-wal", "-journal"}) {
        std::ifstream file(db().string() + suffix, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        for (const char *secret :
             {"hashdelacaisse", "autrehashdelacaisse", "motdepasse-en-clair"}) {
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in sync.db" << suffix;
        }
    }
}

TEST_F(SyncServerTest, StoreSurvivesARestart)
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

} // namespace
