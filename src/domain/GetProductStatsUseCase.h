#pragma once

#include "domain/ProductRepository.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tilva::domain {

// Figures of a business's live products.
struct ProductStats
{
    std::int64_t totalProducts = 0;
    // Sum of price × stock; 0 when there are none.
    double totalStockValue = 0;
    // Stock of 10 or less.
    std::int64_t lowStockCount = 0;
    // Distinct non-empty categories.
    std::int64_t categoriesCount = 0;

    bool operator==(const ProductStats &) const = default;
};

class GetProductStatsUseCase
{
public:
    explicit GetProductStatsUseCase(std::shared_ptr<ProductRepository> products);

    // Never throws because of the database: a failing one reads as no products.
    ProductStats execute(const std::string &businessId);

private:
    std::shared_ptr<ProductRepository> products_;
};

} // namespace tilva::domain
