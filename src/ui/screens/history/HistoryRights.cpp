/*
 * Turns an optional user into yes or no, refusing when the user or the role is missing.
 */
#include "ui/screens/history/HistoryRights.h"

namespace tilva::ui {

bool canViewRevenue(const std::optional<domain::Cashier> &user)
{
    if (!user || !user->role.hasValue())
        return false;
    if (*user->role == domain::kRoleAdmin)
        return true;
    return *user->role == domain::kRoleCashier && user->permissionsOrNone().canViewRevenue;
}

} // namespace tilva::ui
