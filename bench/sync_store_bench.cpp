// The sync server's stores under many tills at once: push and pull throughput of SQLite and of
// PostgreSQL side by side, with one and with four server processes over the same store. The
// sales of the generated shop are pushed in batches by several tills at once, then pulled back
// whole by each of them. Both stores flush to disk as in production.
#include "PostgresServer.h"
#include "SyncServerProcess.h"
#include "common/Json.h"
#include "common/Time.h"
#include "generator/DataSetGenerator.h"
#include "storage/SaleRepositoryLocalImpl.h"

#include <httplib.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace tilva;

constexpr std::size_t kSales = 20'000;
constexpr std::size_t kPerPush = 500;
constexpr int kTills = 8;

const char *kServerExe = TILVA_BINARY_DIR "/tools/sync-server/tilva-sync-server";
// Another build of the server, measured beside this one in the same run when named (for
// figures before and after a change).
const char *kBaselineVariable = "TILVA_SYNC_SERVER_BASELINE";

// The push bodies of the generated shop's sales, made once per process.
const std::vector<std::string> &pushBodies()
{
    static const std::vector<std::string> bodies = [] {
        const auto data = bench::ensureDataSet("sync-store", 2'000, kSales);
        bench::BenchShop scope(data.dataDir);
        storage::SaleRepositoryLocalImpl sales(scope.database());
        const auto all = sales.findChanges(common::fromMillis(0), data.businessId);
        std::vector<std::string> out;
        for (std::size_t start = 0; start < all.size(); start += kPerPush) {
            Json list = Json::array();
            for (std::size_t i = start; i < std::min(all.size(), start + kPerPush); ++i) {
                list.push_back(all[i].toJSON());
            }
            const Json body = {{"changes",
                                {{"businesses", Json::array()},
                                 {"products", Json::array()},
                                 {"sales", std::move(list)},
                                 {"users", Json::array()}}}};
            out.push_back(body.dump());
        }
        return out;
    }();
    return bodies;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `work(till)` on kTills threads at once; answers the wall time.
template<typename Work>
double onEveryTill(Work &&work)
{
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int till = 0; till < kTills; ++till) {
        threads.emplace_back([&work, till] { work(till); });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    return secondsSince(start);
}

// Arguments: store (0 SQLite, 1 PostgreSQL), server processes.
void measureThroughput(benchmark::State &state, const char *serverExe)
{
    const bool postgres = state.range(0) == 1;
    const int processes = static_cast<int>(state.range(1));
    const auto &bodies = pushBodies();
    std::string why;
    auto *pg = postgres ? testing::PostgresServer::shared(why, true) : nullptr;
    if (postgres && !pg) {
        state.SkipWithError(("PostgreSQL indisponible : " + why).c_str());
        return;
    }

    double pushSeconds = 0;
    double pullSeconds = 0;
    double pushed = 0;
    double pulled = 0;
    std::atomic<int> failures = 0;
    for (auto _ : state) {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "tilva-store-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        const std::filesystem::path dir = pattern;
        const auto db = postgres ? pg->createDatabase() : (dir / "sync.db").string();
        std::vector<std::unique_ptr<testing::SyncServerProcess>> servers;
        for (int i = 0; i < processes; ++i) {
            servers.push_back(std::make_unique<testing::SyncServerProcess>(
                serverExe, db, std::vector<std::string>{}, true));
        }
        auto clientOf = [&servers](int till) {
            const auto &server = *servers[static_cast<std::size_t>(till) % servers.size()];
            auto client = std::make_unique<httplib::Client>(server.host(), server.port());
            client->set_read_timeout(300);
            client->set_write_timeout(300);
            client->set_keep_alive(true);
            return client;
        };

        std::atomic<std::size_t> next = 0;
        const double push = onEveryTill([&](int till) {
            auto client = clientOf(till);
            for (std::size_t i = next++; i < bodies.size(); i = next++) {
                const auto res = client->Post("/api/sync", bodies[i], "application/json");
                if (!res || res->status != 200) {
                    ++failures;
                }
            }
        });
        pushSeconds += push;
        pushed += static_cast<double>(kSales);

        std::atomic<std::size_t> records = 0;
        const double pull = onEveryTill([&](int till) {
            auto client = clientOf(till);
            const auto res = client->Get("/api/sync?lastSyncTime=1970-01-01T00:00:00.000Z");
            if (!res || res->status != 200) {
                ++failures;
                return;
            }
            // Counted without parsing: the till's parsing is not the server's work. Every
            // record of the answer, and nothing else in it, opens with its id.
            std::size_t count = 0;
            for (auto at = res->body.find("{\"id\":"); at != std::string::npos;
                 at = res->body.find("{\"id\":", at + 1)) {
                ++count;
            }
            records += count;
        });
        pullSeconds += pull;
        pulled += static_cast<double>(records.load());

        servers.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        state.SetIterationTime(push + pull);
    }
    if (failures > 0) {
        state.SkipWithError((std::to_string(failures.load()) + " requests failed").c_str());
        return;
    }
    state.counters["push_records/s"] = pushed / pushSeconds;
    state.counters["pull_records/s"] = pulled / pullSeconds;
    state.counters["processes"] = processes;
}

void BM_SyncStoreThroughput(benchmark::State &state)
{
    measureThroughput(state, kServerExe);
}

void withStoreArgs(benchmark::internal::Benchmark *bench)
{
    bench->ArgNames({"postgres", "processes"})
        ->Args({0, 1})
        ->Args({0, 4})
        ->Args({1, 1})
        ->Args({1, 4})
        ->UseManualTime()
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SyncStoreThroughput)->Apply(withStoreArgs);

const bool baselineRegistered = [] {
    const char *baseline = std::getenv(kBaselineVariable);
    if (baseline != nullptr && *baseline != '\0') {
        benchmark::RegisterBenchmark(
            "BM_SyncStoreThroughput_Baseline",
            [baseline](benchmark::State &state) { measureThroughput(state, baseline); })
            ->Apply(withStoreArgs);
    }
    return true;
}();

} // namespace
