#pragma once

#include "common/Json.h"

#include <array>
#include <string>
#include <string_view>

namespace tilva::domain {

// One line of a sale, in its field order. The lines are kept as they were made: nothing
// checks or recomputes them.
struct SaleLine
{
    // The members of a line this till knows, in their order.
    static constexpr std::array<std::string_view, 5> kMembers
        = {"productId", "productName", "quantity", "unitPrice", "subtotal"};

    std::string productId{};
    // The product's name at the time of the sale.
    std::string productName{};
    double quantity = 0;
    // The price of one unit at the time of the sale.
    double unitPrice = 0;
    // unitPrice × quantity as computed when the line was made.
    double subtotal = 0;
    // The members a newer till wrote that this one does not know, as an object in their
    // order, so that reading and writing the line hands them on unchanged; null when there
    // are none. It never holds one of the five members above.
    Json others{};

    // The amount taken off the line ("discount" among the others): unitPrice × quantity −
    // subtotal. 0 for a line without one; a line of an older till has none.
    double discount() const;
    // Sets the discount member, or removes it for 0.
    void setDiscount(double amount);

    // productId, productName, quantity, unitPrice, subtotal, then the others.
    Json toJSON() const;
    // Keeps those five members, the last three converted to numbers (a missing or
    // unreadable one is not a number); the texts read as empty text when missing or null.
    // Every other member is kept in `others`.
    static SaleLine fromJSON(const Json &object);

    bool operator==(const SaleLine &) const = default;
};

} // namespace tilva::domain
