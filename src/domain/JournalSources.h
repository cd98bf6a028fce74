#pragma once

#include "domain/Journal.h"

#include <memory>

namespace tilva::domain {

class HeldCartRepository;
class CashRepository;
class ProductRepository;
class RefundRepository;
class SaleRepository;
class StockMovementRepository;
class TillRepository;

// The stock movements of kind "adjustment": the product and its change of stock, and the
// reason given.
JournalSource stockAdjustmentSource(std::shared_ptr<StockMovementRepository> movements,
                                    std::shared_ptr<ProductRepository> products);

// The sales on credit an administrator let pass the customer's ceiling: the customer, the
// sale's number and its total.
JournalSource creditOverrideSource(std::shared_ptr<SaleRepository> sales);

// The raises of this workstation's counters to numbers pulled for it, which a restore of an
// older backup leaves behind.
JournalSource counterRaiseSource(std::shared_ptr<TillRepository> tills);

// The voids and refunds: their number, the sale they correct, who made them and who authorised
// them, the amount given back and the motif.
JournalSource refundSource(std::shared_ptr<RefundRepository> refunds);

// The held tickets deleted on this workstation: the ticket's name and total, who deleted it and
// why. They are few (each one a cashier's deliberate act), so the range is kept here.
JournalSource heldTicketDeletionSource(std::shared_ptr<HeldCartRepository> held);

// Cash put into or taken out of the drawer: the motif, the note, the amount signed.
JournalSource cashMovementSource(std::shared_ptr<CashRepository> cash);
// The closes of cash sessions: the Z number and its variance, with its motif.
JournalSource zCloseSource(std::shared_ptr<CashRepository> cash);
// The reports of closed sessions printed or written again.
JournalSource zReprintSource(std::shared_ptr<CashRepository> cash);

} // namespace tilva::domain
