// The first synchronisation of a large shop through the reference remote service on
// loopback, push and pull timed apart, each beside the bare JSON work on the same body
// (serialising it to text and parsing the text back) in the same iteration. The *_ratio
// counters are run time / bare JSON time.
#include "SyncServerProcess.h"
#include "common/Json.h"
#include "common/Time.h"
#include "generator/DataSetGenerator.h"
#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/CustomerPaymentRepositoryLocalImpl.h"
#include "storage/CustomerRepositoryLocalImpl.h"
#include "storage/DatabaseTransactionRunner.h"
#include "storage/LocalStorage.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/RefundRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "storage/StockDocumentRepositoryLocalImpl.h"
#include "storage/StockMovementRepositoryLocalImpl.h"
#include "storage/TillRepositoryLocalImpl.h"
#include "sync/ApiClient.h"
#include "sync/SyncService.h"
#include "targets/Target.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace tilva;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class TempDir
{
public:
    explicit TempDir(const std::string &name)
    {
        std::string pattern = std::filesystem::temp_directory_path() / (name + "-XXXXXX");
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The reference remote service on a free loopback port, over its own store; its request log
// is thrown away.
class RemoteService
{
public:
    explicit RemoteService(const std::filesystem::path &store)
        : server_(TILVA_BINARY_DIR "/tools/sync-server/tilva-sync-server", store, {}, true)
    {}
    RemoteService(const RemoteService &) = delete;
    RemoteService &operator=(const RemoteService &) = delete;

    sync::ApiClient::Endpoint endpoint() const { return {server_.url(), {}, {}}; }

private:
    tilva::testing::SyncServerProcess server_;
};

std::shared_ptr<sync::SyncService> makeService(app::Shop &shop,
                                               const sync::ApiClient::Endpoint &endpoint)
{
    storage::DatabaseService &database = shop.database();
    // Limits far above what the big first run needs on loopback.
    sync::ApiClient::Options options{std::chrono::minutes(10), std::chrono::seconds(1)};
    return std::make_shared<sync::SyncService>(
        std::make_shared<storage::ProductRepositoryLocalImpl>(database),
        std::make_shared<storage::SaleRepositoryLocalImpl>(database),
        std::make_shared<storage::BusinessRepositoryLocalImpl>(database),
        std::make_shared<storage::CashierRepositoryLocalImpl>(database),
        std::make_shared<storage::TillRepositoryLocalImpl>(database),
        std::make_shared<storage::StockMovementRepositoryLocalImpl>(database),
        std::make_shared<storage::RefundRepositoryLocalImpl>(database),
        std::make_shared<storage::CustomerRepositoryLocalImpl>(database),
        std::make_shared<storage::CustomerPaymentRepositoryLocalImpl>(database),
        std::make_shared<storage::CashRepositoryLocalImpl>(database),
        std::make_shared<storage::StockDocumentRepositoryLocalImpl>(database),
        std::make_shared<storage::DatabaseTransactionRunner>(database),
        std::make_shared<sync::ApiClient>(endpoint, shop.localStorage(), options),
        shop.localStorage());
}

// The time to serialise the value and parse the text back: the bare JSON work of a request.
double bareJsonSeconds(const Json &value)
{
    const auto start = Clock::now();
    const std::string text = value.dump();
    const Json parsed = Json::parse(text);
    benchmark::DoNotOptimize(parsed.size());
    return secondsSince(start);
}

double perIteration(const benchmark::State &state, double total)
{
    return total / static_cast<double>(state.iterations());
}

constexpr std::size_t kProducts = 5'000;
constexpr std::size_t kSales = 100'000;

// A copy of the generated shop with its administrator logged in, made once per process: the
// shared data set itself is left as the other benchmarks expect it.
const std::filesystem::path &shop()
{
    static TempDir dir("tilva-sync-bench-shop");
    static const bool made = [] {
        const auto data = bench::ensureDataSet("sync", kProducts, kSales);
        for (const char *suffix : {"", "-wal"}) {
            auto from = data.dbFile;
            from += suffix;
            if (std::filesystem::exists(from)) {
                std::filesystem::copy_file(from, dir.path() / ("tilva.db" + std::string(suffix)));
            }
        }
        Json user = Json::object();
        user["id"] = data.adminId;
        user["username"] = "admin";
        user["role"] = "admin";
        user["businessId"] = data.businessId;
        Json session = Json::object();
        session["user"] = user;
        session["timestamp"] = common::toMillis(common::now());
        storage::LocalStorage(dir.path() / "local-storage.json")
            .setItem(sync::SyncService::SESSION_KEY, session.dump());
        return true;
    }();
    static_cast<void>(made);
    return dir.path();
}

// One first run of the shop: the push of everything to an empty remote service, then the pull
// of everything back, which updates every local row with what the remote now holds.
void BM_SyncFirstRun(benchmark::State &state)
{
    const auto &shopDir = shop();
    const auto epoch = common::fromMillis(0);
    double pushSeconds = 0;
    double pullSeconds = 0;
    double pushJsonSeconds = 0;
    double pullJsonSeconds = 0;
    double pushed = 0;
    double pulled = 0;
    double bodyBytes = 0;
    for (auto _ : state) {
        TempDir remoteDir("tilva-sync-bench-remote");
        RemoteService remote(remoteDir.path() / "remote.db");
        bench::BenchShop scope(shopDir);
        auto service = makeService(scope.shop(), remote.endpoint());

        auto start = Clock::now();
        const int sent = service->pushChanges(epoch);
        const double push = secondsSince(start);
        start = Clock::now();
        const int stored = service->pullChanges(epoch);
        const double pull = secondsSince(start);

        // The same bodies, serialised and parsed back.
        Json body = Json::object();
        body["changes"] = service->changesSince(epoch);
        pushJsonSeconds += bareJsonSeconds(body);
        bodyBytes += static_cast<double>(body.dump().size());
        pullJsonSeconds
            += bareJsonSeconds(sync::ApiClient(remote.endpoint(), scope.shop().localStorage())
                                   .get("/api/sync?lastSyncTime=" + common::toIso(epoch)));

        pushSeconds += push;
        pullSeconds += pull;
        pushed += sent;
        pulled += stored;
        state.SetIterationTime(push + pull);
    }
    state.counters["push_records/s"] = pushed / pushSeconds;
    state.counters["pull_records/s"] = pulled / pullSeconds;
    state.counters["push_s"] = perIteration(state, pushSeconds);
    state.counters["pull_s"] = perIteration(state, pullSeconds);
    state.counters["push_json_s"] = perIteration(state, pushJsonSeconds);
    state.counters["pull_json_s"] = perIteration(state, pullJsonSeconds);
    state.counters["push_ratio"] = pushSeconds / pushJsonSeconds;
    state.counters["pull_ratio"] = pullSeconds / pullJsonSeconds;
    state.counters["ratio"] = (pushSeconds + pullSeconds) / (pushJsonSeconds + pullJsonSeconds);
    state.counters["body_MB"] = perIteration(state, bodyBytes) / 1e6;
    tilva::bench::targetAtMost(state, "ratio", 3.0);
}

BENCHMARK(BM_SyncFirstRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
