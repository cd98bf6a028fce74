#include "domain/SalesStatistics.h"

#include "common/Logger.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <unordered_map>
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

// The first live product with an id, as a lookup by id finds it.
using ProductIndex = std::unordered_map<std::string, const Product *>;

ProductIndex indexById(const std::vector<Product> &products)
{
    ProductIndex byId;
    byId.reserve(products.size());
    for (const Product &product : products) {
        byId.emplace(product.id(), &product);
    }
    return byId;
}

PeriodStats sumPeriod(const std::vector<Sale> &sales, const ProductIndex &byId)
{
    PeriodStats stats;
    for (const Sale &sale : sales) {
        stats.sales += orZero(sale.total());
        for (const SaleLine &line : sale.items()) {
            const auto found = byId.find(line.productId);
            const Product *product = found == byId.end() ? nullptr : found->second;
            const double cost = product ? orZero(product->cost()) : 0;
            double unit = line.unitPrice;
            if (std::isnan(unit) || unit == 0) {
                unit = product ? orZero(product->price()) : 0;
            }
            stats.profit += (unit - cost) * line.quantity;
        }
    }
    stats.transactions = static_cast<std::int64_t>(sales.size());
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
        const std::vector<Product> products = products_->findAll(businessId);
        const std::vector<Sale> sales = sales_->findByDateRange(start, end, businessId);
        return sumPeriod(sales, indexById(products));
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
    // Both periods are valued over one reading of the catalogue: it is the larger read of the
    // two on a shop with many products.
    std::vector<Product> products;
    ProductIndex byId;
    try {
        products = products_->findAll(businessId);
        byId = indexById(products);
    } catch (const std::exception &error) {
        common::logger().error("Erreur calcul statistiques:", error);
        return {};
    }
    const auto period = [&](common::Instant start) -> PeriodStats {
        try {
            return sumPeriod(sales_->findByDateRange(start, now, businessId), byId);
        } catch (const std::exception &error) {
            common::logger().error("Erreur calcul statistiques:", error);
            return {};
        }
    };
    const PeriodStats today = period(startOfToday);
    const PeriodStats week = period(weekStart);
    return {
        .todaySales = today.sales,
        .todayProfit = today.profit,
        .todayTransactions = today.transactions,
        .weekSales = week.sales,
        .weekProfit = week.profit,
        .weekTransactions = week.transactions,
    };
}

} // namespace tilva::domain
