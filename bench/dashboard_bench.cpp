// Loading the dashboard's "30 derniers jours" on the large shop (figures, chart points, best
// sellers, parts of the day, low stock), beside bare sqlite3 stepping the same rows of the
// same two statements in the same iteration. "ratio" is load time / bare time.
#include "domain/LowStockNotifier.h"
#include "generator/DataSetGenerator.h"
#include "ui/frame/AppServices.h"
#include "ui/screens/dashboard/DashboardLoad.h"
#include "ui/screens/dashboard/DashboardPeriod.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Quiet final : tilva::domain::LowStockNotifier
{
    void warning(const std::string &, const std::string &, int) override {}
};

// Steps every row of the statement and copies every column, as a mapping to records reads
// them, without building the records.
std::size_t stepAll(sqlite3 *db, const char *sql, const std::vector<std::string> &params)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (std::size_t i = 0; i < params.size(); ++i) {
        sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].c_str(), -1,
                          SQLITE_TRANSIENT);
    }
    std::size_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            const unsigned char *text = sqlite3_column_text(statement, c);
            const std::string value = text ? reinterpret_cast<const char *>(text) : "";
            benchmark::DoNotOptimize(value.data());
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

void BM_DashboardLoad30Days(benchmark::State &state)
{
    const tilva::bench::DataSet &data
        = tilva::bench::ensureDataSet("shop-50k-1m", 50'000, 1'000'000);
    tilva::bench::ScopedDataDir scope(data.dataDir);
    tilva::ui::AppServices services(scope.database());
    // "Now" is the last sale, so that the thirty days are full whenever the set was made.
    const tilva::ui::TimeRange period
        = tilva::ui::periodRange(tilva::ui::Period::ThirtyDays, data.lastSale, {});
    const tilva::ui::TimeRange charted = tilva::ui::chartRange(tilva::ui::chartPoints(period));
    const std::string from = tilva::common::toIso(std::min(period.start, charted.start));
    const std::string to = tilva::common::toIso(std::max(period.end, charted.end));

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(data.dbFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        throw std::runtime_error("cannot open the data set");
    // The settings of the application's own connection, so that both sides read alike.
    tilva::bench::applyConnectionSettings(db);
    Quiet quiet;
    double loadSeconds = 0;
    double bareSeconds = 0;
    std::size_t sales = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const tilva::ui::DashboardData loaded
            = tilva::ui::loadDashboard(*services.productRepository(), *services.saleRepository(),
                                       quiet, data.businessId, period);
        benchmark::DoNotOptimize(loaded);
        const auto t1 = Clock::now();
        stepAll(db,
                "SELECT * FROM products WHERE business_id = ? AND is_deleted = FALSE ORDER BY "
                "name ASC",
                {data.businessId});
        sales = stepAll(db,
                        "SELECT * FROM sales WHERE created_at >= ? AND created_at <= ? AND "
                        "business_id = ? AND is_deleted = FALSE ORDER BY created_at DESC",
                        {from, to, data.businessId});
        const auto t2 = Clock::now();
        const double load = std::chrono::duration<double>(t1 - t0).count();
        loadSeconds += load;
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(load);
    }
    sqlite3_close_v2(db);
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1e3 / n);
    state.counters["bare_ms"] = benchmark::Counter(bareSeconds * 1e3 / n);
    state.counters["ratio"] = benchmark::Counter(bareSeconds > 0 ? loadSeconds / bareSeconds : 0);
    state.counters["sales"] = benchmark::Counter(static_cast<double>(sales));
}
BENCHMARK(BM_DashboardLoad30Days)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
