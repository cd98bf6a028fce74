#pragma once

#include "common/Time.h"
#include "domain/LocalDay.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace tilva::domain {

// The last seven days are counted back from the current instant, not from midnight.
inline constexpr std::int64_t kWeekMillis = 604'800'000;
inline constexpr std::int64_t kThirtyDaysMillis = 2'592'000'000;
inline constexpr std::int64_t kYearMillis = 31'536'000'000;

// A period of the figures: from start to end, both included.
struct TimeRange
{
    common::Instant start{};
    common::Instant end{};

    bool operator==(const TimeRange &) const = default;

    // From local midnight to now.
    static TimeRange today(common::Instant now);
    // From yesterday's local midnight to today's.
    static TimeRange yesterday(common::Instant now);
    // The 604 800 000 ms up to now.
    static TimeRange lastSevenDays(common::Instant now);
    // The 2 592 000 000 ms up to now.
    static TimeRange lastThirtyDays(common::Instant now);
    // From the local midnight of the month's first day to now.
    static TimeRange monthSoFar(common::Instant now);
    // The 365 × 24 hours up to now.
    static TimeRange lastYear(common::Instant now);
    // From the first day's local midnight to the last millisecond before the local midnight
    // after the last day, the two days taken in either order: those days and nothing after.
    static TimeRange days(Day first, Day last);
};

// The days a range covers whole, first and last, when it runs from a local midnight to the
// last millisecond before one (as `TimeRange::days` makes it); nothing for any other range.
std::optional<std::pair<Day, Day>> wholeDaysOf(const TimeRange &range);

} // namespace tilva::domain
