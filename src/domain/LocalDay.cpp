/*
 * Converts between instants and local calendar days through the common time functions, so that the
 * start of a day is found by reading its date and asking for that date's midnight.
 */
#include "domain/LocalDay.h"

namespace tilva::domain {

Day localDay(common::Instant instant)
{
    const common::LocalTime local = common::toLocal(instant);
    return Day{std::chrono::year(local.year),
               std::chrono::month(static_cast<unsigned>(local.month)),
               std::chrono::day(static_cast<unsigned>(local.day))};
}

common::Instant localMidnight(Day day)
{
    return common::fromLocal(static_cast<int>(day.year()),
                             static_cast<int>(static_cast<unsigned>(day.month())),
                             static_cast<int>(static_cast<unsigned>(day.day())));
}

Day nextDay(Day day)
{
    // Counting in calendar days carries over month ends, 31 January giving 1 February, and does
    // not depend on a local day lasting 24 hours.
    return Day(std::chrono::sys_days(day) + std::chrono::days(1));
}

common::Instant startOfLocalDay(common::Instant instant)
{
    return localMidnight(localDay(instant));
}

} // namespace tilva::domain
