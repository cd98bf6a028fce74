#pragma once

#include "common/Json.h"

namespace tilva::domain {

// What an account may do, seven flags in their order. Only canManageProducts is consulted
// (by the products screen, for cashiers); the others are stored, shown and edited.
struct Permissions
{
    bool canDeleteSales = false;
    bool canEditPrices = false;
    bool canManageProducts = false;
    bool canViewCostPrices = false;
    bool canViewMargins = false;
    bool canViewStockValue = false;
    bool canViewRevenue = false;

    // All seven true, as the first administrator gets them.
    static Permissions all();
    // All seven false, as an account stored without permissions reads.
    static Permissions none();

    // An object of the seven flags, in their order.
    Json toJSON() const;
    // A flag that is missing reads as false, any other value by whether it is set (true, a
    // number other than 0, a non-empty text); a value that is not an object reads as none().
    static Permissions fromJSON(const Json &object);

    bool operator==(const Permissions &) const = default;
};

// For the records' JSON forms.
Json jsonOf(const Permissions &permissions);

} // namespace tilva::domain
