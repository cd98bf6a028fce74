// A till recording sales loses its power again and again, at whatever point the recording has
// reached: what the next start finds is whole sales, each with its number and its movements.
#include "UseCaseTestSupport.h"

#include "domain/CreateSaleUseCase.h"
#include "domain/Till.h"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace tilva::domain::test {
namespace {

constexpr int kKills = 1000;
constexpr double kOpeningStock = 1'000'000;
// Long enough to cover a sale or two on a loaded machine, so that the kills fall anywhere
// in it: reading the stock, writing the sale, its movements, the commit.
constexpr int kLongestDelayMicroseconds = 4000;

// A seed of its own at each run, so that the runs together try many kill points; the one of
// a failing run is in its message, and TILVA_KILL_SEED replays it.
std::uint32_t killSeed()
{
    if (const char *given = std::getenv("TILVA_KILL_SEED")) {
        return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    }
    return std::random_device{}();
}

class SaleKillTest : public UseCaseTest
{
protected:
    // The i-th sale of a child: one to all of the products, in quantities 1 to 3, so that
    // sales differ in how many movements they write.
    CreateSaleInput nthSale(std::size_t i) const
    {
        CreateSaleInput input{
            .paymentMethod = "cash", .cashierId = "cashier-1", .businessId = kBusiness};
        const std::size_t lines = 1 + i % products.size();
        for (std::size_t p = 0; p < lines; ++p) {
            const double quantity = static_cast<double>(1 + (i + p) % 3);
            input.items.push_back({.productId = products[p].id(),
                                   .productName = products[p].name(),
                                   .quantity = quantity,
                                   .unitPrice = 500,
                                   .subtotal = Json(500 * quantity)});
        }
        return input;
    }

    // Opens the file itself, as a till starting up does, and records sales until killed,
    // writing one byte to `done` after each.
    [[noreturn]] void recordUntilKilled(int done)
    {
        try {
            storage::DatabaseService own(dir_);
            CreateSaleUseCase create(
                std::make_shared<storage::SaleRepositoryLocalImpl>(own),
                std::make_shared<storage::ProductRepositoryLocalImpl>(own),
                std::make_shared<storage::TillRepositoryLocalImpl>(own),
                std::make_shared<storage::StockMovementRepositoryLocalImpl>(own),
                std::make_shared<storage::DatabaseTransactionRunner>(own));
            for (std::size_t i = 0;; ++i) {
                create.execute(nthSale(i));
                const char byte = 1;
                if (write(done, &byte, 1) != 1) {
                    _exit(2);
                }
            }
        } catch (const std::exception &error) {
            std::fprintf(stderr, "recording failed: %s\n", error.what());
        }
        _exit(1);
    }

    std::vector<Product> products;
};

TEST_F(SaleKillTest, AThousandKillsLeaveGaplessNumbersAndEverySaleWithItsMovements)
{
    const std::uint32_t seed = killSeed();
    SCOPED_TRACE("TILVA_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, kLongestDelayMicroseconds);
    for (const char *name : {"Riz", "Huile", "Sucre", "Savon"}) {
        products.push_back(addProduct(name, 500, 300, kOpeningStock));
    }

    for (int round = 0; round < kKills; ++round) {
        // No connection may cross the fork: the child opens the file itself.
        database().close();
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            recordUntilKilled(done[1]);
        }
        close(done[1]);
        // Once the first sale is in, the child is in its loop: the kill falls somewhere in
        // the sales that follow.
        char byte = 0;
        const bool recorded = read(done[0], &byte, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(done[0]);
        ASSERT_TRUE(recorded) << "round " << round << ": the child recorded nothing";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child ended on its own, status " << status;
    }

    // The next sale here takes the number after the last one kept.
    const Sale last = CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_)
                          .execute(nthSale(0));
    storage::DatabaseService &db = database().ready();
    EXPECT_EQ(db.query("PRAGMA integrity_check").front()["integrity_check"].text(), "ok");

    const storage::DbRows numbers = db.query("SELECT number FROM sales ORDER BY number");
    ASSERT_GE(numbers.size(), static_cast<std::size_t>(kKills + 1));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "C1-%06zu", i + 1);
        ASSERT_EQ(numbers[i]["number"].text(), expected);
    }
    EXPECT_EQ(last.number().valueOr(std::string()), numbers.back()["number"].text());
    EXPECT_EQ(scalar("SELECT last FROM till_counters WHERE sequence = '"
                     + std::string(kSaleSequence) + "'"),
              static_cast<std::int64_t>(numbers.size()));

    // Every line of every sale has its movement, and a sale has no other.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales s, json_each(s.items) l WHERE NOT EXISTS "
                     "(SELECT 1 FROM stock_movements m WHERE m.source_id = s.id AND m.kind = "
                     "'sale' AND m.product_id = json_extract(l.value, '$.productId') AND m.delta "
                     "= -json_extract(l.value, '$.quantity'))"),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales s WHERE (SELECT COUNT(*) FROM stock_movements m "
                     "WHERE m.source_id = s.id) != json_array_length(s.items)"),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE kind != 'opening' AND "
                     "(source_id IS NULL OR source_id NOT IN (SELECT id FROM sales))"),
              0);
    // The stock is the sum of the movements, and that sum is the opening less what was sold.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products p WHERE p.stock != (SELECT SUM(delta) FROM "
                     "stock_movements m WHERE m.product_id = p.id)"),
              0);
    for (const Product &product : products) {
        SCOPED_TRACE(product.name());
        const std::int64_t sold
            = scalar("SELECT COALESCE(SUM(json_extract(l.value, '$.quantity')), 0) FROM sales s, "
                     "json_each(s.items) l WHERE json_extract(l.value, '$.productId') = '"
                     + product.id() + "'");
        EXPECT_EQ(stockOf(product.id()), kOpeningStock - static_cast<double>(sold));
    }
}

} // namespace
} // namespace tilva::domain::test
