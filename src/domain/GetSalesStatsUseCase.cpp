/*
 * Sums a business's sales and profits for today and for the last seven days. Both ranges end at
 * the same instant, read once when the caller gives none, and both are valued with one cost table
 * built from the products.
 */
#include "domain/GetSalesStatsUseCase.h"

#include <chrono>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tilva::domain {

GetSalesStatsUseCase::GetSalesStatsUseCase(std::shared_ptr<SaleRepository> sales,
                                           std::shared_ptr<ProductRepository> products)
    : sales_(std::move(sales))
    , products_(std::move(products))
{}

DayWeekStats GetSalesStatsUseCase::execute(const std::string &businessId)
{
    return execute(businessId, common::now());
}

DayWeekStats GetSalesStatsUseCase::execute(const std::string &businessId, common::Instant now)
{
    const common::Instant startOfToday = common::startOfLocalDay(now);
    // The week slides back from the given instant, while today starts at local midnight, so
    // today's sales are counted in both.
    const common::Instant weekStart = now - std::chrono::milliseconds(kWeekMillis);

    const std::vector<Sale> today = sales_->findByDateRange(startOfToday, now, businessId);
    const std::vector<Sale> week = sales_->findByDateRange(weekStart, now, businessId);
    std::unordered_map<std::string, double> costs;
    for (const Product &product : products_->findAll(businessId)) {
        // A null cost enters the table as 0, which keeps that product distinct from one missing
        // from the table.
        costs.emplace(product.id(), product.cost().valueOr(0.0));
    }

    auto sum = [&costs](const std::vector<Sale> &sales, double &amount, double &profit) {
        for (const Sale &sale : sales) {
            // A sale without a total adds nothing here but still counts as a transaction below.
            amount += sale.total().valueOr(0.0);
            profit += sale.calculateProfit(costs);
        }
    };
    DayWeekStats stats;
    sum(today, stats.todaySales, stats.todayProfit);
    sum(week, stats.weekSales, stats.weekProfit);
    stats.todayTransactions = static_cast<std::int64_t>(today.size());
    stats.weekTransactions = static_cast<std::int64_t>(week.size());
    return stats;
}

} // namespace tilva::domain
