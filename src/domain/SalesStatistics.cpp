/*
 * Feeds the rules of SalesFigures with data from the sale, refund and product repositories. Period
 * figures follow one path: read the sales and refunds of the range, fetch the products their lines
 * name, index them in a ProductLookup, lay the lines out in a SoldSales, then sum and deduct.
 * Failures on that path are logged and become zeros, whereas summarize() and refunded() let
 * exceptions reach the caller.
 */
#include "domain/SalesStatistics.h"

#include "common/Logger.h"

#include <exception>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tilva::domain {

namespace {

// The live products of the business that the lines of these sales name. Only those are read:
// a shop's catalogue can be tens of thousands of products, a period's lines name few.
std::vector<Product> productsOf(ProductRepository &repository, const std::vector<Sale> &sales,
                                const std::vector<Refund> &refunds, const std::string &businessId)
{
    // A set, so that a product named by many lines is asked for once.
    std::unordered_set<std::string> ids;
    for (const Sale &sale : sales) {
        for (const SaleLine &line : sale.items())
            ids.insert(line.productId);
    }
    // A refund may belong to a sale made before the period, whose products no sale read here
    // names; without them its lines would be deducted at cost 0.
    for (const Refund &refund : refunds) {
        for (const RefundLine &line : refund.lines())
            ids.insert(line.productId);
    }
    return repository.findByIds(std::vector<std::string>(ids.begin(), ids.end()), businessId);
}

} // namespace

SalesStatistics::SalesStatistics(std::shared_ptr<ProductRepository> products,
                                 std::shared_ptr<SaleRepository> sales,
                                 std::shared_ptr<RefundRepository> refunds)
    : products_(std::move(products))
    , sales_(std::move(sales))
    , refunds_(std::move(refunds))
{}

// Gives an empty list when there is no refund repository, so the callers deduct nothing without
// testing for it.
std::vector<Refund> SalesStatistics::refundsIn(const std::string &businessId, common::Instant start,
                                               common::Instant end) const
{
    return refunds_ ? refunds_->findByDateRange(businessId, start, end) : std::vector<Refund>{};
}

PeriodStats SalesStatistics::calculateStatsForPeriod(common::Instant start, common::Instant end,
                                                     const std::string &businessId)
{
    try {
        const std::vector<Sale> read = sales_->findByDateRange(start, end, businessId);
        const std::vector<Refund> refunds = refundsIn(businessId, start, end);
        // The lookup and the sold lines point into this vector, so it must be declared before them
        // and stay unchanged until the sum is done.
        const std::vector<Product> products = productsOf(*products_, read, refunds, businessId);
        const ProductLookup lookup(products);
        const SoldSales sold(read, lookup);
        return deductRefunds(periodFigures(sold.sales(), {start, end}), refunds, lookup,
                             {start, end});
    } catch (const std::exception &error) {
        common::logger().error("Erreur calcul statistiques:", error);
        // The caller gets the same zeros as for a period without sales; the log alone tells them
        // apart.
        return {};
    }
}

PeriodStats SalesStatistics::today(const std::string &businessId, common::Instant now)
{
    const TimeRange period = TimeRange::today(now);
    return calculateStatsForPeriod(period.start, period.end, businessId);
}

DayWeekStats SalesStatistics::calculateStats(const std::string &businessId)
{
    // The clock is read once and passed on, so that today and the week end at the same instant.
    return calculateStats(businessId, common::now());
}

DayWeekStats SalesStatistics::calculateStats(const std::string &businessId, common::Instant now)
{
    const TimeRange week = TimeRange::lastSevenDays(now);
    try {
        // Local midnight is never more than a day back, so today lies inside the week: one
        // read of the week's sales serves both periods.
        const std::vector<Sale> read = sales_->findByDateRange(week.start, week.end, businessId);
        const std::vector<Refund> refunds = refundsIn(businessId, week.start, week.end);
        // Products are fetched for the whole week, which covers today's lines as well.
        const std::vector<Product> products = productsOf(*products_, read, refunds, businessId);
        const ProductLookup lookup(products);
        const SoldSales sold(read, lookup);
        const TimeRange today = TimeRange::today(now);
        // Today is picked out of the week's data by countsIn(), for sales and refunds alike. Sales
        // of 100 today with a refund of 300 for an older sale give −200.
        const PeriodStats todayStats
            = deductRefunds(periodFigures(sold.sales(), today), refunds, lookup, today);
        const PeriodStats weekStats
            = deductRefunds(periodFigures(sold.sales(), week), refunds, lookup, week);
        // The refunded amounts are not carried over on their own; they show only as lower sales
        // and profit.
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

// The optional bounds go to the repository untouched, and what it returns is summed without a
// further date check.
double SalesStatistics::refunded(const std::string &businessId,
                                 std::optional<common::Instant> start,
                                 std::optional<common::Instant> end)
{
    double total = 0;
    if (refunds_) {
        for (const Refund &refund : refunds_->findByDateRange(businessId, start, end))
            total += refund.total();
    }
    return total;
}

SaleSummary SalesStatistics::summarize(const std::string &businessId,
                                       std::optional<common::Instant> start,
                                       std::optional<common::Instant> end)
{
    // A failed read of either raises, as the sales' own read does: never a total of 0 told
    // as the period's.
    SaleSummary summary = sales_->summarize(businessId, start, end);
    // Only the total is lowered: three sales worth 900 with 200 refunded give a count of 3 and a
    // total of 700.
    summary.total -= refunded(businessId, start, end);
    return summary;
}

} // namespace tilva::domain
