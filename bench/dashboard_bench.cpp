// Loading the dashboard's "30 derniers jours" on the large shop (figures, chart points, best
// sellers, parts of the day, low stock), beside bare sqlite3 stepping the same rows in the same
// iteration. The screen's side reads, through its repositories, only the columns the figures
// use (products: id, name, price, cost, stock and the times the mapping checks; sales: id,
// total, items and the times), maps them, parses the sale lines and works the figures out. The
// bare side steps every row of the business's products by name and of the period's sales
// newest first ("SELECT *"), over a connection of its own with the application's settings,
// reading every column by its stored type (numbers as numbers, texts copied) as the
// application's connection does. "ratio" is the measured time / bare time.
#include "app/Shop.h"
#include "generator/DataSetGenerator.h"
#include "targets/Target.h"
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

// Steps every row of the statement and reads every column by its stored type, as the
// application's connection reads them: integers and reals as numbers, texts copied.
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
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(statement, c));
                break;
            case SQLITE_TEXT: {
                const auto *text
                    = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                const std::string value(
                    text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
                benchmark::DoNotOptimize(value.data());
                break;
            }
            default:
                break;
            }
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

// Times `work` over the thirty days of the large shop, and beside it in each iteration the bare
// reads of the rows the load reads: the business's products and the sales of the period and of
// the chart's days.
template<typename Work>
void compareWithBareReads(benchmark::State &state, Work work)
{
    // 1 000 000 sales put about 15 000 in the thirty days, 5 000 000 about 75 000: the load
    // grows with the period's sales as the bare reads do.
    const std::size_t sales = static_cast<std::size_t>(state.range(0));
    const tilva::bench::DataSet &data = tilva::bench::ensureDataSet(
        sales == 1'000'000 ? "shop-50k-1m" : "shop-50k-" + std::to_string(sales), 50'000, sales);
    tilva::bench::BenchShop scope(data.dataDir);
    tilva::app::Shop &services = scope.shop();
    // "Now" is the last sale, so that the thirty days are full whenever the set was made.
    const tilva::ui::TimeRange period
        = tilva::ui::periodRange(tilva::ui::Period::ThirtyDays, data.lastSale, {});
    const tilva::ui::TimeRange charted = tilva::ui::chartRange(tilva::ui::chartPoints(period));
    const tilva::ui::TimeRange read{std::min(period.start, charted.start),
                                    std::max(period.end, charted.end)};

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(data.dbFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        throw std::runtime_error("cannot open the data set");
    // The settings of the application's own connection, so that both sides read alike.
    tilva::bench::applyConnectionSettings(db);
    double workSeconds = 0;
    double bareSeconds = 0;
    std::size_t stepped = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        work(services, data.businessId, period, read);
        const auto t1 = Clock::now();
        stepAll(db,
                "SELECT * FROM products WHERE business_id = ? AND is_deleted = FALSE ORDER BY "
                "name ASC",
                {data.businessId});
        stepped = stepAll(
            db,
            "SELECT * FROM sales WHERE created_at >= ? AND created_at <= ? AND "
            "business_id = ? AND is_deleted = FALSE ORDER BY created_at DESC",
            {tilva::common::toIso(read.start), tilva::common::toIso(read.end), data.businessId});
        const auto t2 = Clock::now();
        const double elapsed = std::chrono::duration<double>(t1 - t0).count();
        workSeconds += elapsed;
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(elapsed);
    }
    sqlite3_close_v2(db);
    const double n = static_cast<double>(state.iterations());
    state.counters["work_ms"] = benchmark::Counter(workSeconds * 1e3 / n);
    state.counters["bare_ms"] = benchmark::Counter(bareSeconds * 1e3 / n);
    state.counters["ratio"] = benchmark::Counter(bareSeconds > 0 ? workSeconds / bareSeconds : 0);
    state.counters["sales"] = benchmark::Counter(static_cast<double>(stepped));
}

// The whole load, as the screen's worker runs it.
void BM_DashboardLoad30Days(benchmark::State &state)
{
    compareWithBareReads(state, [&](tilva::app::Shop &services, const std::string &business,
                                    const tilva::ui::TimeRange &period,
                                    const tilva::ui::TimeRange &) {
        benchmark::DoNotOptimize(tilva::ui::loadDashboard(
            *services.productRepository(), *services.saleRepository(), business, period));
    });
    tilva::bench::targetAtMost(state, "ratio", 2.0);
}
BENCHMARK(BM_DashboardLoad30Days)
    ->Arg(1'000'000)
    ->Arg(5'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Only the two repository reads the load makes, records built and nothing worked out: what the
// load costs beyond them is the dashboard's own work.
void BM_DashboardRepositoryReads30Days(benchmark::State &state)
{
    compareWithBareReads(state, [](tilva::app::Shop &services, const std::string &business,
                                   const tilva::ui::TimeRange &, const tilva::ui::TimeRange &read) {
        benchmark::DoNotOptimize(services.productRepository()->findAllForFigures(business));
        benchmark::DoNotOptimize(
            services.saleRepository()->findByDateRangeForFigures(read.start, read.end, business));
    });
}
BENCHMARK(BM_DashboardRepositoryReads30Days)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
