#include "ui/screens/dashboard/DashboardLoad.h"

#include "ui/screens/products/LowStockToasts.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>

namespace tilva::ui {

namespace {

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

TimeRange dashboardReadRange(const TimeRange &period)
{
    const TimeRange charted = chartRange(chartPoints(period));
    return {std::min(period.start, charted.start), std::max(period.end, charted.end)};
}

DashboardData dashboardOf(const std::vector<domain::Product> &catalogue,
                          std::span<const domain::Sale> read, const TimeRange &period)
{
    DashboardData data;
    const ProductLookup lookup = lookupOf(catalogue);
    data.lowStock = lowStockOf(catalogue, DashboardData::kLowStockShown);
    data.low = LowStockToasts::lowOf(catalogue);

    data.chart = chartPoints(period);
    const SoldSales sold(read, lookup);
    addSales(data.chart, sold.sales());

    std::vector<SoldSale> gathered;
    const std::span<const SoldSale> inPeriod = periodPart(sold.sales(), period, gathered);
    data.figures = domain::periodFigures(inPeriod, period);
    data.topProducts = topProducts(inPeriod, lookup);
    data.busyParts = busyParts(inPeriod);
    return data;
}

DashboardData loadDashboard(domain::ProductRepository &products, domain::SaleRepository &sales,
                            const std::string &businessId, const TimeRange &period)
{
    const std::vector<domain::Product> catalogue = products.findAllForFigures(businessId);
    const TimeRange read = dashboardReadRange(period);
    const std::vector<domain::Sale> sold
        = sales.findByDateRangeForFigures(read.start, read.end, businessId);
    return dashboardOf(catalogue, sold, period);
}

} // namespace tilva::ui
