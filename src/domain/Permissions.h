#pragma once

#include "common/Json.h"

#include <string_view>

namespace tilva::domain {

struct Cashier;

// What an account may do, eight flags in their order. They bind cashiers only: an
// administrator may do everything whatever its flags say (see Rights).
struct Permissions
{
    bool canDeleteSales = false;
    bool canEditPrices = false;
    bool canManageProducts = false;
    bool canViewCostPrices = false;
    bool canViewMargins = false;
    bool canViewStockValue = false;
    bool canViewRevenue = false;
    bool canSellOnCredit = false;

    // All eight true, as the first administrator gets them.
    static Permissions all();
    // All eight false, as an account stored without permissions reads.
    static Permissions none();

    // An object of the eight flags, in their order.
    Json toJSON() const;
    // A flag that is missing reads as false, any other value by whether it is set (true, a
    // number other than 0, a non-empty text); a value that is not an object reads as none().
    static Permissions fromJSON(const Json &object);

    bool operator==(const Permissions &) const = default;
};

// For the records' JSON forms.
Json jsonOf(const Permissions &permissions);

// What the logged-in account may see and change, as the screens and exports apply it: an
// administrator everything, a cashier what its flags allow, anybody else (nobody logged in, an
// unknown role) nothing.
struct Rights
{
    bool deleteSales = false;
    bool editPrices = false;
    bool manageProducts = false;
    bool viewCostPrices = false;
    bool viewMargins = false;
    bool viewStockValue = false;
    bool viewRevenue = false;
    bool sellOnCredit = false;

    static Rights everything();
    static Rights of(std::string_view role, const Permissions &permissions);
    // Nothing for a null user.
    static Rights of(const Cashier *user);

    bool operator==(const Rights &) const = default;
};

} // namespace tilva::domain
