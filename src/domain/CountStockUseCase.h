#pragma once

#include "domain/StockDocument.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

class ProductRepository;
class StockDocumentRepository;
class StockMovementRepository;
class TillRepository;
class TransactionRunner;

struct CountInput
{
    // The lines as counted, each with its theoretical stock at the moment of counting.
    std::vector<StockDocumentLine> lines{};
    // "Mettre à 0 les produits non comptés": the products of the count's scope (the category
    // when one is given, else all) that no line counted go to 0.
    bool zeroUncounted = false;
    std::optional<std::string> category{};
    std::string businessId{};
    std::string cashierId{};
};

// "Valider l'inventaire": numbers the count "{code}-I-{n}" and writes, per line with an écart,
// one "count" movement of counted − theoretical, all in one transaction. Movements made after a
// line was counted stay as they are.
class CountStockUseCase
{
public:
    CountStockUseCase(std::shared_ptr<ProductRepository> products,
                      std::shared_ptr<StockMovementRepository> movements,
                      std::shared_ptr<StockDocumentRepository> documents,
                      std::shared_ptr<TillRepository> tills,
                      std::shared_ptr<TransactionRunner> transactions);

    // Throws ValidationError for no line, a negative or non-finite count, or a product that is
    // not held; nothing is written then.
    StockDocument execute(const CountInput &input);

private:
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<StockMovementRepository> movements_;
    std::shared_ptr<StockDocumentRepository> documents_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<TransactionRunner> transactions_;
};

} // namespace tilva::domain
