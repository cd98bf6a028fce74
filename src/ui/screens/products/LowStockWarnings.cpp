/*
 * Collects warnings under a mutex and later replays them, in the order they came, on a notifier.
 */
#include "ui/screens/products/LowStockWarnings.h"

#include "ui/frame/ToastService.h"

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
    // Hands the list over and leaves an empty one under the same lock, so no warning is taken
    // twice.
    return std::exchange(warnings_, {});
}

void LowStockWarnings::show(const std::vector<Warning> &warnings, Notifier &notifier)
{
    for (const Warning &w : warnings) {
        notifier.warning(QString::fromStdString(w.title), QString::fromStdString(w.message),
                         w.durationMs);
    }
}

} // namespace tilva::ui
