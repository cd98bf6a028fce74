/*
 * Checks the sales figures for a free period, for today and for the last seven days. Sales are
 * saved straight through the repository at chosen times, then SalesStatistics reads them with the
 * products and gives totals, profit and number of transactions. Profit depends on the product as
 * it is when the figures are asked for, so removing a product changes the figures of past sales.
 * Most tests pass now explicitly, and the boundary tests use fixed local times so that the result
 * does not hang on when they run.
 */
#include "UseCaseTestSupport.h"

#include "domain/Identifiers.h"
#include "domain/SalesStatistics.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tilva::domain::test {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;

class SalesStatisticsTest : public UseCaseTest
{
protected:
    // A sale of `quantity` units of the product at `unitPrice`, recorded at `at`.
    Sale saleAt(common::Instant at, const Product &product, double quantity, double unitPrice,
                std::optional<double> subtotal = std::nullopt)
    {
        // The amount serves as both the line's subtotal and the sale's total. A given subtotal
        // replaces quantity times price, which a line with a unit price of 0 needs to keep a
        // total.
        const double amount = subtotal.value_or(quantity * unitPrice);
        // Saved without CreateSaleUseCase, which would not let the test pick the time and would
        // check the stock.
        return sales_->save(Sale({
            .id = newSaleId(),
            .items = {SaleLine{.productId = product.id(),
                               .productName = product.name(),
                               .quantity = quantity,
                               .unitPrice = unitPrice,
                               .subtotal = amount}},
            .total = amount,
            .paymentMethod = "cash",
            .businessId = kBusiness,
            .createdAt = at,
        }));
    }

    SalesStatistics statistics() { return SalesStatistics(products_, sales_); }
};

// A deleted product's lines count as pure profit (cost 0) in the period figures.
TEST_F(SalesStatisticsTest, ProfitBeforeAndAfterTheProductIsDeleted)
{
    const Product product = addProduct("Savon", 1000, 600, 20);
    const common::Instant now = common::now();
    saleAt(now - minutes(1), product, 2, 1000);

    // Profit is 2 × (1000 - 600) = 800.
    EXPECT_EQ(statistics().calculateStatsForPeriod(now - hours(1), now, kBusiness),
              (PeriodStats{.sales = 2000, .profit = 800, .transactions = 1}));
    // Only the week is checked here: just after midnight, a sale one minute old belongs to
    // yesterday and would be missing from today's figures.
    EXPECT_EQ(statistics().calculateStats(kBusiness, now).weekProfit, 800);

    // With the product gone there is no cost to subtract, so the same sale now gives 2 × 1000 =
    // 2000 of profit. The sales total and the count come from the sale and do not move.
    products_->remove(product.id());
    EXPECT_EQ(statistics().calculateStatsForPeriod(now - hours(1), now, kBusiness).profit, 2000);
    const DayWeekStats stats = statistics().calculateStats(kBusiness, now);
    EXPECT_EQ(stats.weekProfit, 2000);
    EXPECT_EQ(stats.weekSales, 2000);
    EXPECT_EQ(stats.weekTransactions, 1);
}

// A line without a unit price is valued at the product's current price in the period figures.
TEST_F(SalesStatisticsTest, LineWithoutUnitPriceTakesTheCurrentPrice)
{
    const Product product = addProduct("Thé", 700, 400, 20);
    const common::Instant now = common::now();
    // The unit price is 0, so the total of 2100 is given by hand. The profit then uses the current
    // price: 3 × (700 - 400) = 900.
    saleAt(now - minutes(5), product, 3, 0, 2100);
    EXPECT_EQ(statistics().calculateStatsForPeriod(now - hours(1), now, kBusiness),
              (PeriodStats{.sales = 2100, .profit = 900, .transactions = 1}));
    EXPECT_EQ(statistics().calculateStats(kBusiness, now).weekProfit, 900);
}

