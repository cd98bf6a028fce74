/*
 * Turns the user into display rights: nobody or a missing role gets none, an admin both, others
 * their own permissions.
 */
#include "ui/screens/dashboard/DashboardRights.h"

namespace tilva::ui {

DashboardRights dashboardRights(const std::optional<domain::Cashier> &user)
{
    if (!user || !user->role.hasValue())
        return {};
    if (user->isAdmin())
        return {true, true};
    const domain::Permissions permissions = user->permissionsOrNone();
    return {permissions.canViewRevenue, permissions.canViewMargins};
}

} // namespace tilva::ui
