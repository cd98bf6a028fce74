#pragma once

#include <span>
#include <string>
#include <vector>

namespace tilva::domain {

struct Rights;

// "Remise maximale sans autorisation", in percent, until the owner sets another.
inline constexpr double kDefaultDiscountCap = 10;

// "Remise sur le total": the discount spread over the lines in proportion to their subtotals,
// in whole francs, the francs left over going one each to the largest lines first, so that the
// shares add up to the discount exactly and no line goes below 0. A discount above the lines'
// sum is capped at it.
std::vector<double> spreadDiscount(std::span<const double> subtotals, double discount);

// What a discount of `discount` off `gross` asks of the user giving it.
enum class DiscountDecision {
    Allowed,
    // Beyond the cap, a price of 0 ("Offert") or a user without canEditPrices: an
    // administrator's authorisation is needed.
    NeedsApproval,
};
// An administrator authorises their own discount.
DiscountDecision decideDiscount(const Rights &rights, bool administrator, double discount,
                                double gross, double capPercent);
// "Remise supérieure au maximum autorisé ({max} %)".
std::string discountCapMessage(double capPercent);

} // namespace tilva::domain
