/*
 * Lists a business's products by passing its id to the shared repository, which does the filtering
 * and ordering.
 */
#include "domain/GetProductsUseCase.h"

#include <utility>

namespace tilva::domain {

GetProductsUseCase::GetProductsUseCase(std::shared_ptr<ProductRepository> products)
    : products_(std::move(products))
{}

std::vector<Product> GetProductsUseCase::execute(const std::string &businessId)
{
    return products_->findAll(businessId);
}

} // namespace tilva::domain
