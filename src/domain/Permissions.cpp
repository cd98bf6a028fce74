/*
 * Stores a user's permission flags as JSON, reads them back, and combines them with the user's
 * role to give the rights that apply. One table ties each flag to its JSON name, and setting,
 * writing and reading the flags all loop over it. Rights::of takes a user, checks for a role, then
 * passes role and flags to the overload that decides.
 */
#include "domain/Permissions.h"

#include "domain/Cashier.h"
#include "domain/FieldJson.h"

namespace tilva::domain {

namespace {

// The flags with their JSON names, in their order.
constexpr struct
{
    const char *name;
    // A pointer to member lets one loop reach each flag; a flag without a row here would be
    // neither written nor read.
    bool Permissions::*flag;
} kFlags[] = {
    {"canDeleteSales", &Permissions::canDeleteSales},
    {"canEditPrices", &Permissions::canEditPrices},
    {"canManageProducts", &Permissions::canManageProducts},
    {"canViewCostPrices", &Permissions::canViewCostPrices},
    {"canViewMargins", &Permissions::canViewMargins},
    {"canViewStockValue", &Permissions::canViewStockValue},
    {"canViewRevenue", &Permissions::canViewRevenue},
    {"canSellOnCredit", &Permissions::canSellOnCredit},
};

} // namespace

Permissions Permissions::all()
{
    Permissions p;
    for (const auto &f : kFlags) {
        p.*f.flag = true;
    }
    return p;
}

Permissions Permissions::none()
{
    return {};
}

Json Permissions::toJSON() const
{
    Json out = Json::object();
    for (const auto &f : kFlags) {
        out[f.name] = this->*f.flag;
    }
    return out;
}

Permissions Permissions::fromJSON(const Json &object)
{
    Permissions p;
    if (!object.is_object()) {
        return p;
    }
    for (const auto &f : kFlags) {
        const auto it = object.find(f.name);
        // A missing key turns the flag off, so records written before a flag existed do not grant
        // it.
        p.*f.flag = it != object.end() && truthy(*it);
    }
    return p;
}

Json jsonOf(const Permissions &permissions)
{
    return permissions.toJSON();
}

Rights Rights::everything()
{
    // The values are positional, one for each right, so a right added to the struct needs its own
    // here.
    return {true, true, true, true, true, true, true, true};
}

Rights Rights::of(std::string_view role, const Permissions &p)
{
    // An administrator's stored flags are not consulted.
    if (role == kRoleAdmin)
        return everything();
    // An unknown role gets default rights, whatever its flags say.
    if (role != kRoleCashier)
        return {};
    return {
        .deleteSales = p.canDeleteSales,
        .editPrices = p.canEditPrices,
        .manageProducts = p.canManageProducts,
        .viewCostPrices = p.canViewCostPrices,
        .viewMargins = p.canViewMargins,
        .viewStockValue = p.canViewStockValue,
        .viewRevenue = p.canViewRevenue,
        .sellOnCredit = p.canSellOnCredit,
    };
}

Rights Rights::of(const Cashier *user)
{
    // The role must be known to be present before it is dereferenced below.
    if (!user || !user->role.hasValue())
        return {};
    return of(*user->role, user->permissionsOrNone());
}

} // namespace tilva::domain
