/*
 * Lists a business's sales, either within a date range or in full.
 */
#include "domain/GetSalesUseCase.h"

#include <utility>

namespace tilva::domain {

GetSalesUseCase::GetSalesUseCase(std::shared_ptr<SaleRepository> sales)
    : sales_(std::move(sales))
{}

std::vector<Sale> GetSalesUseCase::execute(const std::string &businessId,
                                           std::optional<common::Instant> start,
                                           std::optional<common::Instant> end)
{
    // One bound alone is ignored: with only a start, the call falls through to findAll.
    if (start && end) {
        return sales_->findByDateRange(*start, *end, businessId);
    }
    return sales_->findAll(businessId);
}

} // namespace tilva::domain
