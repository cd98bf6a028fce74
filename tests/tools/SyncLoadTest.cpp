// Many tills against several sync server processes over one PostgreSQL, all on loopback: every
// till pushes its sales and pulls its business's, and in the end each till holds every sale of
// its business, none lost, none of another business, with no server error but 503.
#include "PostgresServer.h"
#include "SyncServerProcess.h"

#include <common/Json.h>
#include <common/Time.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using tilva::Json;
using tilva::testing::PostgresServer;
using tilva::testing::SyncServerProcess;

constexpr int kServers = 4;
constexpr int kBusinesses = 10;
constexpr int kTillsPerBusiness = 5;
constexpr int kTills = kBusinesses * kTillsPerBusiness;
constexpr int kRounds = 4;

// The sales made between all tills; TILVA_LOAD_SALES raises it (the full run is 100000).
int totalSales()
{
    if (const char *env = std::getenv("TILVA_LOAD_SALES"); env && std::atoi(env) > 0) {
        return std::atoi(env);
    }
    return 20000;
}

std::string addToken(const std::string &db, const std::string &business)
{
    const std::string command = std::string(TILVA_SYNC_SERVER_EXE) + " token add --business "
                                + business + " --db '" + db + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    std::array<char, 128> line{};
    std::string token;
    if (pipe && std::fgets(line.data(), line.size(), pipe)) {
        token = line.data();
    }
    if (pipe) {
        pclose(pipe);
    }
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) {
        token.pop_back();
    }
    return token;
}

Json saleOf(const std::string &id, const std::string &business, const std::string &at)
{
    return {{"id", id},
            {"items",
             {{{"productId", "prod_1"},
               {"productName", "Riz"},
               {"quantity", 1},
               {"unitPrice", 1500},
               {"subtotal", 1500}}}},
            {"total", 1500},
            {"paymentMethod", "cash"},
            {"customerName", nullptr},
            {"customerPhone", nullptr},
            {"cashierId", "cashier"},
            {"mobileMoneyNumber", nullptr},
            {"businessId", business},
            {"createdAt", at},
            {"updatedAt", at},
            {"isDeleted", false}};
}

struct Statuses
{
    std::mutex mutex;
    std::map<int, int> counts; // status (0: no answer) -> how many
    void add(int status)
    {
        std::lock_guard lock(mutex);
        ++counts[status];
    }
};

// One till: pushes and pulls as the application does, retrying 503 and failed connections,
// and keeps what it pulls by id.
class Till
{
public:
    Till(int index, std::string business, std::string token, const SyncServerProcess &server,
         Statuses &statuses)
        : index_(index)
        , business_(std::move(business))
        , headers_({{"Authorization", "Bearer " + token}})
        , client_(server.host(), server.port())
        , statuses_(statuses)
        // A few tills run a little behind or ahead, well within the server's overlap.
        , skew_(std::chrono::milliseconds((index % 5 - 2) * 100))
    {
        client_.set_read_timeout(60);
        client_.set_write_timeout(60);
        client_.set_keep_alive(true);
    }

    std::string clock() const { return tilva::common::toIso(tilva::common::now() + skew_); }

    // Answers false when the server kept refusing.
    bool push(int round, int count, std::vector<std::string> &made)
    {
        Json sales = Json::array();
        for (int i = 0; i < count; ++i) {
            const auto id = "sale_" + std::to_string(index_) + "_" + std::to_string(round) + "_"
                            + std::to_string(i);
            sales.push_back(saleOf(id, business_, clock()));
            made.push_back(id);
        }
        const Json body = {{"changes",
                            {{"businesses", Json::array()},
                             {"products", Json::array()},
                             {"sales", sales},
                             {"users", Json::array()}}}};
        const auto text = body.dump();
        return send([&] { return client_.Post("/api/sync", headers_, text, "application/json"); });
    }

    bool pull()
    {
        std::string body;
        const bool ok
            = send([&] { return client_.Get("/api/sync?lastSyncTime=" + mark_, headers_); }, &body);
        if (!ok) {
            return false;
        }
        mark_ = clock();
        const auto answer = Json::parse(body, nullptr, false);
        if (!answer.is_object()) {
            return false;
        }
        std::set<std::string> inThisAnswer;
        for (const auto &sale : answer.at("sales")) {
            const auto id = sale.at("id").get<std::string>();
            if (!inThisAnswer.insert(id).second) {
                ++duplicates;
            }
            if (sale.at("businessId") != business_) {
                ++foreign;
            }
            held[id] = sale.at("updatedAt").get<std::string>();
        }
        return true;
    }

