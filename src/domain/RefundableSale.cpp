/*
 * Nets a sale against its refunds, product by product. The constructor merges the sale's lines by
 * product id, then adds to those entries the quantities and values the refunds gave back. What is
 * left to refund, its worth and the badge are computed from these sums on request, so a later
 * refund needs a newly built object to show.
 */
#include "domain/RefundableSale.h"

#include <algorithm>

namespace tilva::domain {

namespace {

// Quantities and francs are compared with room for the rounding of decimal quantities.
constexpr double kEpsilon = 1e-9;

} // namespace

double RefundableLine::refundable() const
{
    return std::max(0.0, sold - refunded);
}

double RefundableLine::unitPrice() const
{
    return sold > 0 ? soldValue / sold : 0;
}

double RefundableLine::valueOf(double quantity) const
{
    // The last units take the rest of the value rather than price times quantity, so partial
    // refunds add up to what was paid: with 3 units sold for 100 and two refunds of 33 recorded,
    // the third gives 34.
    if (quantity + kEpsilon >= refundable()) {
        return std::max(0.0, soldValue - refundedValue);
    }
    return std::min(unitPrice() * quantity, std::max(0.0, soldValue - refundedValue));
}

RefundableSale::RefundableSale(const Sale &sale, const std::vector<Refund> &refunds)
{
    for (const SaleLine &item : sale.items()) {
        auto it = std::find_if(lines_.begin(), lines_.end(), [&](const RefundableLine &line) {
            return line.productId == item.productId;
        });
        if (it == lines_.end()) {
            lines_.push_back({.productId = item.productId, .productName = item.productName});
            // push_back may have moved the lines, so the iterator is taken anew.
            it = std::prev(lines_.end());
        }
        it->sold += item.quantity;
        it->soldValue += item.subtotal;
    }
    // The list may mix refunds of several sales. A given product that the sale does not hold still
    // counts in refundedTotal_ but changes no line.
    for (const Refund &refund : refunds) {
        if (refund.saleId() != sale.id()) {
            continue;
        }
        ++count_;
        voided_ = voided_ || refund.isVoid();
        refundedTotal_ += refund.total();
        for (const RefundLine &given : refund.lines()) {
            for (RefundableLine &line : lines_) {
                if (line.productId == given.productId) {
                    line.refunded += given.quantity;
                    line.refundedValue += given.subtotal;
                    break;
                }
            }
        }
    }
}

const RefundableLine *RefundableSale::line(std::string_view productId) const
{
    const auto it = std::find_if(lines_.begin(), lines_.end(), [&](const RefundableLine &line) {
        return line.productId == productId;
    });
    return it == lines_.end() ? nullptr : &*it;
}

RefundBadge RefundableSale::badge() const
{
    if (count_ == 0) {
        return RefundBadge::None;
    }
    bool all = true;
    for (const RefundableLine &line : lines_) {
        // Tested before the void: 2 units sold and 3 given back show OverRefunded even when one of
        // the refunds is a void.
        if (line.refunded > line.sold + kEpsilon) {
            return RefundBadge::OverRefunded;
        }
        all = all && line.refunded + kEpsilon >= line.sold;
    }
    if (voided_) {
        return RefundBadge::Voided;
    }
    return all ? RefundBadge::Refunded : RefundBadge::PartlyRefunded;
}

std::string_view badgeLabel(RefundBadge badge)
{
    switch (badge) {
    case RefundBadge::Voided:
        return "Annulée";
    case RefundBadge::Refunded:
        return "Remboursée";
    case RefundBadge::PartlyRefunded:
        return "Remboursée en partie";
    case RefundBadge::OverRefunded:
        return "Remboursements supérieurs à la vente";
    case RefundBadge::None:
        break;
    }
    return {};
}

} // namespace tilva::domain
