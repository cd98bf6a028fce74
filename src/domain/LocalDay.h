#pragma once

#include "common/Time.h"

#include <chrono>

namespace tilva::domain {

// A calendar day of the local time zone.
using Day = std::chrono::year_month_day;

// The one reading of "the day" for every figure: the local calendar day of an instant, and
// the instant its local midnight falls at.
Day localDay(common::Instant instant);
common::Instant localMidnight(Day day);
// The day after, and the local midnight that opens the day of `instant`.
Day nextDay(Day day);
common::Instant startOfLocalDay(common::Instant instant);

} // namespace tilva::domain
