#include "ui/screens/products/LowStockWarnings.h"

#include <utility>

namespace tilva::ui {

void LowStockWarnings::warning(const std::string &title, const std::string &message, int durationMs)
{
    std::lock_guard lock(mutex_);
    warnings_.push_back({title, message, durationMs});
}

std::vector<LowStockWarnings::Warning> LowStockWarnings::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(warnings_, {});
}

} // namespace tilva::ui
