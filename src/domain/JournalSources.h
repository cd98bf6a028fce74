#pragma once

#include "domain/Journal.h"

#include <memory>

namespace tilva::domain {

class CashRepository;
class ProductRepository;
class StockMovementRepository;
class TillRepository;

// The stock movements of kind "adjustment": the product and its change of stock, and the
// reason given.
JournalSource stockAdjustmentSource(std::shared_ptr<StockMovementRepository> movements,
                                    std::shared_ptr<ProductRepository> products);

// The raises of this workstation's counters to numbers pulled for it, which a restore of an
// older backup leaves behind.
JournalSource counterRaiseSource(std::shared_ptr<TillRepository> tills);

// Cash put into or taken out of the drawer: the motif, the note, the amount signed.
JournalSource cashMovementSource(std::shared_ptr<CashRepository> cash);
// The closes of cash sessions: the Z number and its variance, with its motif.
JournalSource zCloseSource(std::shared_ptr<CashRepository> cash);
// The reports of closed sessions printed or written again.
JournalSource zReprintSource(std::shared_ptr<CashRepository> cash);

} // namespace tilva::domain
