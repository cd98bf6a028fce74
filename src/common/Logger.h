#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tilva::common {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// The shared console logger: one line per message on standard error, prefixed "[DEBUG] ",
// "[INFO] ", "[WARN] " or "[ERROR] ". The level starts at WARN; the host sets the
// one the workspace names.
class Logger
{
public:
    using Sink = std::function<void(LogLevel, const std::string &line)>;

    static Logger &instance();

    void debug(std::string_view message, std::string_view extra = {});
    void info(std::string_view message, std::string_view extra = {});
    void warn(std::string_view message, std::string_view extra = {});
    // ERROR lines are always written: the message, then the error, then the extra values.
    void error(std::string_view message, std::string_view error = {}, std::string_view extra = {});
    void error(std::string_view message, const std::exception &error, std::string_view extra = {});

    void setLevel(LogLevel level);
    LogLevel level() const;

    // Replaces where lines go (tests capture them); an empty sink restores standard error.
    void setSink(Sink sink);

private:
    Logger();
    void write(LogLevel level, std::string_view prefix, std::string_view message,
               std::string_view a, std::string_view b);

    mutable std::mutex mutex_;
    LogLevel level_;
    Sink sink_;
};

inline Logger &logger()
{
    return Logger::instance();
}

} // namespace tilva::common
