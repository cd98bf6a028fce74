/*
 * Turns a stocktake into a numbered document and the stock movements that bring each product to
 * its counted quantity. The lines are checked before the transaction starts; inside it the
 * document is built, extended with uncounted products when asked, applied as movements, then
 * numbered, validated and inserted. The document's id links the movements to it, and a throw at
 * any step abandons the whole transaction.
 */
#include "domain/CountStockUseCase.h"

#include "domain/DomainError.h"
#include "domain/ProductRepository.h"
#include "domain/StockDocumentRepository.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"
#include "domain/TransactionRunner.h"

#include <algorithm>
#include <cmath>

namespace tilva::domain {

namespace {

bool counted(const std::vector<StockDocumentLine> &lines, const std::string &productId)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto &line) { return line.productId == productId; });
}

} // namespace

CountStockUseCase::CountStockUseCase(std::shared_ptr<ProductRepository> products,
                                     std::shared_ptr<StockMovementRepository> movements,
                                     std::shared_ptr<StockDocumentRepository> documents,
                                     std::shared_ptr<TillRepository> tills,
                                     std::shared_ptr<TransactionRunner> transactions)
    : products_(std::move(products))
    , movements_(std::move(movements))
    , documents_(std::move(documents))
    , tills_(std::move(tills))
    , transactions_(std::move(transactions))
{}

StockDocument CountStockUseCase::execute(const CountInput &input)
{
    // An empty count is accepted when uncounted products are to be zeroed, since the lines then
    // come from the catalogue.
    if (input.lines.empty() && !input.zeroUncounted) {
        throw ValidationError("Comptez au moins un produit");
    }
    for (const StockDocumentLine &line : input.lines) {
        // NaN passes a "less than 0" test, hence the finiteness checks. The theoretical stock may
        // be negative: theoretical -2 and counted 3 give a movement of +5.
        if (!std::isfinite(line.counted) || line.counted < 0 || !std::isfinite(line.theoretical)) {
            throw ValidationError("Le stock compté doit être positif ou nul");
        }
    }
    StockDocument document;
    transactions_->run([&] {
        const Till till = tills_->local();
        const common::Instant now = common::now();
        document = StockDocument{.id = newStockDocumentId(),
                                 .businessId = input.businessId,
                                 .tillId = till.id(),
                                 .kind = std::string(kStockCount),
                                 .lines = input.lines,
                                 .cashierId = input.cashierId,
                                 .createdAt = now,
                                 .updatedAt = now};
        // The lookup below searches the lines as received, not the document's growing list. A
        // product holding 7 that nobody counted gets theoretical 7 and counted 0, so a movement of
        // -7.
        if (input.zeroUncounted) {
            // Read now, in the transaction: what these products hold is what goes to 0.
            const std::vector<Product> scope
                = input.category ? products_->findByCategory(*input.category, input.businessId)
                                 : products_->findAll(input.businessId);
            for (const Product &product : scope) {
                if (!counted(input.lines, product.id())) {
                    document.lines.push_back({.productId = product.id(),
                                              .productName = product.name(),
                                              .unitCost = product.cost().valueOr(0.0),
                                              .theoretical = product.stock().valueOr(0.0),
                                              .counted = 0});
                }
            }
        }
        for (const StockDocumentLine &line : document.lines) {
            // A line that matches its theoretical stock stays in the document as proof of the
            // count but moves nothing.
            if (line.difference() == 0) {
                continue;
            }
            // The movement carries a difference, not the counted quantity, so later sales survive.
            // With theoretical 10, counted 8 and one unit sold since, the stock goes from 9 to 7,
            // not to 8.
            const std::optional<double> left = movements_->record(StockMovement({
                .id = newMovementId(),
                .businessId = input.businessId,
                .productId = line.productId,
                .delta = line.difference(),
                .kind = "count",
                .sourceId = document.id,
                .cashierId = input.cashierId.empty() ? Field<std::string>()
                                                     : Field<std::string>(input.cashierId),
                .tillId = till.id(),
                .createdAt = now,
                .updatedAt = now,
            }));
            if (!left) {
                throw ValidationError("Produit introuvable : " + line.productName);
            }
        }
        // Taken in the same transaction as the insert, and only once every movement has been
        // accepted.
        document.number = stockDocumentNumber(kStockCount, till.code(),
                                              tills_->takeNumber(till.id(), kCountSequence));
        // Must follow the numbering and the added lines, so that the rules are checked on the
        // document exactly as it will be stored.
        document.validate();
        documents_->insert(document);
    });
    return document;
}

} // namespace tilva::domain
