#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tilva::common {

// An instant, in milliseconds since 1970-01-01T00:00:00Z.
using Instant = std::chrono::sys_time<std::chrono::milliseconds>;

class TimeParseError : public std::invalid_argument
{
public:
    explicit TimeParseError(std::string_view text);
};

Instant now();
std::int64_t toMillis(Instant instant);
Instant fromMillis(std::int64_t millis);

// "2025-03-01T09:30:00.000Z"
std::string toIso(Instant instant);

// Reads the ISO-8601 forms the system meets: "YYYY-MM-DD" (UTC midnight),
// "YYYY-MM-DDTHH:MM[:SS[.fff]]" followed by "Z", an offset "+HH:MM", or nothing (local
// time); a space may stand for the "T". Anything else throws TimeParseError.
Instant parseIso(std::string_view text);
std::optional<Instant> tryParseIso(std::string_view text);

// The broken-down local time (the TZ of the process) of an instant.
struct LocalTime
{
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 4; // 0 = Sunday
};

LocalTime toLocal(Instant instant);
// The instant of a local wall-clock time; fields out of range are normalised like mktime.
Instant fromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int millisecond = 0);
// Local midnight of the day that holds the instant.
Instant startOfLocalDay(Instant instant);

} // namespace tilva::common
