#pragma once

#include "app/Shop.h"
#include "common/Time.h"
#include "storage/DatabaseService.h"
#include "sync/ApiClient.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace tilva::bench {

struct DataSetOptions
{
    // The sales are spread evenly over this many days, up to the time of generation: with the
    // default 1 000 000 sales that is about 500 a day, so 30 days hold about 15 000 sales.
    int days = 2000;
    int linesPerSale = 3;
    int categories = 12;
    std::uint64_t seed = 20250301;
    // A data set older than this is made afresh, so that windows counted back from now stay
    // filled; within it the stored one is reused.
    std::chrono::hours maxAge{24};
};

// A generated shop: one business with its administrator and three cashiers, the products and
// the sales, in a data folder holding `tilva.db` with the application's own schema.
struct DataSet
{
    std::filesystem::path dataDir;
    std::filesystem::path dbFile;
    std::string businessId;
    std::string adminId;
    std::vector<std::string> cashierIds;
    // The first few products, in the order they were generated.
    std::vector<std::string> productIds;
    std::vector<std::string> categories;
    std::size_t products = 0;
    std::size_t sales = 0;
    // created_at of the first and the last sale (the last is the time of generation).
    common::Instant firstSale{};
    common::Instant lastSale{};
};

// The data set `name` under TILVA_BINARY_DIR/bench-data/<name>: reused when it was made with
// the same parameters (a stamp file records them) and is not older than options.maxAge,
// otherwise made afresh, which takes a few seconds per million sales. Deterministic for a
// seed: the same products, sales and identifiers every time, only the times follow the
// moment of generation. Every sale has options.linesPerSale lines and a total equal to the sum
// of its lines; prices are whole francs. Throws std::runtime_error when it cannot be made.
DataSet ensureDataSet(const std::string &name, std::size_t products, std::size_t sales,
                      const DataSetOptions &options = {});

// Gives a raw connection the settings the application's connections have (the busy timeout,
// the WAL journal, synchronous=FULL, memory-mapped reads), so that a raw side of a comparison
// does the same work as the bridge. Throws std::runtime_error when SQLite refuses one.
void applyConnectionSettings(sqlite3 *db);

// The shop of a data folder for a benchmark's length, built as the program builds it over a
// workspace of that folder (its downloads go there too); nothing is read from or set in the
// environment.
class BenchShop
{
public:
    explicit BenchShop(const std::filesystem::path &dir,
                       std::string apiUrl = sync::ApiClient::kDefaultBaseUrl);

    app::Shop &shop() { return *shop_; }
    // The folder's database service, for the shop's length.
    storage::DatabaseService &database() { return shop_->database(); }

private:
    std::unique_ptr<app::Shop> shop_;
};

} // namespace tilva::bench
