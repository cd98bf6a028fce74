#pragma once

#include "domain/ImageService.h"
#include "domain/Product.h"
#include "domain/ProductChanges.h"
#include "domain/ProductRepository.h"
#include "domain/StockMovementRepository.h"
#include "domain/TillRepository.h"
#include "domain/TransactionRunner.h"

#include <memory>
#include <optional>
#include <string>

namespace tilva::domain {

class UpdateProductUseCase
{
public:
    UpdateProductUseCase(std::shared_ptr<ProductRepository> products,
                         std::shared_ptr<ImageService> images,
                         std::shared_ptr<StockMovementRepository> movements,
                         std::shared_ptr<TillRepository> tills,
                         std::shared_ptr<TransactionRunner> transactions);

    // The product read back after the change, or none (nothing written) when no live product
    // has that id. The product as it would be after the change is checked first: a broken
    // rule throws ValidationError and nothing is written nor any picture touched. A given
    // image (even empty) removes the stored picture when it differs, then a non-empty one is
    // handed to the image service. A given stock is never written as a number: the difference
    // from the stock held becomes an "adjustment" movement with the reason "Correction", in
    // the transaction that writes the other fields, in the name of the user `cashierId`.
    std::optional<Product> execute(const std::string &id, ProductChanges changes,
                                   const std::string &cashierId = {});

private:
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<ImageService> images_;
    std::shared_ptr<StockMovementRepository> movements_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<TransactionRunner> transactions_;
};

} // namespace tilva::domain
