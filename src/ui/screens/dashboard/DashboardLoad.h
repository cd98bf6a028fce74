#pragma once

#include "domain/CustomerAccounts.h"
#include "domain/ProductRepository.h"
#include "domain/SaleRepository.h"
#include "domain/SalesFigures.h"
#include "ui/screens/dashboard/ChartPoints.h"
#include "ui/screens/dashboard/DashboardFigures.h"

#include <string>
#include <vector>

namespace tilva::ui {

// Everything the dashboard shows for one period.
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

// Reads the business's products once and its sales once, over the period and the days the
// chart covers, and works everything out from those two lists. Plain C++, for a worker.
DashboardData loadDashboard(domain::ProductRepository &products, domain::SaleRepository &sales,
                            const std::string &businessId, const TimeRange &period);

} // namespace tilva::ui
