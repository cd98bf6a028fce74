/*
 * Splits a discount on a total into whole shares per line, and decides whether a discount needs
 * approval.
 */
#include "domain/Discounts.h"

#include "domain/NumberText.h"
#include "domain/Permissions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tilva::domain {

std::vector<double> spreadDiscount(std::span<const double> subtotals, double discount)
{
    std::vector<double> shares(subtotals.size(), 0.0);
    const double sum = std::accumulate(subtotals.begin(), subtotals.end(), 0.0);
    if (sum <= 0 || discount <= 0) {
        return shares;
    }
    // Capping at the sum rounded down: 10.6 off lines worth 10.5 becomes 10.
    const double whole = std::min(std::round(discount), std::floor(sum));
    double given = 0;
    for (std::size_t i = 0; i < subtotals.size(); ++i) {
        // Rounding down never gives too much: 100 over 333, 333 and 334 gives 33 each, and the
        // loop below adds the last 1 to the 334 line.
        shares[i] = std::floor(whole * subtotals[i] / sum);
        given += shares[i];
    }
    // The largest lines first; among equals, the first.
    std::vector<std::size_t> order(subtotals.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return subtotals[a] > subtotals[b]; });
    bool progressed = true;
    // A pass that finds no line with room for one more ends the loop, which would otherwise never
    // stop.
    while (given < whole && progressed) {
        progressed = false;
        for (const std::size_t i : order) {
            if (given < whole && shares[i] + 1 <= subtotals[i]) {
                shares[i] += 1;
                given += 1;
                progressed = true;
            }
        }
    }
    return shares;
}

DiscountDecision decideDiscount(const Rights &rights, bool administrator, double discount,
                                double gross, double capPercent)
{
    if (discount <= 0 || administrator) {
        return DiscountDecision::Allowed;
    }
    const bool offered = discount >= gross;
    // A zero gross skips the division, as any positive discount then already counts as offered. A
    // discount right at the cap passes: 100 off 1000 with a cap of 10.
    const bool beyondCap = gross > 0 && discount / gross * 100 > capPercent;
    return rights.editPrices && !offered && !beyondCap ? DiscountDecision::Allowed
                                                       : DiscountDecision::NeedsApproval;
}

std::string discountCapMessage(double capPercent)
{
    return "Remise supérieure au maximum autorisé (" + numberToText(capPercent) + " %)";
}

} // namespace tilva::domain
