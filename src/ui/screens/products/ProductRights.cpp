/*
 * Turns an optional login into one yes-or-no permission, null standing for nobody.
 */
#include "ui/screens/products/ProductRights.h"

namespace tilva::ui {

bool canManageProducts(const std::optional<domain::Cashier> &user)
{
    return domain::Rights::of(user ? &*user : nullptr).manageProducts;
}

} // namespace tilva::ui
