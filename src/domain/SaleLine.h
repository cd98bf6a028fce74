#pragma once

#include "common/Json.h"

#include <string>

namespace tilva::domain {

// One line of a sale, in its field order. The lines are kept as they were made: nothing
// checks or recomputes them.
struct SaleLine
{
    std::string productId{};
    // The product's name at the time of the sale.
    std::string productName{};
    double quantity = 0;
    // The price of one unit at the time of the sale.
    double unitPrice = 0;
    // unitPrice × quantity as computed when the line was made.
    double subtotal = 0;

    // productId, productName, quantity, unitPrice, subtotal.
    Json toJSON() const;
    // Keeps those five members, the last three converted to numbers (a missing or
    // unreadable one is not a number); the texts read as empty text when missing or null.
    static SaleLine fromJSON(const Json &object);

    bool operator==(const SaleLine &) const = default;
};

} // namespace tilva::domain
