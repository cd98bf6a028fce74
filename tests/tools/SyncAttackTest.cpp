// A stranger's attack on the server while the shop's tills sync, all on loopback and bounded
// in count and time: a thousand connections that send their headers a byte a second, and four
// that send one header line without end, of up to 256 MB each. Every honest sync must go
// through, and the server's memory must stay small.
#include "RawHttpClient.h"
#include "SyncServerProcess.h"

#include <common/Json.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using tilva::Json;
using tilva::testing::RawHttpClient;
using tilva::testing::SyncServerProcess;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSlowConnections = 1000;
constexpr int kSlowAddresses = 32; // at most 32 connections from each, the server's default
constexpr int kEndlessHeaders = 4;
constexpr std::size_t kEndlessBytes = std::size_t{256} * 1024 * 1024;
constexpr int kTills = 8;
constexpr int kSyncsPerTill = 5;
// A sync that takes longer than this is taken as one that never ends; a healthy one takes
// milliseconds (the target is 2 s), and the figure is printed.
constexpr auto kLivenessBound = std::chrono::seconds(20);
constexpr long kMaxResidentKb = 200 * 1024;

long peakResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

std::string pushBody(int till, int round)
{
    const Json sale = {{"id", "sale_" + std::to_string(till) + "_" + std::to_string(round)},
                       {"total", 3000},
                       {"businessId", "bus_1735718400000"},
                       {"updatedAt", "2025-03-01T10:00:00.000Z"},
                       {"isDeleted", false}};
    return Json{{"changes", {{"sales", {sale}}}}}.dump();
}

TEST(SyncAttackTest, HonestTillsSyncThroughSlowAndEndlessRequests)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::string pattern = (fs::temp_directory_path() / "tilva-sync-attack-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    {
        SyncServerProcess server(TILVA_SYNC_SERVER_EXE, (dir / "sync.db").string(), {}, true);

        std::vector<std::unique_ptr<RawHttpClient>> slow;
        for (int i = 0; i < kSlowConnections; ++i) {
            const auto source = "127.0.1." + std::to_string(1 + i % kSlowAddresses);
            slow.push_back(std::make_unique<RawHttpClient>(server.port(), source));
            slow.back()->send("G");
        }

        std::atomic<bool> honestDone = false;
        std::vector<std::thread> attackers;
        for (int i = 0; i < kEndlessHeaders; ++i) {
            attackers.emplace_back([&server, i] {
                RawHttpClient endless(server.port(), "127.0.2." + std::to_string(1 + i));
                endless.send("GET /api/sync HTTP/1.1\r\nX-Sans-Fin: ");
                const std::string chunk(64 * 1024, 'a');
                for (std::size_t sent = 0; sent < kEndlessBytes && endless.send(chunk);
                     sent += chunk.size()) {
                }
            });
        }
        // One byte a second on each slow connection, until the tills are done.
        attackers.emplace_back([&slow, &honestDone] {
            const std::string text = "ET /api/sync HTTP/1.1\r\nX-Lent: ";
            for (std::size_t tick = 0; tick < 60 && !honestDone; ++tick) {
                for (auto &connection : slow) {
                    connection->send(text.substr(tick % text.size(), 1));
                }
                for (int wait = 0; wait < 10 && !honestDone; ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
        });

        std::atomic<int> failures = 0;
        std::vector<double> slowest(kTills, 0);
        std::vector<std::thread> tills;
        for (int till = 0; till < kTills; ++till) {
            tills.emplace_back([&, till] {
                httplib::Client client(server.host(), server.port());
                const auto bound = static_cast<time_t>(kLivenessBound.count());
                client.set_connection_timeout(bound);
                client.set_read_timeout(bound);
                client.set_write_timeout(bound);
                for (int round = 0; round < kSyncsPerTill; ++round) {
                    const auto start = Clock::now();
                    const auto pushed
                        = client.Post("/api/sync", pushBody(till, round), "application/json");
                    const auto pulled
                        = client.Get("/api/sync?lastSyncTime=1970-01-01T00:00:00.000Z");
                    const double seconds
                        = std::chrono::duration<double>(Clock::now() - start).count();
                    slowest[static_cast<std::size_t>(till)]
                        = std::max(slowest[static_cast<std::size_t>(till)], seconds);
                    if (!pushed || pushed->status != 200 || !pulled || pulled->status != 200) {
                        ++failures;
                    }
                }
            });
        }
        for (auto &thread : tills) {
            thread.join();
        }
        honestDone = true;
        for (auto &thread : attackers) {
            thread.join();
        }
        const double worst = *std::max_element(slowest.begin(), slowest.end());
        std::printf("slowest honest sync: %.3f s; server peak memory: %ld KB\n", worst,
                    peakResidentKb(server.pid()));
        EXPECT_EQ(failures, 0);
        EXPECT_LT(worst, std::chrono::duration<double>(kLivenessBound).count());
        const long peak = peakResidentKb(server.pid());
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kMaxResidentKb);
        slow.clear();
    }
    fs::remove_all(dir);
}

} // namespace
