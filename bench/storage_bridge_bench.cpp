// The database bridge beside raw sqlite3 calls doing the same work over the same file, with
// the same settings and statements. Each iteration times both, so the "ratio" counter (bridge
// throughput / raw throughput) compares them under the same conditions.
#include "generator/DataSetGenerator.h"
#include "storage/DatabaseBridge.h"
#include "targets/Target.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tilva::storage::DatabaseBridge;

// The ids run from prod_100000 to prod_100999, all the same length, so the text order of ORDER BY
// id is also the order of insertion. The select benchmark also uses this constant as the expected
// row count.
constexpr int kRows = 1000;
// Both sides run this same text. The raw loop reads the columns by position, 0 for id up to 5 for
// created_at, so a change in the column list must be followed there.
constexpr const char *kSelect
    = "SELECT id, name, price, stock, category, created_at FROM items WHERE is_deleted = ? "
      "ORDER BY id";
constexpr const char *kInsert
    = "INSERT INTO journal (id, name, price, created_at) VALUES (?, ?, ?, ?)";

// Accepts the two successful results of sqlite3_step as well as SQLITE_OK. The message is that of
// the connection's latest failure, so call this before using the connection again.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// A data folder of its own, with 1 000 product-like rows, opened both through the bridge and
// through a raw connection with the bridge's settings.
class BenchDatabase
{
public:
    BenchDatabase()
    {
        // mkdtemp replaces the six X in place, hence a mutable string rather than a path.
        std::string pattern
            = (std::filesystem::temp_directory_path() / "tilva-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = pattern;
        bridge = std::make_unique<DatabaseBridge>(dir_);
        // The file name must match the one the raw connection opens below, or the two sides would
        // work on different databases.
        handle = bridge->load("sqlite:bridge-bench.db");
        bridge->execute(handle, "CREATE TABLE items (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                                "price REAL NOT NULL, stock INTEGER NOT NULL, category TEXT, "
                                "created_at DATETIME, is_deleted BOOLEAN DEFAULT FALSE)");
        bridge->execute(handle, "CREATE TABLE journal (id TEXT, name TEXT, price REAL, "
                                "created_at DATETIME)");
        // One transaction around the inserts spares a commit for each of the 1000 rows.
        bridge->execute(handle, "BEGIN");
        for (int i = 0; i < kRows; ++i) {
            // Every third row from i = 0 has a null category, 334 of the 1000, so that reads meet
            // both NULL and text. With is_deleted at 0 throughout, the benchmark's filter matches
            // every row.
            bridge->execute(handle,
                            "INSERT INTO items (id, name, price, stock, category, created_at, "
                            "is_deleted) VALUES (?, ?, ?, ?, ?, ?, 0)",
                            {"prod_" + std::to_string(100000 + i),
                             "Produit numéro " + std::to_string(i), 250.0 + i, i % 40,
                             i % 3 == 0 ? tilva::Json(nullptr) : tilva::Json("Boissons"),
                             "2025-03-01T09:30:00.000Z"});
        }
        bridge->execute(handle, "COMMIT");

        // Opened after the COMMIT, so the tables and rows are already visible to this second
        // connection. NOMUTEX drops SQLite's own locking of the connection, which must therefore
        // not be used by two threads at once.
        check(sqlite3_open_v2((dir_ / "bridge-bench.db").c_str(), &raw,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
              raw);
        tilva::bench::applyConnectionSettings(raw);
    }

    ~BenchDatabase()
    {
        // Both connections are released before the folder that holds their file is removed. The
        // error_code overload keeps a failed removal from throwing out of the destructor.
        sqlite3_close_v2(raw);
        bridge.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::unique_ptr<DatabaseBridge> bridge;
    std::string handle;
    sqlite3 *raw = nullptr;

private:
    std::filesystem::path dir_;
};

// What the raw side keeps of a row: owned values, as a caller would need them.
struct RawRow
{
    std::string id;
    std::string name;
    double price = 0;
    sqlite3_int64 stock = 0;
    // Empty when the column is NULL, which keeps NULL apart from an empty string.
    std::optional<std::string> category;
    std::string createdAt;
};

// Copies the text, because SQLite's pointer is only good until the next step or reset of the
// statement. The byte count is asked for after the text, so it measures the UTF-8 form. NULL gives
// an empty string.
std::string text(sqlite3_stmt *statement, int column)
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return data ? std::string(data,
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Takes the total seconds of each side over all iterations. The row count cancels out of the
// ratio: 2 s raw against 2.5 s for the bridge gives 0.8, which just meets the target.
void reportRatio(benchmark::State &state, double bridgeSeconds, double rawSeconds, double perIter)
{
    const double n = static_cast<double>(state.iterations()) * perIter;
    state.counters["bridge_per_s"] = benchmark::Counter(n / bridgeSeconds);
    state.counters["raw_per_s"] = benchmark::Counter(n / rawSeconds);
    state.counters["ratio"] = benchmark::Counter(rawSeconds / bridgeSeconds);
    tilva::bench::targetAtLeast(state, "ratio", 0.8);
}

void BM_BridgeSelect1000Rows(benchmark::State &state)
{
    BenchDatabase db;
    auto &bridge = *db.bridge;
    sqlite3_stmt *statement = nullptr;
    // Prepared once, outside the timed loop, and reused by each iteration through reset.
    check(sqlite3_prepare_v3(db.raw, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
          db.raw);
    Clock::duration bridgeTime{};
    Clock::duration rawTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The rows live until the end of the iteration, so freeing them falls outside both
        // timings, as it does for the raw vector.
        auto rows = bridge.select(db.handle, kSelect, {0});
        benchmark::DoNotOptimize(rows.data());
        const auto t1 = Clock::now();

        std::vector<RawRow> raw;
        // Parameters are numbered from 1, while the result columns below are numbered from 0.
        sqlite3_bind_int64(statement, 1, 0);
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            RawRow row;
            row.id = text(statement, 0);
            row.name = text(statement, 1);
            row.price = sqlite3_column_double(statement, 2);
            row.stock = sqlite3_column_int64(statement, 3);
            if (sqlite3_column_type(statement, 4) != SQLITE_NULL) {
                row.category = text(statement, 4);
            }
            row.createdAt = text(statement, 5);
            raw.push_back(std::move(row));
        }
        // The loop ends on SQLITE_DONE as well as on an error; only this check tells them apart.
        check(rc, db.raw);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        benchmark::DoNotOptimize(raw.data());
        const auto t2 = Clock::now();

        // Times are added only once both sides have returned the full set, so a short read cannot
        // pass for a fast one.
        if (rows.size() != kRows || raw.size() != kRows) {
            state.SkipWithError("wrong row count");
            break;
        }
        bridgeTime += t1 - t0;
        rawTime += t2 - t1;
    }
    sqlite3_finalize(statement);
    reportRatio(state, std::chrono::duration<double>(bridgeTime).count(),
                std::chrono::duration<double>(rawTime).count(), kRows);
}
BENCHMARK(BM_BridgeSelect1000Rows)->Unit(benchmark::kMicrosecond);

void BM_BridgeInsertOneRow(benchmark::State &state)
{
    BenchDatabase db;
    auto &bridge = *db.bridge;
    sqlite3_stmt *statement = nullptr;
    check(sqlite3_prepare_v3(db.raw, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
          db.raw);
    Clock::duration bridgeTime{};
    Clock::duration rawTime{};
    std::int64_t n = 0;
    for (auto _ : state) {
        // Built before the clock starts, so neither side pays for it. Both sides insert the same
        // id, which journal allows because its id column has no unique constraint.
        const std::string id = "sale_" + std::to_string(++n);
        const std::string name = "Vente " + std::to_string(n);
        const auto t0 = Clock::now();
        const auto result
            = bridge.execute(db.handle, kInsert, {id, name, 1500.0, "2025-03-01T09:30:00.000Z"});
        benchmark::DoNotOptimize(result);
        const auto t1 = Clock::now();

        // SQLITE_STATIC makes SQLite keep the pointer without copying, so id and name must outlive
        // the step; they last until the iteration ends.
        sqlite3_bind_text(statement, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_double(statement, 3, 1500.0);
        sqlite3_bind_text(statement, 4, "2025-03-01T09:30:00.000Z", -1, SQLITE_STATIC);
        check(sqlite3_step(statement), db.raw);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        const auto t2 = Clock::now();

        bridgeTime += t1 - t0;
        rawTime += t2 - t1;
    }
    // Finalized before db goes out of scope and closes the connection the statement belongs to.
    sqlite3_finalize(statement);
    reportRatio(state, std::chrono::duration<double>(bridgeTime).count(),
                std::chrono::duration<double>(rawTime).count(), 1);
}
BENCHMARK(BM_BridgeInsertOneRow)->Unit(benchmark::kMicrosecond);

} // namespace
