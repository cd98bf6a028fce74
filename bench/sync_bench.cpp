// The first synchronisation of a large shop through the reference remote service on
// loopback, push and pull timed apart, each beside the bare JSON work on the same body
// (serialising it to text and parsing the text back) in the same iteration. The *_ratio
// counters are run time / bare JSON time.
#include "common/Json.h"
#include "common/Time.h"
#include "generator/DataSetGenerator.h"
#include "storage/BusinessRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/LocalStorage.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "sync/ApiClient.h"
#include "sync/SyncService.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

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

// The reference remote service as a child process on a free loopback port, over its own
// store; its request log is thrown away.
class RemoteService
{
public:
    explicit RemoteService(const std::filesystem::path &store)
    {
        std::string exe = TILVA_BINARY_DIR "/tools/sync-server/tilva-sync-server";
        std::vector<std::string> args
            = {exe, "--host", "127.0.0.1", "--port", "0", "--db", store.string()};
        std::vector<char *> argv;
        for (auto &arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            throw std::runtime_error("cannot start " + exe);
        }
        // The first line names the address: "listening HOST:PORT".
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd pfd{fds[0], POLLIN, 0};
            char buffer[256];
            const ssize_t n = poll(&pfd, 1, 10000) > 0 ? read(fds[0], buffer, sizeof buffer) : 0;
            if (n <= 0) {
                break;
            }
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        const auto colon = line.rfind(':');
        if (line.rfind("listening ", 0) != 0 || colon == std::string::npos) {
            stop();
            throw std::runtime_error("the sync server did not start: " + line);
        }
        url_ = "http://127.0.0.1:" + std::to_string(std::stoi(line.substr(colon + 1)));
        if (const char *previous = std::getenv("TILVA_API_URL")) {
            previousUrl_ = previous;
        }
        setenv("TILVA_API_URL", url_.c_str(), 1);
    }
    ~RemoteService()
    {
        stop();
        if (previousUrl_) {
            setenv("TILVA_API_URL", previousUrl_->c_str(), 1);
        } else {
            unsetenv("TILVA_API_URL");
        }
    }
    RemoteService(const RemoteService &) = delete;
    RemoteService &operator=(const RemoteService &) = delete;

private:
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    std::string url_;
    std::optional<std::string> previousUrl_;
};

std::shared_ptr<sync::SyncService> makeService()
{
    // Limits far above what the big first run needs on loopback.
    sync::ApiClient::Options options{std::chrono::minutes(10), std::chrono::seconds(1)};
    return std::make_shared<sync::SyncService>(
        std::make_shared<storage::ProductRepositoryLocalImpl>(),
        std::make_shared<storage::SaleRepositoryLocalImpl>(),
        std::make_shared<storage::BusinessRepositoryLocalImpl>(),
        std::make_shared<storage::CashierRepositoryLocalImpl>(),
        std::make_shared<sync::ApiClient>(options));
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
        bench::ScopedDataDir scope(shopDir);
        auto service = makeService();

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
        pullJsonSeconds += bareJsonSeconds(
            sync::ApiClient().get("/api/sync?lastSyncTime=" + common::toIso(epoch)));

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
}

BENCHMARK(BM_SyncFirstRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
