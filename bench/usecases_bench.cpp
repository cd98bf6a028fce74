// Recording a sale end to end through the shared wiring, beside raw sqlite3 running the same
// statements in one transaction over the same file with the same settings (WAL, synchronous
// FULL); and the period figures over a month of a large shop. The recording benchmark times
// both in each iteration, so "ratio" (raw time / use-case time) is the share of the raw
// recording rate that the use case keeps.
#include "app/Shop.h"
#include "common/Time.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/Identifiers.h"
#include "domain/SalesStatistics.h"
#include "generator/DataSetGenerator.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/SaleRepositoryLocalImpl.h"
#include "targets/Target.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tilva::bench::DataSet;

// Sets both the size of each sale and the smallest usable shop: the benchmark asks for 4 * 5 = 20
// products, so each half holds at least 10, twice what one sale takes.
constexpr int kLines = 5;

struct StockedProduct
{
    std::string id;
    std::string name;
    double price = 0;
};

// SQLITE_ROW and SQLITE_DONE are the normal results of sqlite3_step, so one check serves open,
// prepare, exec and step alike. The message belongs to the latest call on the connection, so check
// a result before making another call on it.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// A private copy of the large shop, so the recordings never change the shared data set.
class ShopCopy
{
public:
    ShopCopy()
    {
        const DataSet &data = tilva::bench::ensureDataSet("usecases", 50'000, 1'000'000);
        std::string pattern
            = (std::filesystem::temp_directory_path() / "tilva-usecases-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir = pattern;
        // VACUUM INTO writes a consistent copy whatever the source's journal holds.
        sqlite3 *source = nullptr;
        check(sqlite3_open_v2(data.dbFile.c_str(), &source, SQLITE_OPEN_READONLY, nullptr), source);
        const std::string copy = "VACUUM INTO '" + (dir / "tilva.db").string() + "'";
        check(sqlite3_exec(source, copy.c_str(), nullptr, nullptr, nullptr), source);
        sqlite3_close_v2(source);
        businessId = data.businessId;
        cashierId = data.cashierIds.empty() ? data.adminId : data.cashierIds.front();

        sqlite3 *db = open();
        sqlite3_stmt *statement = nullptr;
        // The order by id gives each product a fixed position, so the same data set splits into
        // the same two halves and sells the same products on every run.
        check(sqlite3_prepare_v2(db,
                                 "SELECT id, name, price FROM products WHERE is_deleted = 0 AND "
                                 "business_id = ? ORDER BY id",
                                 -1, &statement, nullptr),
              db);
        sqlite3_bind_text(statement, 1, businessId.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            products.push_back({reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)),
                                sqlite3_column_double(statement, 2)});
        }
        sqlite3_finalize(statement);
        // Enough stock everywhere that no recording of the run is refused.
        check(sqlite3_exec(db, "UPDATE products SET stock = 1000000", nullptr, nullptr, nullptr),
              db);
        sqlite3_close_v2(db);
    }
    ~ShopCopy()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A raw connection with the bridge's settings.
    sqlite3 *open() const
    {
        // The caller owns the connection and must close it. Without SQLITE_OPEN_CREATE a missing
        // file is an error, not a new empty database, and SQLITE_OPEN_NOMUTEX means that no two
        // threads may use the connection at once.
        sqlite3 *db = nullptr;
        check(sqlite3_open_v2((dir / "tilva.db").c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
              db);
        tilva::bench::applyConnectionSettings(db);
        return db;
    }

    std::filesystem::path dir;
    std::string businessId;
    std::string cashierId;
    // Sorted by id. The sale lines point into this vector, so it must not change once the
    // constructor has filled it.
    std::vector<StockedProduct> products;
};

// The statements the recording runs, prepared once, each row stepped with every column read.
class RawRecording
{
public:
    explicit RawRecording(const ShopCopy &shop)
        : db_(shop.open())
    {
        prepare(&begin_, "BEGIN IMMEDIATE");
        prepare(&commit_, "COMMIT");
        prepare(&findProduct_, "SELECT * FROM products WHERE id = ? AND is_deleted = FALSE");
        prepare(&saleExists_, "SELECT id FROM sales WHERE id = ?");
        prepare(&insertSale_,
                "INSERT INTO sales (id, total, items, cashier_id, customer_name, customer_phone, "
                "payment_method, mobile_money_number, business_id, created_at, updated_at, "
                "is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, FALSE)");
        prepare(&updateProduct_,
                "UPDATE products SET name = ?, price = ?, stock = ?, category = ?, barcode = ?, "
                "updated_at = ?, cost = ?, image = ? WHERE id = ?");
    }
    ~RawRecording()
    {
        for (sqlite3_stmt *s :
             {begin_, commit_, findProduct_, saleExists_, insertSale_, updateProduct_}) {
            sqlite3_finalize(s);
        }
        sqlite3_close_v2(db_);
    }

