/*
 * Records a delivery of goods. The lines are checked first; then, inside one transaction, each
 * line reads its product, gets a new cost from purchaseCost, records a movement and updates the
 * product. The document gathers the lines along the way and is numbered, validated and inserted
 * last. The quantity received travels in the movement, not in the product update.
 */
#include "domain/ReceiveGoodsUseCase.h"

#include "common/Format.h"
#include "domain/DomainError.h"
#include "domain/ProductRepository.h"
#include "domain/StockDocumentRepository.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"
#include "domain/TransactionRunner.h"

#include <cmath>

namespace tilva::domain {

namespace {

// Empty text becomes a field left out, not a field holding empty text.
Field<std::string> givenOrNone(const std::string &text)
{
    return text.empty() ? Field<std::string>() : Field<std::string>(text);
}

void checkLines(const std::vector<ReceptionLineInput> &lines)
{
    if (lines.empty()) {
        throw ValidationError("Ajoutez au moins un article");
    }
    for (const ReceptionLineInput &line : lines) {
        // The finite test is needed because a NaN fails every comparison and would pass "<= 0", as
        // infinity would. Below, a unit cost of 0 is accepted.
        if (!std::isfinite(line.quantity) || line.quantity <= 0) {
            throw ValidationError("La quantité doit être supérieure à 0");
        }
        if (!std::isfinite(line.unitCost) || line.unitCost < 0) {
            throw ValidationError("Le prix d'achat unitaire doit être positif ou nul");
        }
    }
}

} // namespace

ReceiveGoodsUseCase::ReceiveGoodsUseCase(std::shared_ptr<ProductRepository> products,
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

ReceptionResult ReceiveGoodsUseCase::execute(const ReceptionInput &input)
{
    // Done before the transaction opens, so bad input reads no product and takes no number.
    checkLines(input.lines);
    ReceptionResult result;
    transactions_->run([&] {
        // Cleared on entry, so warnings from an earlier pass could not pile up if the callback
        // were run again.
        result = {};
        const Till till = tills_->local();
        // One instant for the document and all its movements, so they carry the same time.
        const common::Instant now = common::now();
        // The document gets its id before the loop because each movement names it as sourceId; its
        // lines and number are filled in later.
        StockDocument document{
            .id = newStockDocumentId(),
            .businessId = input.businessId,
            .tillId = till.id(),
            .kind = std::string(kStockReceipt),
            .supplier = trimmedText(input.supplier),
            .reference = trimmedText(input.reference),
            .cashierId = input.cashierId,
            .createdAt = now,
            .updatedAt = now,
        };
        for (const ReceptionLineInput &line : input.lines) {
            // Read inside the transaction: a product received twice averages over the first.
            const std::optional<Product> product = products_->findById(line.productId);
            if (!product || product->isDeleted().valueOr(false)) {
                throw ValidationError("Produit introuvable");
            }
            // The product was read before this line's movement, so its stock is the stock before
            // the delivery. With 4 held at 500, receiving 6 at 600 gives (2000 + 3600) / 10 = 560;
            // a second line of 10 at 700 then gives (5600 + 7000) / 20 = 630.
            const double cost
                = purchaseCost(product->stock().valueOr(0.0), product->cost().valueOr(0.0),
                               line.quantity, line.unitCost, input.costMethod);
            movements_->record(StockMovement({
                .id = newMovementId(),
                .businessId = input.businessId,
                .productId = line.productId,
                .delta = line.quantity,
                .kind = "receipt",
                .sourceId = document.id,
                .unitCost = line.unitCost,
                .cashierId = givenOrNone(input.cashierId),
                .tillId = till.id(),
                .createdAt = now,
                .updatedAt = now,
            }));
            // Only the cost is given; the fields left absent, stock included, keep their stored
            // values.
            products_->update(line.productId, ProductChanges{.cost = cost});
            document.lines.push_back({.productId = line.productId,
                                      .productName = product->name(),
                                      .quantity = line.quantity,
                                      .unitCost = line.unitCost});
            const double price = product->price().valueOr(0.0);
            // Equality warns too: a price of 560 against a cost of 560 leaves no margin. A null
            // price counts as 0. The test runs per line, so a product on two lines can be warned
            // about twice.
            if (price <= cost) {
                result.warnings.push_back(
                    "Le prix de vente de " + product->name() + " (" + common::formatCurrency(price)
                    + ") ne couvre plus son coût (" + common::formatCurrency(cost) + ")");
            }
        }
        // The number is taken only once every line has passed, and before validate() and insert()
        // so that both see the complete document.
        document.number = stockDocumentNumber(kStockReceipt, till.code(),
                                              tills_->takeNumber(till.id(), kReceiptSequence));
        document.validate();
        documents_->insert(document);
        // Moved only after the insert, which still needs the document whole.
        result.document = std::move(document);
    });
    return result;
}

} // namespace tilva::domain
