#pragma once

#include "domain/Cashier.h"

#include <optional>

namespace tilva::ui {

// What the dashboard shows of the money. An administrator sees everything; a cashier sees the
// revenue (the sales figure and chart, the revenue in the lists, the export) with
// canViewRevenue, and the profit (its figure and chart, the margin) with canViewMargins.
struct DashboardRights
{
    bool revenue = false;
    bool margins = false;

    bool operator==(const DashboardRights &) const = default;
};

DashboardRights dashboardRights(const std::optional<domain::Cashier> &user);

} // namespace tilva::ui
