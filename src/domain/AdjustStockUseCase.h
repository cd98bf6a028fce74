#pragma once

#include "domain/StockMovement.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

class StockMovementRepository;
class TillRepository;
class TransactionRunner;

// The motifs of "Ajustement de stock": what "Retirer" and "Ajouter" each offer; "Correction"
// belongs to both and asks for a note.
inline constexpr std::string_view kMotifCorrection = "Correction";
std::vector<std::string> adjustmentMotifs(bool adding);

struct StockAdjustmentInput
{
    std::string productId{};
    // "Ajouter" when true, "Retirer" otherwise.
    bool adding = false;
    double quantity = 0;
    std::string motif{};
    std::string note{};
    std::string businessId{};
    std::string cashierId{};
};

// "Ajustement de stock": one "adjustment" movement of the quantity, its reason the motif (and
// the note after it when one is given).
class AdjustStockUseCase
{
public:
    AdjustStockUseCase(std::shared_ptr<StockMovementRepository> movements,
                       std::shared_ptr<TillRepository> tills,
                       std::shared_ptr<TransactionRunner> transactions);

    // The movement written. Throws ValidationError for a quantity not above 0, a motif that
    // the direction does not offer, a "Correction" without a note of 3 to 200 characters, or a
    // product that is not held.
    StockMovement execute(const StockAdjustmentInput &input);

private:
    std::shared_ptr<StockMovementRepository> movements_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<TransactionRunner> transactions_;
};

} // namespace tilva::domain
