#pragma once

#include "domain/Cashier.h"

#include <optional>

namespace tilva::ui {

// Who sees the history's revenue (the heading's total and the sales report): an
// administrator, or a cashier holding canViewRevenue (a missing permission counts as false).
// Each sale's own amount shows to everyone, since a cashier hands over receipts.
bool canViewRevenue(const std::optional<domain::Cashier> &user);

} // namespace tilva::ui