TEST_F(SalesStatisticsTest, EmptyPeriodGivesZeros)
{
    const common::Instant now = common::now();
    EXPECT_EQ(statistics().calculateStatsForPeriod(now - hours(24), now, kBusiness), PeriodStats{});
    // Called without a time, which the method accepts. With no sale stored, the result is the same
    // at any moment.
    EXPECT_EQ(statistics().calculateStats(kBusiness), DayWeekStats{});
    EXPECT_EQ(statistics().today(kBusiness, now), PeriodStats{});
}

// Today starts at local midnight; run in a zone east of UTC a UTC midnight would move it.
TEST_F(SalesStatisticsTest, TodayRunsFromLocalMidnight)
{
    const Product product = addProduct("Pain", 100, 60, 1000);
    // The last millisecond of 28 February, one step before the day under test begins.
    saleAt(common::fromLocal(2025, 2, 28, 23, 59, 59, 999), product, 1, 100);
    saleAt(common::fromLocal(2025, 3, 1, 0, 0, 0, 0), product, 2, 100);
    saleAt(common::fromLocal(2025, 3, 1, 23, 59), product, 3, 100);

    struct Case
    {
        common::Instant now;
        std::int64_t today;
        double todaySales;
        double todayProfit;
    };
    // At both times late on 1 March, today holds the sales of 2 and 3 units: 5 × 100 = 500 of
    // sales and 5 × (100 - 60) = 200 of profit. One millisecond after the second time a new day
    // starts and today is back to zero.
    const Case cases[] = {
        {common::fromLocal(2025, 3, 1, 23, 59, 30), 2, 500, 200},
        {common::fromLocal(2025, 3, 1, 23, 59, 59, 999), 2, 500, 200},
        {common::fromLocal(2025, 3, 2, 0, 0, 0, 0), 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(common::toIso(c.now));
        const DayWeekStats byFunction = statistics().calculateStats(kBusiness, c.now);
        EXPECT_EQ(byFunction.todayTransactions, c.today);
        EXPECT_EQ(byFunction.todaySales, c.todaySales);
        // The change of day does not touch the week: all three sales stay within seven days of
        // each of these times.
        EXPECT_EQ(byFunction.weekTransactions, 3);
        EXPECT_EQ(byFunction.todayProfit, c.todayProfit);
        // The home screen's reading of today gives the same figures.
        EXPECT_EQ(
            statistics().today(kBusiness, c.now),
            (PeriodStats{.sales = c.todaySales, .profit = c.todayProfit, .transactions = c.today}));
    }
}

// The week is counted back from now, not from midnight, and both ends count.
TEST_F(SalesStatisticsTest, WeekBoundaries)
{
    const Product product = addProduct("Lait", 500, 300, 1000);
    const common::Instant now = common::fromLocal(2025, 3, 10, 12, 0);
    // The quantities 1, 2, 4, 8 and 16 are powers of two, so each sum of units can come from one
    // set of sales only. The total of 11 units shows that the sales of 1, 2 and 8 count, and that
    // those one minute too old and one millisecond too late do not.
    saleAt(now - hours(24 * 6 + 23), product, 1, 500);
    saleAt(now - milliseconds(kWeekMillis), product, 2, 500);
    saleAt(now - milliseconds(kWeekMillis) - minutes(1), product, 4, 500);
    saleAt(now, product, 8, 500);
    saleAt(now + milliseconds(1), product, 16, 500);

    const DayWeekStats byFunction = statistics().calculateStats(kBusiness, now);
    EXPECT_EQ(byFunction.weekTransactions, 3);
    EXPECT_EQ(byFunction.weekSales, (1 + 2 + 8) * 500);
    EXPECT_EQ(byFunction.weekProfit, (1 + 2 + 8) * 200);
    // The sale one millisecond after now falls on the same day but is still left out of today.
    EXPECT_EQ(byFunction.todayTransactions, 1);
    // The shared range for seven days has to give the same bounds as calculateStats, or two
    // screens could show different weeks.
    const TimeRange week = TimeRange::lastSevenDays(now);
    EXPECT_EQ(statistics().calculateStatsForPeriod(week.start, week.end, kBusiness),
              (PeriodStats{.sales = byFunction.weekSales,
                           .profit = byFunction.weekProfit,
                           .transactions = byFunction.weekTransactions}));
}

} // namespace
} // namespace tilva::domain::test
