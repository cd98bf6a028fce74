#pragma once

#include "common/Logger.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::testing {

// Collects the lines the logger writes while it lives, from any thread, at `level` and above.
// When destroyed, the logger writes to standard error again at its default WARN level.
class LogCapture
{
public:
    explicit LogCapture(common::LogLevel level = common::LogLevel::Debug);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<std::string> lines() const;
    // How many lines, or whether any line, begin with `prefix`.
    int countStartingWith(std::string_view prefix) const;
    bool has(std::string_view prefix) const { return countStartingWith(prefix) > 0; }
    bool hasContaining(std::string_view text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace tilva::testing