    // Records one sale in a single transaction: it reads the products, looks for the sale id,
    // inserts the sale, then takes one unit from each product. Building the JSON and the
    // timestamps happens in here too, so it counts in the raw time.
    void record(const std::vector<const StockedProduct *> &lines, const std::string &saleId,
                const ShopCopy &shop)
    {
        // BEGIN IMMEDIATE takes the write lock before the first read, so no other connection can
        // change a stock between the reads below and the updates.
        run(begin_);
        for (const StockedProduct *product : lines) {
            stepAll(findProduct_, product->id);
        }
        stepAll(saleExists_, saleId);
        std::string items = "[";
        double total = 0;
        for (const StockedProduct *product : lines) {
            const std::string price = tilva::Json(product->price).dump();
            // The comma is left out while items is still just "[", of size 1. A product p1 at 2.5
            // adds an object with productId "p1", quantity 1, and 2.5 as both unitPrice and
            // subtotal. dump() supplies the quotes around the name, which is why the literal has
            // none.
            items += std::string(items.size() > 1 ? "," : "") + "{\"productId\":\"" + product->id
                     + "\",\"productName\":" + tilva::Json(product->name).dump()
                     + ",\"quantity\":1,\"unitPrice\":" + price + ",\"subtotal\":" + price + "}";
            total += product->price;
        }
        items += "]";
        const std::string now = tilva::common::toIso(tilva::common::now());
        // sqlite3 refuses to bind to a statement that is still in use, so the reset comes first.
        // Bindings outlive a reset, so each of the eleven parameters is bound again for the new
        // sale.
        sqlite3_reset(insertSale_);
        bindText(insertSale_, 1, saleId);
        sqlite3_bind_double(insertSale_, 2, total);
        bindText(insertSale_, 3, items);
        bindText(insertSale_, 4, shop.cashierId);
        sqlite3_bind_null(insertSale_, 5);
        sqlite3_bind_null(insertSale_, 6);
        bindText(insertSale_, 7, "cash");
        sqlite3_bind_null(insertSale_, 8);
        bindText(insertSale_, 9, shop.businessId);
        bindText(insertSale_, 10, now);
        bindText(insertSale_, 11, now);
        run(insertSale_);
        for (const StockedProduct *product : lines) {
            stepAll(findProduct_, product->id);
            stepAll(findProduct_, product->id);
            // The read just above was for this product, so lastStock_ is its current stock:
            // 1000000 becomes 999999. A read of another product in between would write that one's
            // stock, cost, category, barcode and image here.
            const double stock = lastStock_ - 1;
            sqlite3_reset(updateProduct_);
            bindText(updateProduct_, 1, product->name);
            sqlite3_bind_double(updateProduct_, 2, product->price);
            sqlite3_bind_double(updateProduct_, 3, stock);
            bindText(updateProduct_, 4, lastCategory_);
            bindText(updateProduct_, 5, lastBarcode_);
            bindText(updateProduct_, 6, tilva::common::toIso(tilva::common::now()));
            sqlite3_bind_double(updateProduct_, 7, lastCost_);
            bindText(updateProduct_, 8, lastImage_);
            bindText(updateProduct_, 9, product->id);
            run(updateProduct_);
            stepAll(findProduct_, product->id);
        }
        // In WAL mode with synchronous FULL each commit waits for the log to be synced, so one
        // transaction per sale means one such wait rather than one per statement.
        run(commit_);
    }

private:
    void prepare(sqlite3_stmt **statement, const char *sql)
    {
        check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr), db_);
    }
    static void bindText(sqlite3_stmt *statement, int index, const std::string &text)
    {
        // SQLITE_TRANSIENT makes sqlite3 copy the text at once, which the temporaries passed by
        // record(), such as the update's timestamp, depend on.
        sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void run(sqlite3_stmt *statement)
    {
        sqlite3_reset(statement);
        const int rc = sqlite3_step(statement);
        check(rc, db_);
        sqlite3_reset(statement);
    }
    // Steps every row and copies every column, as a mapping to records must read them.
    void stepAll(sqlite3_stmt *statement, const std::string &id)
    {
        // The previous call left the statement at its end without a reset, so it must be reset
        // before the new id can be bound.
        sqlite3_reset(statement);
        bindText(statement, 1, id);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int i = 0; i < columns; ++i) {
                const char *name = sqlite3_column_name(statement, i);
                const std::string column = name ? name : "";
                const unsigned char *text = sqlite3_column_text(statement, i);
                const std::string value = text ? reinterpret_cast<const char *>(text) : "";
                if (column == "stock") {
                    lastStock_ = sqlite3_column_double(statement, i);
                } else if (column == "cost") {
                    lastCost_ = sqlite3_column_double(statement, i);
                } else if (column == "category") {
                    lastCategory_ = value;
                } else if (column == "barcode") {
                    lastBarcode_ = value;
                } else if (column == "image") {
                    lastImage_ = value;
                }
                benchmark::DoNotOptimize(value.data());
            }
        }
        check(rc, db_);
    }

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *begin_ = nullptr;
    sqlite3_stmt *commit_ = nullptr;
    sqlite3_stmt *findProduct_ = nullptr;
    sqlite3_stmt *saleExists_ = nullptr;
    sqlite3_stmt *insertSale_ = nullptr;
    sqlite3_stmt *updateProduct_ = nullptr;
    // Values of the latest products row that stepAll met. A lookup that finds no row, or the sales
    // lookup, which returns only id, leaves them as they were.
    double lastStock_ = 0;
    double lastCost_ = 0;
    std::string lastCategory_;
    std::string lastBarcode_;
    std::string lastImage_;
};

