#pragma once

#include "domain/Refund.h"
#include "domain/Sale.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// A product of a sale as far as corrections go: what was sold of it (its lines added
// together) and what the refunds known here already gave back.
struct RefundableLine
{
    std::string productId{};
    std::string productName{};
    double sold = 0;
    double soldValue = 0;
    double refunded = 0;
    double refundedValue = 0;

    // Never below 0, even when two tills together refunded more than was sold.
    double refundable() const;
    // The price paid for one unit.
    double unitPrice() const;
    // What `quantity` units give back: the paid unit price times the quantity, and the whole
    // remainder of the line's value for its last units.
    double valueOf(double quantity) const;
};

// What the history shows of a sale's corrections.
enum class RefundBadge { None, Voided, Refunded, PartlyRefunded, OverRefunded };

// A sale seen with the refunds that refer to it.
class RefundableSale
{
public:
    RefundableSale(const Sale &sale, const std::vector<Refund> &refunds);

    const std::vector<RefundableLine> &lines() const { return lines_; }
    const RefundableLine *line(std::string_view productId) const;
    bool voided() const { return voided_; }
    bool hasRefunds() const { return count_ > 0; }
    double refundedTotal() const { return refundedTotal_; }
    // Voided; refunded beyond the quantities sold (two tills before a sync); every unit given
    // back; some; none.
    RefundBadge badge() const;

private:
    std::vector<RefundableLine> lines_;
    bool voided_ = false;
    int count_ = 0;
    double refundedTotal_ = 0;
};

// "Annulée", "Remboursée", "Remboursée en partie", "Remboursements supérieurs à la vente"; empty
// for none.
std::string_view badgeLabel(RefundBadge badge);

} // namespace tilva::domain
