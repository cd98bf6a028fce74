#pragma once

#include "domain/Discounts.h"
#include "domain/PurchaseCost.h"

namespace tilva::storage {

class LocalStorage;

// The settings' section "Stock et remises", kept in the data folder's local store: how a
// reception sets a product's cost, and the largest discount a user may give alone.
struct StockSettings
{
    domain::CostMethod costMethod = domain::CostMethod::WeightedAverage;
    // "Remise maximale sans autorisation", in percent (0 to 100).
    double discountCap = domain::kDefaultDiscountCap;

    bool operator==(const StockSettings &) const = default;

    // The stored settings; the defaults for any that is missing or unreadable.
    static StockSettings read(const LocalStorage &store);
    void write(const LocalStorage &store) const;
};

} // namespace tilva::storage
