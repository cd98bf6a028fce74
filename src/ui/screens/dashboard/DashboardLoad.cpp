#include "ui/screens/dashboard/DashboardLoad.h"

#include "domain/CheckLowStock.h"

#include <algorithm>
#include <memory>
#include <span>

namespace tilva::ui {

namespace {

// The check warns through the notifier it is given; it keeps no hold on it beyond the call.
struct ForwardingNotifier final : domain::LowStockNotifier
{
    explicit ForwardingNotifier(domain::LowStockNotifier &target)
        : target(target)
    {}
    void warning(const std::string &title, const std::string &message, int durationMs) override
    {
        target.warning(title, message, durationMs);
    }
    domain::LowStockNotifier &target;
};

bool createdIn(const domain::Sale &sale, const TimeRange &period)
{
    return sale.createdAt().hasValue() && sale.createdAt().value() >= period.start
           && sale.createdAt().value() <= period.end;
}

// The period's sales among those read, newest first. Read newest first, they are one run of
// the list; should the list be out of order, they are gathered at its front instead.
std::span<const domain::Sale> periodPart(std::vector<domain::Sale> &read, const TimeRange &period)
{
    const auto newerFirst = [](const domain::Sale &a, const domain::Sale &b) {
        return a.createdAt().valueOr(common::Instant{}) > b.createdAt().valueOr(common::Instant{});
    };
    if (std::is_sorted(read.begin(), read.end(), newerFirst)) {
        const auto first = std::find_if(
            read.begin(), read.end(), [&](const domain::Sale &s) { return createdIn(s, period); });
        const auto last = std::find_if(
            first, read.end(), [&](const domain::Sale &s) { return !createdIn(s, period); });
        return {first, last};
    }
    const auto end = std::stable_partition(
        read.begin(), read.end(), [&](const domain::Sale &s) { return createdIn(s, period); });
    return {read.begin(), end};
}

} // namespace

DashboardData loadDashboard(domain::ProductRepository &products, domain::SaleRepository &sales,
                            domain::LowStockNotifier &notifier, const std::string &businessId,
                            const TimeRange &period)
{
    DashboardData data;
    const std::vector<domain::Product> catalogue = products.findAll(businessId);
    const ProductLookup lookup = lookupOf(catalogue);

    data.lowStock = lowStockProducts(catalogue);
    if (!data.lowStock.empty()) {
        domain::CheckLowStock(nullptr, std::make_shared<ForwardingNotifier>(notifier))
            .check(catalogue);
    }

    data.chart = chartPoints(period);
    const TimeRange charted = chartRange(data.chart);
    // One read over the period and the chart's days together; each part takes its own.
    std::vector<domain::Sale> read = sales.findByDateRange(
        std::min(period.start, charted.start), std::max(period.end, charted.end), businessId);
    addSales(data.chart, read, lookup);

    const std::span<const domain::Sale> inPeriod = periodPart(read, period);
    data.figures = periodFigures(inPeriod, lookup, period);
    data.topProducts = topProducts(inPeriod, lookup);
    data.busyParts = busyParts(inPeriod);
    return data;
}

} // namespace tilva::ui
