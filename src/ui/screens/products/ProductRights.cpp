#include "ui/screens/products/ProductRights.h"

namespace tilva::ui {

bool canManageProducts(const std::optional<domain::Cashier> &user)
{
    if (!user || !user->role.hasValue())
        return false;
    if (*user->role == domain::kRoleAdmin)
        return true;
    return *user->role == domain::kRoleCashier && user->permissionsOrNone().canManageProducts;
}

} // namespace tilva::ui
