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

    // The period's sales first, newest first as read; the chart's extra days after them.
    const auto periodEnd = std::stable_partition(read.begin(), read.end(), [&](const auto &sale) {
        return sale.createdAt().hasValue() && sale.createdAt().value() >= period.start
               && sale.createdAt().value() <= period.end;
    });
    const std::span<const domain::Sale> inPeriod(read.begin(), periodEnd);
    data.figures = periodFigures(inPeriod, lookup, period);
    data.topProducts = topProducts(inPeriod, lookup);
    data.busyParts = busyParts(inPeriod);
    return data;
}

} // namespace tilva::ui
