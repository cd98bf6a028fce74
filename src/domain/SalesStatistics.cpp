#include "domain/SalesStatistics.h"

#include "common/Logger.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tilva::domain {

namespace {

// 0 for a value that is missing, null or not a number, as the figures count it.
double orZero(const Field<double> &field)
{
    const double value = field.valueOr(0.0);
    return std::isnan(value) ? 0 : value;
}

// The live products of the business that the lines of these sales name, by id. Only those are
// read: a shop's catalogue can be tens of thousands of products, a period's lines name few.
using ProductIndex = std::unordered_map<std::string, Product>;

ProductIndex productsOf(ProductRepository &repository, const std::vector<Sale> &sales,
                        const std::string &businessId)
{
    std::unordered_set<std::string> ids;
    for (const Sale &sale : sales) {
        for (const SaleLine &line : sale.items()) {
            ids.insert(line.productId);
        }
    }
    std::vector<Product> products
        = repository.findByIds(std::vector<std::string>(ids.begin(), ids.end()), businessId);
    ProductIndex index;
    index.reserve(products.size());
    for (Product &product : products) {
        std::string id = product.id();
        index.emplace(std::move(id), std::move(product));
    }
    return index;
}

// The figures of the sales created at `from` or later (all of them without `from`).
PeriodStats sumPeriod(const std::vector<Sale> &sales, const ProductIndex &index,
                      std::optional<common::Instant> from = std::nullopt)
{
    PeriodStats stats;
    for (const Sale &sale : sales) {
        if (from && !(sale.createdAt().hasValue() && sale.createdAt().value() >= *from)) {
            continue;
        }
        ++stats.transactions;
        stats.sales += orZero(sale.total());
        for (const SaleLine &line : sale.items()) {
            const auto found = index.find(line.productId);
            const Product *product = found == index.end() ? nullptr : &found->second;
            const double cost = product ? orZero(product->cost()) : 0;
            double unit = line.unitPrice;
            if (std::isnan(unit) || unit == 0) {
                unit = product ? orZero(product->price()) : 0;
            }
            stats.profit += (unit - cost) * line.quantity;
        }
    }
    return stats;
}

} // namespace

SalesStatistics::SalesStatistics(std::shared_ptr<ProductRepository> products,
                                 std::shared_ptr<SaleRepository> sales)
    : products_(std::move(products))
    , sales_(std::move(sales))
{}

PeriodStats SalesStatistics::calculateStatsForPeriod(common::Instant start, common::Instant end,
                                                     const std::string &businessId)
{
    try {
        const std::vector<Sale> sales = sales_->findByDateRange(start, end, businessId);
        return sumPeriod(sales, productsOf(*products_, sales, businessId));
    } catch (const std::exception &error) {
        common::logger().error("Erreur calcul statistiques:", error);
        return {};
    }
}

DayWeekStats SalesStatistics::calculateStats(const std::string &businessId)
{
    return calculateStats(businessId, common::now());
}

DayWeekStats SalesStatistics::calculateStats(const std::string &businessId, common::Instant now)
{
    const common::Instant startOfToday = common::startOfLocalDay(now);
    const common::Instant weekStart = now - std::chrono::milliseconds(kWeekMillis);
    try {
        // Local midnight is never more than a day back, so today lies inside the week: one
        // read of the week's sales serves both periods.
        const std::vector<Sale> week = sales_->findByDateRange(weekStart, now, businessId);
        const ProductIndex index = productsOf(*products_, week, businessId);
        const PeriodStats todayStats = sumPeriod(week, index, startOfToday);
        const PeriodStats weekStats = sumPeriod(week, index);
        return {
            .todaySales = todayStats.sales,
            .todayProfit = todayStats.profit,
            .todayTransactions = todayStats.transactions,
            .weekSales = weekStats.sales,
            .weekProfit = weekStats.profit,
            .weekTransactions = weekStats.transactions,
        };
    } catch (const std::exception &error) {
        common::logger().error("Erreur calcul statistiques:", error);
        return {};
    }
}

} // namespace tilva::domain
