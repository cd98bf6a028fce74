/*
 * Builds a business's product figures from four separate repository reads. The low-stock and
 * category figures are the sizes of returned lists, so those lists are loaded just to be counted.
 */
#include "domain/GetProductStatsUseCase.h"

#include <utility>

namespace tilva::domain {

GetProductStatsUseCase::GetProductStatsUseCase(std::shared_ptr<ProductRepository> products)
    : products_(std::move(products))
{}

ProductStats GetProductStatsUseCase::execute(const std::string &businessId)
{
    ProductStats stats;
    stats.totalProducts = products_->count(businessId);
    stats.totalStockValue = products_->getTotalStockValue(businessId);
    stats.lowStockCount
        = static_cast<std::int64_t>(products_->getLowStockProducts(businessId).size());
    stats.categoriesCount = static_cast<std::int64_t>(products_->getCategories(businessId).size());
    return stats;
}

} // namespace tilva::domain
