/*
 * Turns the stored products, sales and refunds into what the dashboard shows for one period.
 * loadDashboard does the reading, over the range of dashboardReadRange, and hands plain lists to
 * dashboardOf, which computes without touching a repository. There the sales are resolved once
 * against the catalogue; the chart takes the whole list, while the figures and rankings take the
 * part periodPart cuts out. Refunds come last, since they are deducted from figures and chart
 * points that must already exist.
 */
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
    // A sale without a date is ordered as if made at the default Instant. Equal instants still
    // count as sorted.
    const auto newerFirst = [](const SoldSale &a, const SoldSale &b) {
        return a.at.value_or(common::Instant{}) > b.at.value_or(common::Instant{});
    };
    if (std::is_sorted(read.begin(), read.end(), newerFirst)) {
        // With sales of the 9th, 8th, 7th and 6th and a period of the 7th and 8th, the span holds
        // the middle two. When nothing matches, both searches stop at the end and the span is
        // empty.
        const auto first = std::find_if(read.begin(), read.end(),
                                        [&](const SoldSale &s) { return createdIn(s, period); });
        const auto last = std::find_if(first, read.end(),
                                       [&](const SoldSale &s) { return !createdIn(s, period); });
        return {first, last};
    }
    // The returned span points into the caller's vector, which must outlive it.
    std::copy_if(read.begin(), read.end(), std::back_inserter(gathered),
                 [&](const SoldSale &s) { return createdIn(s, period); });
    return gathered;
}

// Each refund goes on the chart on its own date, as a sale of negative amount and quantities.
void addRefunds(std::vector<ChartPoint> &chart, std::span<const domain::Refund> refunds,
                const ProductLookup &lookup)
{
    std::size_t count = 0;
    for (const domain::Refund &refund : refunds)
        count += refund.lines().size();
    std::vector<SoldLine> lines;
    // Reserved whole: the sales below hold spans into it.
    lines.reserve(count);
    std::vector<SoldSale> back;
    back.reserve(refunds.size());
    for (const domain::Refund &refund : refunds) {
        // Refunds of two and three lines start at 0 and 2, and each span covers its own lines
        // only.
        const std::size_t first = lines.size();
        for (const domain::RefundLine &line : refund.lines())
            lines.push_back({lookup.find(line.productId), -line.quantity, line.unitPrice});
        back.push_back({refund.createdAt(), -refund.total(),
                        std::span<const SoldLine>(lines.data() + first, lines.size() - first)});
    }
    addSales(chart, back);
}

} // namespace

TimeRange dashboardReadRange(const TimeRange &period)
{
    // The chart can reach beyond the period, so the earlier start and the later end are kept.
    const TimeRange charted = chartRange(chartPoints(period));
    return {std::min(period.start, charted.start), std::max(period.end, charted.end)};
}

DashboardData dashboardOf(const std::vector<domain::Product> &catalogue,
                          std::span<const domain::Sale> read, const TimeRange &period,
                          std::span<const domain::Refund> refunds)
{
    DashboardData data;
    const ProductLookup lookup = lookupOf(catalogue);
    data.lowStock = lowStockOf(catalogue, DashboardData::kLowStockShown);
    data.low = LowStockToasts::lowOf(catalogue);

    data.chart = chartPoints(period);
    const SoldSales sold(read, lookup);
    addSales(data.chart, sold.sales());

    // Declared here because inPeriod may point into it until the last list is built.
    std::vector<SoldSale> gathered;
    const std::span<const SoldSale> inPeriod = periodPart(sold.sales(), period, gathered);
    data.figures = domain::periodFigures(inPeriod, period);
    // The best sellers and busy parts below count sales as made: refunds change only the figures
    // and the chart.
    if (!refunds.empty()) {
        data.figures = domain::deductRefunds(data.figures, refunds, lookup, period);
        addRefunds(data.chart, refunds, lookup);
    }
    data.topProducts = topProducts(inPeriod, lookup);
    data.busyParts = busyParts(inPeriod);
    return data;
}

DashboardData loadDashboard(domain::ProductRepository &products, domain::SaleRepository &sales,
                            const std::string &businessId, const TimeRange &period,
                            domain::RefundRepository *refunds)
{
    const std::vector<domain::Product> catalogue = products.findAllForFigures(businessId);
    const TimeRange read = dashboardReadRange(period);
    const std::vector<domain::Sale> sold
        = sales.findByDateRangeForFigures(read.start, read.end, businessId);
    // Without a refund repository the list is empty and the figures stay gross.
    const std::vector<domain::Refund> given
        = refunds ? refunds->findByDateRange(businessId, read.start, read.end)
                  : std::vector<domain::Refund>{};
    return dashboardOf(catalogue, sold, period, given);
}

} // namespace tilva::ui
