#pragma once

#include "common/Time.h"
#include "domain/ProductRepository.h"
#include "domain/SaleRepository.h"
#include "domain/SalesFigures.h"

#include <memory>
#include <string>

namespace tilva::domain {

// Today's and the last seven days' figures, the profit of each line valued with the cost of
// its product; a line whose product is no longer live adds no profit.
class GetSalesStatsUseCase
{
public:
    GetSalesStatsUseCase(std::shared_ptr<SaleRepository> sales,
                         std::shared_ptr<ProductRepository> products);

    DayWeekStats execute(const std::string &businessId);
    // The same, as seen at `now`.
    DayWeekStats execute(const std::string &businessId, common::Instant now);

private:
    std::shared_ptr<SaleRepository> sales_;
    std::shared_ptr<ProductRepository> products_;
};

} // namespace tilva::domain
