#pragma once

#include "common/Time.h"
#include "domain/StockMovement.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

class CashierRepository;
class SaleRepository;
class StockDocumentRepository;
class StockMovementRepository;

// One line of "Historique du stock".
struct StockHistoryRow
{
    common::Instant createdAt{};
    // "Vente", "Annulation", "Remboursement", "Réception", "Ajustement", "Inventaire",
    // "Ouverture".
    std::string type{};
    double delta = 0;
    double stockAfter = 0;
    std::string user{};
    // The sale's or the stock document's number; empty when it has none.
    std::string number{};
    std::string reason{};
};

// The French name of a movement's kind.
std::string movementTypeLabel(std::string_view kind);

// "Historique du stock" of one product, read from its movements: newest first, each with the
// stock it left.
class StockHistory
{
public:
    StockHistory(std::shared_ptr<StockMovementRepository> movements,
                 std::shared_ptr<StockDocumentRepository> documents,
                 std::shared_ptr<SaleRepository> sales,
                 std::shared_ptr<CashierRepository> cashiers);

    std::vector<StockHistoryRow> forProduct(const std::string &productId);

private:
    std::shared_ptr<StockMovementRepository> movements_;
    std::shared_ptr<StockDocumentRepository> documents_;
    std::shared_ptr<SaleRepository> sales_;
    std::shared_ptr<CashierRepository> cashiers_;
};

} // namespace tilva::domain
