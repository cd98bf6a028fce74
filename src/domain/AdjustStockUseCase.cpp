/*
 * Records a manual stock correction as one signed movement. execute checks the quantity, the motif
 * and the note before it builds anything, then records the movement inside a transaction and
 * returns it. Each refusal is a ValidationError with a French message.
 */
#include "domain/AdjustStockUseCase.h"

#include "domain/DomainError.h"
#include "domain/StockDocument.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"
#include "domain/TransactionRunner.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tilva::domain {

// execute accepts only the motifs of the chosen direction, so "Casse" is refused when adding; the
// correction motif belongs to both.
std::vector<std::string> adjustmentMotifs(bool adding)
{
    if (adding) {
        return {"Stock retrouvé", std::string(kMotifCorrection)};
    }
    return {
        "Perte", "Casse", "Périmé", "Vol", "Consommation interne", std::string(kMotifCorrection)};
}

AdjustStockUseCase::AdjustStockUseCase(std::shared_ptr<StockMovementRepository> movements,
                                       std::shared_ptr<TillRepository> tills,
                                       std::shared_ptr<TransactionRunner> transactions)
    : movements_(std::move(movements))
    , tills_(std::move(tills))
    , transactions_(std::move(transactions))
{}

StockMovement AdjustStockUseCase::execute(const StockAdjustmentInput &input)
{
    // NaN would pass the comparison with 0, hence the separate test for finite numbers. The sign
    // comes from `adding`, never from the quantity.
    if (!std::isfinite(input.quantity) || input.quantity <= 0) {
        throw ValidationError("La quantité doit être supérieure à 0");
    }
    const std::vector<std::string> motifs = adjustmentMotifs(input.adding);
    if (std::find(motifs.begin(), motifs.end(), input.motif) == motifs.end()) {
        throw ValidationError("Choisissez un motif");
    }
    const std::string note = trimmedText(input.note);
    const std::size_t length = characterCount(note);
    // Lengths are taken after trimming: a note of spaces counts as none, which is fine for "Vol"
    // but refused for a correction, where a note is required.
    if ((input.motif == kMotifCorrection || !note.empty()) && (length < 3 || length > 200)) {
        throw ValidationError("La note doit compter de 3 à 200 caractères");
    }
    const common::Instant now = common::now();
    // Removing 3 gives a delta of -3; motif and note are joined as "Casse : note".
    const StockMovement movement({
        .id = newMovementId(),
        .businessId = input.businessId,
        .productId = input.productId,
        .delta = input.adding ? input.quantity : -input.quantity,
        .kind = std::string(kMovementAdjustment),
        .reason = note.empty() ? input.motif : input.motif + " : " + note,
        .cashierId
        = input.cashierId.empty() ? Field<std::string>() : Field<std::string>(input.cashierId),
        .tillId = tills_->local().id(),
        .createdAt = now,
        .updatedAt = now,
    });
    transactions_->run([&] {
        // A false answer means the product was not found; throwing inside the run lets the failure
        // reach the transaction runner.
        if (!movements_->record(movement)) {
            throw ValidationError("Produit introuvable");
        }
    });
    return movement;
}

} // namespace tilva::domain
