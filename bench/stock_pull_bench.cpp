// A pull bringing other tills' sales: each movement stored as the pull stores it (read from its
// wire form, in the pull's one transaction, under a savepoint of its own), its product's stock
// recomputed with it. The time per movement must not grow with the size of the pull.
#include "app/Shop.h"
#include "common/Time.h"
#include "domain/Identifiers.h"
#include "domain/Product.h"
#include "domain/StockMovement.h"
#include "generator/DataSetGenerator.h"
#include "storage/DatabaseTransactionRunner.h"
#include "sync/RecordKinds.h"
#include "sync/SyncRecordForms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Stamped on the products and on the movements alike, so the pulled records belong to the same
// business as the stock they change.
constexpr const char *kBusiness = "bus_1700000000000";
// A small shop's catalogue: at 100 000 movements each product has a thousand.
constexpr int kProducts = 100;

// Owns a uniquely named folder under the system's temporary directory and deletes it with all its
// contents when destroyed. Copying is deleted because two owners would both remove the same
// folder.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string that
        // ends in them, and the path can be taken from it only after the call.
        std::string pattern
            = (std::filesystem::temp_directory_path() / "tilva-pull-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        path = pattern;
    }
    ~TempFolder()
    {
        // With an error_code, a failed removal is reported in ec instead of thrown as a
        // filesystem_error, which would end the program if it left a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::filesystem::path path;
};

// The wire forms of `count` sale movements of another till, oldest first as the server sends
// them, spread evenly over the products.
tilva::Json pulledMovements(const std::vector<std::string> &products, std::int64_t count)
{
    // Starting a day back keeps every time in the past: 100 000 movements one millisecond apart
    // span only 100 seconds.
    const tilva::common::Instant start = tilva::common::now() - std::chrono::hours(24);
    tilva::Json list = tilva::Json::array();
    for (std::int64_t i = 0; i < count; ++i) {
        const auto at = start + std::chrono::milliseconds(i);
        // Products are dealt in turn, so with 100 of them movements 0, 100 and 200 touch the same
        // one. Three successive movements share a sale: 0 to 2 belong to sale_0, 3 to 5 to sale_1.
        list.push_back(tilva::sync::stockMovementToWire(tilva::domain::StockMovement({
            .id = tilva::domain::newMovementId(),
            .businessId = kBusiness,
            .productId = products[static_cast<std::size_t>(i) % products.size()],
            .delta = -1,
            .kind = std::string(tilva::domain::kMovementSale),
            .sourceId = "sale_" + std::to_string(i / 3),
            .cashierId = std::string("usr_other"),
            .tillId = std::string("till_other"),
            .createdAt = at,
            .updatedAt = at,
        })));
    }
    return list;
}

void BM_StockRecomputationOnPull(benchmark::State &state)
{
    const std::int64_t count = state.range(0);
    double seconds = 0;
    for (auto _ : state) {
        // Each iteration builds a new shop, so the stock starts again at 1 000 000 and no movement
        // from an earlier pull is there to be summed.
        state.PauseTiming();
        // Declared before the shop's scope so that it is destroyed after it: the folder goes only
        // once the shop is closed.
        TempFolder folder;
        tilva::bench::BenchShop scope(folder.path);
        tilva::app::Shop &shop = scope.shop();
        std::vector<std::string> products;
        for (int p = 0; p < kProducts; ++p) {
            products.push_back(shop.productRepository()
                                   ->save(tilva::domain::Product({
                                       .id = tilva::domain::newProductId(),
                                       .name = "Produit " + std::to_string(p),
                                       .price = 500,
                                       .cost = 300,
                                       .stock = 1'000'000,
                                       .businessId = kBusiness,
                                   }))
                                   .id());
        }
        const tilva::Json pulled = pulledMovements(products, count);
        // The repositories are passed by position, so their order here must follow that of
        // SyncRepositories.
        const tilva::sync::SyncRepositories repositories{*shop.businessRepository(),
                                                         *shop.productRepository(),
                                                         *shop.saleRepository(),
                                                         *shop.cashierRepository(),
                                                         *shop.tillRepository(),
                                                         *shop.stockMovementRepository(),
                                                         *shop.refundRepository(),
                                                         *shop.customerRepository(),
                                                         *shop.customerPaymentRepository(),
                                                         *shop.cashRepository(),
                                                         *shop.stockDocumentRepository()};
        const tilva::sync::RecordKind &kind = *tilva::sync::findRecordKind("stockMovements");
        tilva::storage::DatabaseTransactionRunner transactions(scope.database());
        state.ResumeTiming();

        // This clock feeds the counter and covers the outer run from start to return, so the work
        // of ending the transaction counts while building and checking the shop does not.
        const auto t0 = std::chrono::steady_clock::now();
        transactions.run([&] {
            for (const tilva::Json &record : pulled) {
                transactions.run([&] { kind.store(repositories, record); });
            }
        });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        state.PauseTiming();
        const auto left = shop.productRepository()->findById(products.front());
        // Each movement takes one unit, so 10 000 over 100 products leave 999 900 and 100 000
        // leave 999 000. The division is exact only while the count is a multiple of kProducts. A
        // product without a stock reads as -1 and fails the check.
        if (!left
            || left->stock().valueOr(-1) != static_cast<double>(1'000'000 - count / kProducts)) {
            state.SkipWithError("the pulled movements did not reach the stock");
        }
        state.ResumeTiming();
    }
    // Total seconds over all movements stored: 2 s for 100 000 gives 20. Similar figures in both
    // rows mean the cost per movement does not depend on the pull's size.
    state.counters["us_per_movement"] = benchmark::Counter(
        seconds * 1e6 / static_cast<double>(count * static_cast<std::int64_t>(state.iterations())));
}
BENCHMARK(BM_StockRecomputationOnPull)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
