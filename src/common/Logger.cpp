/*
 * Builds one line from each message, filters it by level and hands it to the sink or to standard
 * error. The methods named after a level only choose the prefix and the parts, and write() does
 * the rest. One mutex guards both the level and the sink.
 */
#include "common/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tilva::common {

Logger::Logger()
    : level_(LogLevel::Warn)
{}

Logger &Logger::instance()
{
    static Logger logger;
    return logger;
}

void Logger::write(LogLevel level, std::string_view prefix, std::string_view message,
                   std::string_view a, std::string_view b)
{
    std::string line(prefix);
    line += message;
    for (std::string_view part : {a, b}) {
        if (!part.empty()) {
            line += ' ';
            line += part;
        }
    }
    // Held through the output as well, so lines from several threads don't mix. A sink must
    // therefore not call the logger, as this mutex isn't recursive.
    std::lock_guard lock(mutex_);
    if (level < level_) {
        return;
    }
    if (sink_) {
        sink_(level, line);
        return;
    }
    // Only standard error gets the newline; a sink receives the bare line.
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void Logger::debug(std::string_view message, std::string_view extra)
{
    write(LogLevel::Debug, "[DEBUG] ", message, extra, {});
}

void Logger::info(std::string_view message, std::string_view extra)
{
    write(LogLevel::Info, "[INFO] ", message, extra, {});
}

void Logger::warn(std::string_view message, std::string_view extra)
{
    write(LogLevel::Warn, "[WARN] ", message, extra, {});
}

void Logger::error(std::string_view message, std::string_view error, std::string_view extra)
{
    write(LogLevel::Error, "[ERROR] ", message, error, extra);
}

void Logger::error(std::string_view message, const std::exception &error, std::string_view extra)
{
    write(LogLevel::Error, "[ERROR] ", message, error.what(), extra);
}

void Logger::setLevel(LogLevel level)
{
    std::lock_guard lock(mutex_);
    level_ = level;
}

LogLevel Logger::level() const
{
    std::lock_guard lock(mutex_);
    return level_;
}

void Logger::setSink(Sink sink)
{
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

} // namespace tilva::common
