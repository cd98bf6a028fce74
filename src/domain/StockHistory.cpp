/*
 * Rebuilds the stock history of one product from its movements, which store changes but no running
 * level. It walks them oldest first, adds each delta to a sum that starts at zero, and notes the
 * sum reached as the stock left by that movement. Along the way, source ids and cashier ids are
 * turned into numbers and usernames through two lookup tables that live for one call. The finished
 * rows are then reversed, so the newest comes first.
 */
#include "domain/StockHistory.h"

#include "domain/CashierRepository.h"
#include "domain/SaleRepository.h"
#include "domain/StockDocumentRepository.h"
#include "domain/StockMovementRepository.h"

#include <algorithm>
#include <map>

namespace tilva::domain {

std::string movementTypeLabel(std::string_view kind)
{
    static const std::map<std::string_view, std::string> kLabels = {
        {"sale", "Vente"},        {"void", "Annulation"},       {"refund", "Remboursement"},
        {"receipt", "Réception"}, {"adjustment", "Ajustement"}, {"count", "Inventaire"},
        {"opening", "Ouverture"},
    };
    // A kind without an entry is shown as its raw text, so a new kind still gives a readable row
    // until a label is added.
    const auto it = kLabels.find(kind);
    return it == kLabels.end() ? std::string(kind) : it->second;
}

StockHistory::StockHistory(std::shared_ptr<StockMovementRepository> movements,
                           std::shared_ptr<StockDocumentRepository> documents,
                           std::shared_ptr<SaleRepository> sales,
                           std::shared_ptr<CashierRepository> cashiers)
    : movements_(std::move(movements))
    , documents_(std::move(documents))
    , sales_(std::move(sales))
    , cashiers_(std::move(cashiers))
{}

std::vector<StockHistoryRow> StockHistory::forProduct(const std::string &productId)
{
    // Each source and user is read once, however many movements name it.
    std::map<std::string, std::string> numbers;
    std::map<std::string, std::string> users;
    // Gives the number of the sale or stock document behind a movement, or an empty text when the
    // movement names no source or the source is not found.
    const auto numberOf = [&](const StockMovement &movement) -> std::string {
        const std::string source = movement.fields().sourceId.valueOr(std::string());
        if (source.empty()) {
            return {};
        }
        const auto known = numbers.find(source);
        if (known != numbers.end()) {
            return known->second;
        }
        std::string number;
        if (movement.kind() == kMovementSale) {
            if (const auto sale = sales_->findById(source)) {
                number = sale->number().valueOr(std::string());
            }
        } else if (const auto document = documents_->findById(source)) {
            number = document->number;
        }
        // An empty result is stored too, so a source that cannot be found is searched for once and
        // not again at each movement that names it.
        return numbers[source] = number;
    };
    const auto userOf = [&](const StockMovement &movement) -> std::string {
        const std::string id = movement.fields().cashierId.valueOr(std::string());
        if (id.empty()) {
            return {};
        }
        const auto known = users.find(id);
        if (known != users.end()) {
            return known->second;
        }
        const auto cashier = cashiers_->findById(id);
        // A cashier who is not found, or has no username, is remembered as an empty text, which
        // leaves the user column blank.
        return users[id] = cashier ? cashier->username.valueOr(std::string()) : std::string();
    };

    std::vector<StockHistoryRow> rows;
    double stock = 0;
    // The sum is right only because findByProduct answers oldest first. An opening of 10, a sale
    // of -2 and a receipt of 5 give 10, 8 and 13.
    for (const StockMovement &movement : movements_->findByProduct(productId)) {
        stock += movement.delta();
        rows.push_back({.createdAt = movement.fields().createdAt,
                        .type = movementTypeLabel(movement.kind()),
                        .delta = movement.delta(),
                        .stockAfter = stock,
                        .user = userOf(movement),
                        .number = numberOf(movement),
                        .reason = movement.fields().reason.valueOr(std::string())});
    }
    // Reversing must wait until the sums are done; the example then reads 13, 8, 10, each row
    // keeping its own stockAfter.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace tilva::domain