    const std::string &business() const { return business_; }

    std::map<std::string, std::string> held;
    int duplicates = 0;
    int foreign = 0;

private:
    template<typename Send>
    bool send(Send &&request, std::string *out = nullptr)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            auto res = request();
            statuses_.add(res ? res->status : 0);
            if (res && res->status == 200) {
                if (out) {
                    *out = std::move(res->body);
                }
                return true;
            }
            if (res && res->status != 503) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    int index_;
    std::string business_;
    httplib::Headers headers_;
    httplib::Client client_;
    Statuses &statuses_;
    std::chrono::milliseconds skew_;
    std::string mark_ = "1970-01-01T00:00:00.000Z";
};

TEST(SyncLoadTest, FiftyTillsFourServersOnePostgres)
{
    std::string why;
    auto *pg = PostgresServer::shared(why);
    if (!pg) {
        GTEST_SKIP() << "PostgreSQL indisponible : " << why;
    }
    const auto db = pg->createDatabase();
    std::vector<std::unique_ptr<SyncServerProcess>> servers;
    for (int i = 0; i < kServers; ++i) {
        // A short overlap, since the tills here pull many times a second, not every few minutes;
        // still longer than any push lasts under this load (and no shorter than the time limits,
        // as the server requires), since a change is stamped when its push writes it and seen
        // once the push commits.
        servers.push_back(std::make_unique<SyncServerProcess>(
            TILVA_SYNC_SERVER_EXE, db,
            std::vector<std::string>{"--pull-overlap", "5s", "--db-timeout", "5s",
                                     "--request-timeout", "5s", "--pool-size", "4"},
            true));
    }

    Statuses statuses;
    std::vector<std::unique_ptr<Till>> tills;
    for (int b = 0; b < kBusinesses; ++b) {
        const auto business = "bus_" + std::to_string(b);
        for (int t = 0; t < kTillsPerBusiness; ++t) {
            const int index = b * kTillsPerBusiness + t;
            const auto token = addToken(db, business);
            ASSERT_EQ(token.size(), 43u);
            tills.push_back(std::make_unique<Till>(index, business, token,
                                                   *servers[index % kServers], statuses));
        }
    }

    const int perPush = std::max(1, totalSales() / (kTills * kRounds));
    std::vector<std::vector<std::string>> made(kTills);
    std::atomic<int> failures = 0;
    std::barrier allPushed(kTills);
    std::vector<std::thread> threads;
    for (int i = 0; i < kTills; ++i) {
        threads.emplace_back([&, i] {
            auto &till = *tills[i];
            for (int round = 0; round < kRounds; ++round) {
                if (!till.push(round, perPush, made[i]) || !till.pull()) {
                    ++failures;
                }
            }
            allPushed.arrive_and_wait();
            if (!till.pull()) {
                ++failures;
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);

    std::map<std::string, std::set<std::string>> salesOf;
    for (int i = 0; i < kTills; ++i) {
        salesOf[tills[i]->business()].insert(made[i].begin(), made[i].end());
    }
    std::size_t total = 0;
    for (const auto &[business, sales] : salesOf) {
        total += sales.size();
    }
    EXPECT_EQ(total, static_cast<std::size_t>(perPush * kTills * kRounds));
    for (const auto &till : tills) {
        SCOPED_TRACE(till->business());
        EXPECT_EQ(till->duplicates, 0);
        EXPECT_EQ(till->foreign, 0);
        const auto &expected = salesOf[till->business()];
        ASSERT_EQ(till->held.size(), expected.size());
        for (const auto &[id, at] : till->held) {
            EXPECT_TRUE(expected.count(id)) << id;
        }
    }
    // 0 is a request without an answer, retried as the tills retry network failures: a kept
    // connection that the server closed after its idle time just as a till reused it.
    for (const auto &[status, count] : statuses.counts) {
        EXPECT_TRUE(status == 200 || status == 503 || status == 0)
            << count << " answers with status " << status;
    }
    // Each process kept to its pool: 4 connections at most, plus this check's own.
    const auto connections
        = pg->query(db, "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()");
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_LE(std::stoi(connections[0]), kServers * 4 + 1);
    std::printf("load: %d sales, %d tills, %d servers; answers:", perPush * kTills * kRounds,
                kTills, kServers);
    for (const auto &[status, count] : statuses.counts) {
        std::printf(" %d x%d", status, count);
    }
    std::printf("\n");
}

} // namespace
