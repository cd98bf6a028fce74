#pragma once

#include "common/Time.h"
#include "domain/Sale.h"
#include "domain/SaleRepository.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

class GetSalesUseCase
{
public:
    explicit GetSalesUseCase(std::shared_ptr<SaleRepository> sales);

    // The live sales of the business, newest first: those created from start to end (both
    // included) when both are given, otherwise all of them.
    std::vector<Sale> execute(const std::string &businessId,
                              std::optional<common::Instant> start = std::nullopt,
                              std::optional<common::Instant> end = std::nullopt);

private:
    std::shared_ptr<SaleRepository> sales_;
};

} // namespace tilva::domain
