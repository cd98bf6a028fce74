// The repositories' reads over a large shop beside a raw sqlite3 loop stepping the same rows of
// the same statement and reading every column. Each iteration times both, so "ratio" (raw
// time / repository time) says how much of the raw step rate survives the bridge and the
// mapping to records.
#include "generator/DataSetGenerator.h"
#include "storage/DatabaseService.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "targets/Target.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tilva::bench::DataSet;

// Both counts go to ensureDataSet, which reuses stored data only when it was made with the same
// parameters, so changing either one causes a new generation on the next run.
constexpr std::size_t kProducts = 50'000;
constexpr std::size_t kSales = 1'000'000;

// The set is prepared on the first call and kept for the life of the process, so the benchmarks
// here share it and preparation stays outside their timed parts.
const DataSet &shop()
{
    static const DataSet data = tilva::bench::ensureDataSet("repositories", kProducts, kSales);
    return data;
}

// A raw connection to the data set with the bridge's own settings.
class RawQuery
{
public:
    RawQuery(const DataSet &data, const char *sql)
    {
        if (sqlite3_open_v2(data.dbFile.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK) {
            throw std::runtime_error("cannot open the data set");
        }
        tilva::bench::applyConnectionSettings(db_);
        // One prepared statement serves every run() call, so the cost of parsing and planning the
        // SQL is not in the measured time.
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr)
            != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    ~RawQuery()
    {
        // The statement goes before the connection it belongs to.
        sqlite3_finalize(statement_);
        sqlite3_close_v2(db_);
    }

    // Steps every row, keeping each column's value as an owned value; answers the row count.
    std::size_t run(const std::vector<std::string> &params)
    {
        // Parameter numbers start at 1 in SQLite, hence i + 1. SQLITE_STATIC makes no copy: the
        // strings in params must stay alive and unchanged until the bindings are cleared below.
        for (std::size_t i = 0; i < params.size(); ++i) {
            sqlite3_bind_text(statement_, static_cast<int>(i + 1), params[i].data(),
                              static_cast<int>(params[i].size()), SQLITE_STATIC);
        }
        using Value = std::variant<std::monostate, sqlite3_int64, double, std::string>;
        // Every row stays in memory until the end, so the raw time includes allocation and text
        // copies as well as stepping.
        std::vector<std::vector<Value>> rows;
        const int columns = sqlite3_column_count(statement_);
        // Any result other than a row ends the loop, an error included; compare() notices a read
        // cut short by its row count.
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            std::vector<Value> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement_, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(sqlite3_column_int64(statement_, c));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(statement_, c));
                    break;
                case SQLITE_TEXT:
                    // The text is copied because SQLite's pointer holds only until the next step
                    // or reset.
                    row.emplace_back(std::string(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement_, c)),
                        static_cast<std::size_t>(sqlite3_column_bytes(statement_, c))));
                    break;
                // NULL, and a blob too, is kept as an empty monostate, so each row still has one
                // value per column.
                default:
                    row.emplace_back();
                }
            }
            rows.push_back(std::move(row));
        }
        // The reset lets the next call bind and step again and ends this read; clearing the
        // bindings then drops the pointers into params.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        benchmark::DoNotOptimize(rows.data());
        return rows.size();
    }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *statement_ = nullptr;
};

// Times the repository call and the raw loop in turn and reports both rates and their ratio.
template<class Read>
void compare(benchmark::State &state, const DataSet &data, const char *sql,
             const std::vector<std::string> &params, Read &&read)
{
    RawQuery raw(data, sql);
    // Opens the database and prepares the statement outside the timed part.
    std::size_t rows = read();
    // Only the counts are compared, not the values. An empty result is refused as well, since it
    // would measure nothing.
    if (rows == 0 || raw.run(params) != rows) {
        state.SkipWithError("the repository and the raw loop disagree");
        return;
    }
    // Each side has its own total because the time the benchmark library reports for an iteration
    // covers both reads.
    Clock::duration repoTime{};
    Clock::duration rawTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::size_t mapped = read();
        const auto t1 = Clock::now();
        const std::size_t stepped = raw.run(params);
        const auto t2 = Clock::now();
        if (mapped != rows || stepped != rows) {
            state.SkipWithError("row count changed");
            break;
        }
        repoTime += t1 - t0;
        rawTime += t2 - t1;
    }
    // For example, 10 iterations of 50 000 rows give n = 500 000; with 2 s in the repository and 1
    // s in the raw loop, the rates are 250 000 and 500 000 rows a second and the ratio is 0.5.
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(rows);
    const double repoSeconds = std::chrono::duration<double>(repoTime).count();
    const double rawSeconds = std::chrono::duration<double>(rawTime).count();
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["repo_rows_per_s"] = benchmark::Counter(n / repoSeconds);
    state.counters["raw_rows_per_s"] = benchmark::Counter(n / rawSeconds);
    state.counters["ratio"] = benchmark::Counter(rawSeconds / repoSeconds);
}

void BM_RepoProductsFindAll50000(benchmark::State &state)
{
    const DataSet &data = shop();
    // Declared before the repository that uses it, so it is destroyed after it.
    tilva::storage::DatabaseService database(data.dataDir);
    tilva::storage::ProductRepositoryLocalImpl products(database);
    // The SQL must select the same rows as findAll(); when one changes, change the other, or the
    // comparison is skipped or loses its meaning.
    compare(state, data,
            "SELECT * FROM products WHERE business_id = ? AND is_deleted = FALSE ORDER BY name ASC",
            {data.businessId}, [&] { return products.findAll(data.businessId).size(); });
    tilva::bench::targetAtLeast(state, "ratio", 0.5);
}
BENCHMARK(BM_RepoProductsFindAll50000)->Unit(benchmark::kMillisecond);

void BM_RepoSalesFindByDateRange30Days(benchmark::State &state)
{
    const DataSet &data = shop();
    // The window ends at the newest sale rather than at the present moment, so a reused data set
    // still fills all 30 days. Both bounds are inclusive on the raw side.
    const auto end = data.lastSale;
    const auto start = end - std::chrono::days(30);
    tilva::storage::DatabaseService database(data.dataDir);
    tilva::storage::SaleRepositoryLocalImpl sales(database);
    compare(state, data,
            "SELECT * FROM sales WHERE created_at >= ? AND created_at <= ? AND business_id = ? "
            "AND is_deleted = FALSE ORDER BY created_at DESC",
            {tilva::common::toIso(start), tilva::common::toIso(end), data.businessId},
            [&] { return sales.findByDateRange(start, end, data.businessId).size(); });
    // A ratio of 0.6 allows the repository about 1.67 times the raw loop's time.
    tilva::bench::targetAtLeast(state, "ratio", 0.6);
}
BENCHMARK(BM_RepoSalesFindByDateRange30Days)->Unit(benchmark::kMillisecond);

} // namespace
