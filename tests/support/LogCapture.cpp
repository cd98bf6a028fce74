/*
 * Redirects the shared logger into a list, which one mutex guards for both the writing and the
 * reading side.
 */
#include "LogCapture.h"

#include <algorithm>

namespace tilva::testing {

LogCapture::LogCapture(common::LogLevel level)
{
    common::logger().setLevel(level);
    // The sink holds `this`, so the object must stay where it is until the destructor removes the
    // sink.
    common::logger().setSink([this](common::LogLevel, const std::string &line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

LogCapture::~LogCapture()
{
    common::logger().setSink({});
    common::logger().setLevel(common::LogLevel::Warn);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, which later log lines do not change.
    return lines_;
}

int LogCapture::countStartingWith(std::string_view prefix) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(
        lines_.begin(), lines_.end(), [&](const std::string &l) { return l.starts_with(prefix); }));
}

bool LogCapture::hasContaining(std::string_view text) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string &l) { return l.find(text) != std::string::npos; });
}

} // namespace tilva::testing
