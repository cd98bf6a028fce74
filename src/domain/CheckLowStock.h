#pragma once

#include "domain/LowStockNotifier.h"
#include "domain/ProductRepository.h"

#include <memory>
#include <string>
#include <vector>

namespace tilva::domain {

// Warns about the products under 10 units, with at most one notification.
class CheckLowStock
{
public:
    static constexpr int kSingleDurationMs = 8000;
    static constexpr int kManyDurationMs = 10000;

    CheckLowStock(std::shared_ptr<ProductRepository> products,
                  std::shared_ptr<LowStockNotifier> notifier);

    void execute(const std::string &businessId);
    // The same over products already read (a screen that has just read the catalogue).
    void check(const std::vector<Product> &products);

private:
    std::shared_ptr<ProductRepository> products_;
    std::shared_ptr<LowStockNotifier> notifier_;
};

} // namespace tilva::domain
