#pragma once

#include "domain/Product.h"
#include "domain/ProductRepository.h"

#include <memory>
#include <string>
#include <vector>

namespace tilva::domain {

class GetProductsUseCase
{
public:
    explicit GetProductsUseCase(std::shared_ptr<ProductRepository> products);

    // The live products of the business, by name.
    std::vector<Product> execute(const std::string &businessId);

private:
    std::shared_ptr<ProductRepository> products_;
};

} // namespace tilva::domain
