#pragma once

#include <string>

namespace tilva::domain {

// Where the low-stock warning is shown: the calling screen's notifications.
class LowStockNotifier
{
public:
    LowStockNotifier() = default;
    LowStockNotifier(const LowStockNotifier &) = delete;
    LowStockNotifier &operator=(const LowStockNotifier &) = delete;
    virtual ~LowStockNotifier() = default;

    virtual void warning(const std::string &title, const std::string &message, int durationMs) = 0;
};

} // namespace tilva::domain
