#pragma once

#include "domain/PurchaseCost.h"
#include "domain/StockDocument.h"

#include <memory>
#include <string>
#include <vector>

namespace tilva::domain {

class ProductRepository;
class StockDocumentRepository;
class StockMovementRepository;
class TillRepository;
class TransactionRunner;

struct ReceptionLineInput
{
    std::string productId{};
    double quantity = 0;
    double unitCost = 0;
};

struct ReceptionInput
{
    std::string supplier{};
    std::string reference{};
    std::vector<ReceptionLineInput> lines{};
    std::string businessId{};
    std::string cashierId{};
    CostMethod costMethod = CostMethod::WeightedAverage;
};

struct ReceptionResult
{
    StockDocument document;
    // "Le prix de vente de {name} ({price}) ne couvre plus son coût ({cost})", one per product
    // whose price the new cost reaches; no price changes by itself.
    std::vector<std::string> warnings;
};

// "Valider la réception": numbers the reception "{code}-R-{n}", writes one "receipt" movement
// per line with its unit cost and the products' new costs, all in one transaction.
class ReceiveGoodsUseCase
{
public:
    ReceiveGoodsUseCase(std::shared_ptr<ProductRepository> products,
                        std::shared_ptr<StockMovementRepository> movements,
                        std::shared_ptr<StockDocumentRepository> documents,
                        std::shared_ptr<TillRepository> tills,
                        std::shared_ptr<TransactionRunner> transactions);

    // Throws ValidationError for no line, a quantity not above 0, a negative unit cost or a
    // product that is not held; nothing is written then.
    ReceptionResult execute(const ReceptionInput &input);

private:
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<StockMovementRepository> movements_;
    std::shared_ptr<StockDocumentRepository> documents_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<TransactionRunner> transactions_;
};

} // namespace tilva::domain
