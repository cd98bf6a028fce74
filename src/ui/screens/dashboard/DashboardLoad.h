#pragma once

#include "domain/CustomerAccounts.h"
#include "domain/ProductRepository.h"
#include "domain/RefundRepository.h"
#include "domain/SaleRepository.h"
#include "domain/SalesFigures.h"
#include "ui/screens/dashboard/ChartPoints.h"
#include "ui/screens/dashboard/DashboardFigures.h"

#include <span>
#include <string>
#include <vector>

namespace tilva::ui {

// Everything the dashboard shows for one period. Its products hold what the figures and the
// low-stock lines read: id, name, price, cost and stock.
struct DashboardData
{
    static constexpr std::size_t kLowStockShown = 5;

    domain::PeriodStats figures;
    // The products under 10 in stock: their number and the five lowest.
    LowStock lowStock;
    // Every product under the low-stock mark, for the toast that tells them.
    std::vector<domain::Product> low;
    std::vector<ChartPoint> chart;
    std::vector<TopProduct> topProducts;
    std::vector<BusyPart> busyParts;
    // "Ventes à crédit" and "Encaissements clients" over the period.
    domain::CreditFigures credit;
};

// Reads the business's products once, its sales once and its refunds once, over
// dashboardReadRange(period), with only what the figures read, and works everything out from
// those lists; the period's figures are net of the refunds made in it. Plain C++, for a worker.
DashboardData loadDashboard(domain::ProductRepository &products, domain::SaleRepository &sales,
                            const std::string &businessId, const TimeRange &period,
                            domain::RefundRepository *refunds = nullptr);

// The period and the days its chart covers together: the sales the load reads.
TimeRange dashboardReadRange(const TimeRange &period);

// Everything worked out from the catalogue (by name), the sales of dashboardReadRange(period),
// newest first, whether read whole or for the figures only, and the refunds of that range.
DashboardData dashboardOf(const std::vector<domain::Product> &catalogue,
                          std::span<const domain::Sale> read, const TimeRange &period,
                          std::span<const domain::Refund> refunds = {});

} // namespace tilva::ui