// One copy for the whole run: making it reads the whole data set.
ShopCopy &shopCopy()
{
    // Built at the first call, so a run that leaves out the sale benchmark does not pay for the
    // copy, and destroyed at exit, which removes the directory. Repetitions share it, so the sales
    // table keeps growing between them.
    static ShopCopy shop;
    return shop;
}

// Each iteration sells five products through the use case, then five others through the raw
// statements. Alternating them lets both sides meet a sales table of about the same size.
void BM_RecordFiveLineSale(benchmark::State &state)
{
    ShopCopy &shop = shopCopy();
    if (shop.products.size() < 4 * kLines) {
        state.SkipWithError("the data set has too few products");
        return;
    }
    tilva::bench::BenchShop scope(shop.dir);
    tilva::app::Shop &services = scope.shop();
    RawRecording raw(shop);

    // The use case and the raw loop sell different products, so neither finds pages the other
    // just warmed, and each line is a different product across a wide stretch of the table.
    const std::size_t half = shop.products.size() / 2;
    std::size_t next = 0;
    auto linesFrom = [&](std::size_t base) {
        std::vector<const StockedProduct *> lines;
        for (int i = 0; i < kLines; ++i) {
            // With half = 25000 and next = 1 the offsets are 7919, 12648, 17377, 22106 and 1835
            // (426835 modulo 25000). The line step 104729 is prime, so two lines of a sale can
            // only coincide when half is a multiple of it.
            lines.push_back(&shop.products[base + (next * 7919 + i * 104729) % half]);
        }
        return lines;
    };

    double useCaseSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        tilva::domain::CreateSaleInput input{
            .paymentMethod = "cash", .cashierId = shop.cashierId, .businessId = shop.businessId};
        for (const StockedProduct *product : linesFrom(0)) {
            input.items.push_back({.productId = product->id,
                                   .productName = product->name,
                                   .quantity = 1,
                                   .unitPrice = product->price,
                                   .subtotal = product->price});
        }
        const auto rawLines = linesFrom(half);
        const std::string rawSaleId = tilva::domain::newSaleId();
        ++next;

        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(services.createSaleUseCase()->execute(input));
        const auto t1 = Clock::now();
        raw.record(rawLines, rawSaleId, shop);
        const auto t2 = Clock::now();

        const double useCase = std::chrono::duration<double>(t1 - t0).count();
        useCaseSeconds += useCase;
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Only the use case's time goes to the library; the raw time shows up in the counters
        // alone.
        state.SetIterationTime(useCase);
    }
    state.counters["raw_us"] = benchmark::Counter(rawSeconds * 1e6 / state.iterations());
    state.counters["usecase_us"] = benchmark::Counter(useCaseSeconds * 1e6 / state.iterations());
    // Divides the sums, not the single iterations: 0.24 s raw against 0.30 s for the use case
    // gives 0.8. The target of 0.7 lets the use case take up to about 1.43 times the raw time.
    state.counters["ratio"]
        = benchmark::Counter(useCaseSeconds > 0 ? rawSeconds / useCaseSeconds : 0);
    tilva::bench::targetAtLeast(state, "ratio", 0.7);
}
// UseManualTime makes the library take the time from SetIterationTime. The fixed 300 iterations
// add 600 sales per repetition, half of them by each side.
BENCHMARK(BM_RecordFiveLineSale)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CalculateStatsForPeriod30Days(benchmark::State &state)
{
    const DataSet &data = tilva::bench::ensureDataSet("usecases-stats", 5'000, 1'000'000);
    tilva::bench::BenchShop scope(data.dataDir);
    tilva::domain::SalesStatistics statistics(
        std::make_shared<tilva::storage::ProductRepositoryLocalImpl>(scope.database()),
        std::make_shared<tilva::storage::SaleRepositoryLocalImpl>(scope.database()));
    const tilva::common::Instant end = data.lastSale;
    // Counts back from the data set's last sale, not from today, so the period holds the same
    // sales whenever the benchmark is run.
    const tilva::common::Instant start = end - std::chrono::days(30);
    std::int64_t transactions = 0;
    for (auto _ : state) {
        const tilva::domain::PeriodStats stats
            = statistics.calculateStatsForPeriod(start, end, data.businessId);
        transactions = stats.transactions;
        benchmark::DoNotOptimize(stats);
    }
    state.counters["sales"] = benchmark::Counter(static_cast<double>(transactions));
}
BENCHMARK(BM_CalculateStatsForPeriod30Days)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The home screen's figures (today and the last seven days) on the largest shop, as they are
// read at start-up.
void BM_CalculateStatsHomeLargeShop(benchmark::State &state)
{
    const DataSet &data = tilva::bench::ensureDataSet("shop-50k-1m", 50'000, 1'000'000);
    tilva::bench::BenchShop scope(data.dataDir);
    tilva::domain::SalesStatistics statistics(
        std::make_shared<tilva::storage::ProductRepositoryLocalImpl>(scope.database()),
        std::make_shared<tilva::storage::SaleRepositoryLocalImpl>(scope.database()));
    std::int64_t transactions = 0;
    for (auto _ : state) {
        // The last sale's time is passed as the present moment, so the figures cover the end of
        // the data whatever the date of the run.
        const tilva::domain::DayWeekStats stats
            = statistics.calculateStats(data.businessId, data.lastSale);
        transactions = stats.weekTransactions;
        benchmark::DoNotOptimize(stats);
    }
    state.counters["week_sales"] = benchmark::Counter(static_cast<double>(transactions));
}
BENCHMARK(BM_CalculateStatsHomeLargeShop)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
