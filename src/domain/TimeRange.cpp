/*
 * Builds the periods that figures are asked for, in two ways: fixed spans counted back from an
 * instant, and calendar periods cut at local midnights. wholeDaysOf() turns a range back into days
 * when its bounds fit exactly.
 */
#include "domain/TimeRange.h"

#include <chrono>
#include <utility>

namespace tilva::domain {

namespace {

TimeRange backFrom(common::Instant now, std::int64_t millis)
{
    return {now - std::chrono::milliseconds(millis), now};
}

} // namespace

TimeRange TimeRange::today(common::Instant now)
{
    return {startOfLocalDay(now), now};
}

TimeRange TimeRange::yesterday(common::Instant now)
{
    const Day day = localDay(now);
    // The step back is made on the calendar and not by removing 24 hours, so it holds across month
    // ends and days of 23 or 25 hours.
    return {localMidnight(std::chrono::sys_days(day) - std::chrono::days(1)), localMidnight(day)};
}

TimeRange TimeRange::lastSevenDays(common::Instant now)
{
    return backFrom(now, kWeekMillis);
}

TimeRange TimeRange::lastThirtyDays(common::Instant now)
{
    return backFrom(now, kThirtyDaysMillis);
}

TimeRange TimeRange::monthSoFar(common::Instant now)
{
    const Day day = localDay(now);
    return {localMidnight(day.year() / day.month() / std::chrono::day(1)), now};
}

TimeRange TimeRange::lastYear(common::Instant now)
{
    return backFrom(now, kYearMillis);
}

TimeRange TimeRange::days(Day first, Day last)
{
    if (std::chrono::sys_days(last) < std::chrono::sys_days(first))
        std::swap(first, last);
    // Both bounds are included, so the end stops one millisecond short of the next midnight, which
    // belongs to the following day.
    return {localMidnight(first), localMidnight(nextDay(last)) - std::chrono::milliseconds(1)};
}

std::optional<std::pair<Day, Day>> wholeDaysOf(const TimeRange &range)
{
    const Day first = localDay(range.start);
    const Day last = localDay(range.end);
    // Both bounds must match to the millisecond. A range from yesterday() gives nothing, as it
    // ends on midnight itself.
    if (range.end < range.start || localMidnight(first) != range.start
        || localMidnight(nextDay(last)) - std::chrono::milliseconds(1) != range.end)
        return std::nullopt;
    return std::pair{first, last};
}

} // namespace tilva::domain
