#include "domain/SalesFigures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace tilva::domain {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The three ways a sale line is valued: what it adds to the period's profit, to a chart point's
// profit and to a best seller's revenue. They differ on purpose where a number is missing, so a
// merge of the rules would change what the screens show.
TEST(SalesFiguresTest, ValuesOfALine)
{
    const Product product(ProductInit{.id = "p1", .name = "Riz", .price = 1000.0, .cost = 600.0});
    const Product noCost(ProductInit{.id = "p2", .name = "Sel", .price = 300.0});
    struct Case
    {
        const char *name;
        const Product *product;
        double quantity;
        double unitPrice;
        double profit;
        double chartProfit;
        double revenue;
    };
    const Case cases[] = {
        {"priced line", &product, 2, 900, 600, 600, 1800},
        {"no unit price: the current price", &product, 2, 0, 800, -1200, 2000},
        {"unit price not a number", &product, 2, kNaN, 800, -1200, 2000},
        {"negative unit price", &product, 1, -100, -700, -700, 1000},
        {"product no longer live", nullptr, 3, 500, 1500, 1500, 1500},
        {"product no longer live, no price", nullptr, 3, 0, 0, 0, 0},
        {"product without a cost", &noCost, 2, 300, 600, 600, 600},
        {"quantity not a number", &product, kNaN, 900, kNaN, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SoldLine line{c.product, c.quantity, c.unitPrice};
        if (std::isnan(c.profit))
            EXPECT_TRUE(std::isnan(profitOf(line)));
        else
            EXPECT_EQ(profitOf(line), c.profit);
        EXPECT_EQ(storedPriceProfitOf(line), c.chartProfit);
        EXPECT_EQ(lineRevenueOf(line), c.revenue);
    }
}

// Both ends of a period count; a sale without a time counts in none; a missing total adds 0.
TEST(SalesFiguresTest, WhichSalesCountAndWhatTheyAdd)
{
    const common::Instant start = common::fromMillis(1'700'000'000'000);
    const TimeRange period{start, start + std::chrono::hours(1)};
    const std::chrono::milliseconds ms(1);
    struct Case
    {
        std::optional<common::Instant> at;
        bool counts;
    };
    const Case cases[] = {{start - ms, false},
                          {start, true},
                          {period.end, true},
                          {period.end + ms, false},
                          {std::nullopt, false}};
    for (const Case &c : cases)
        EXPECT_EQ(countsIn(c.at, period), c.counts);

    EXPECT_EQ(revenueOf(Field<double>(2500.0)), 2500);
    EXPECT_EQ(revenueOf(Field<double>()), 0);
    EXPECT_EQ(revenueOf(Field<double>(kNaN)), 0);

    const std::vector<SoldLine> lines{{nullptr, 1, 400}};
    const std::vector<SoldSale> sales{
        {start, 400, lines}, {period.end + ms, 900, lines}, {std::nullopt, 100, lines}};
    EXPECT_EQ(periodFigures(sales, period),
              (PeriodStats{.sales = 400, .profit = 400, .transactions = 1}));
}

TEST(SalesFiguresTest, Averages)
{
    EXPECT_EQ(averageMargin({.sales = 2000, .profit = 500, .transactions = 2}), 25);
    EXPECT_EQ(averageMargin({.sales = 0, .profit = -50, .transactions = 1}), 0);
    EXPECT_EQ(averageSale(4500, 3), 1500);
    EXPECT_EQ(averageSale(0, 0), 0);
}

} // namespace
} // namespace tilva::domain
