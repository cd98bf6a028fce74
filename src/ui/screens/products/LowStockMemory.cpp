/*
 * Keeps one set of pairs for all users, emptied when the day passed in differs from the stored
 * one.
 */
#include "ui/screens/products/LowStockMemory.h"

namespace tilva::ui {

std::vector<domain::Product> LowStockMemory::untold(const std::string &userId, domain::Day day,
                                                    const std::vector<domain::Product> &low)
{
    if (day != day_) {
        day_ = day;
        told_.clear();
    }
    std::vector<domain::Product> fresh;
    for (const domain::Product &product : low) {
        // The insertion both tests and marks, so a product listed twice in low comes back once.
        if (told_.emplace(userId, product.id()).second)
            fresh.push_back(product);
    }
    return fresh;
}

} // namespace tilva::ui
