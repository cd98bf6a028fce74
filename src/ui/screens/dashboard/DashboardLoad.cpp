#include "ui/screens/dashboard/DashboardLoad.h"

#include "ui/screens/products/LowStockToasts.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>

namespace tilva::ui {

namespace {

// The check warns through the notifier it is given; it keeps no hold on it beyond the call.
bool createdIn(const SoldSale &sale, const TimeRange &period)
{
    return domain::countsIn(sale.at, period);
}

// The period's sales among those read. Read newest first, they are one run of the list; should
// the list be out of order, they are gathered, in their order, into `gathered`.
std::span<const SoldSale> periodPart(std::span<const SoldSale> read, const TimeRange &period,
                                     std::vector<SoldSale> &gathered)
{
    const auto newerFirst = [](const SoldSale &a, const SoldSale &b) {
        return a.at.value_or(common::Instant{}) > b.at.value_or(common::Instant{});
    };
    if (std::is_sorted(read.begin(), read.end(), newerFirst)) {
        const auto first = std::find_if(read.begin(), read.end(),
                                        [&](const SoldSale &s) { return createdIn(s, period); });
        const auto last = std::find_if(first, read.end(),
                                       [&](const SoldSale &s) { return !createdIn(s, period); });
        return {first, last};
    }
    std::copy_if(read.begin(), read.end(), std::back_inserter(gathered),
                 [&](const SoldSale &s) { return createdIn(s, period); });
    return gathered;
}

} // namespace

DashboardData loadDashboard(domain::ProductRepository &products, domain::SaleRepository &sales,
                            const std::string &businessId, const TimeRange &period,
                            domain::RefundRepository *refunds)
{
    DashboardData data;
    const std::vector<domain::Product> catalogue = products.findAll(businessId);
    const ProductLookup lookup = lookupOf(catalogue);

    data.lowStock = lowStockOf(catalogue, DashboardData::kLowStockShown);
    data.low = LowStockToasts::lowOf(catalogue);

    data.chart = chartPoints(period);
    const TimeRange charted = chartRange(data.chart);
    // One read over the period and the chart's days together; each part takes its own.
    const std::vector<domain::Sale> read = sales.findByDateRange(
        std::min(period.start, charted.start), std::max(period.end, charted.end), businessId);
    const SoldSales sold(read, lookup);
    addSales(data.chart, sold.sales());

    std::vector<SoldSale> gathered;
    const std::span<const SoldSale> inPeriod = periodPart(sold.sales(), period, gathered);
    data.figures = domain::periodFigures(inPeriod, period);
    if (refunds) {
        const std::vector<domain::Refund> given
            = refunds->findByDateRange(businessId, period.start, period.end);
        data.figures = domain::deductRefunds(data.figures, given, lookup, period);
    }
    data.topProducts = topProducts(inPeriod);
    data.busyParts = busyParts(inPeriod);
    return data;
}

} // namespace tilva::ui
