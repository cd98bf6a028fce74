#pragma once

#include "domain/Cashier.h"

#include <optional>

namespace tilva::ui {

// Who may add, edit and delete products: an administrator, or a cashier holding
// canManageProducts (a missing permission counts as false). Nobody when no one is logged in.
bool canManageProducts(const std::optional<domain::Cashier> &user);

} // namespace tilva::ui
