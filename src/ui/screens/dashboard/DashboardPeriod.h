#pragma once

#include "common/Time.h"
#include "domain/LocalDay.h"
#include "domain/TimeRange.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace tilva::ui {

// The periods of the select, in its order.
enum class Period { Today, Yesterday, SevenDays, ThirtyDays, Month, Custom };

struct PeriodEntry
{
    Period period;
    const char *key;
    // The select's entry.
    const char *entry;
    // The heading above the figures.
    const char *heading;
};

const std::array<PeriodEntry, 6> &periodEntries();
const PeriodEntry &periodEntry(Period period);

// The periods and the local day are the figures' own.
using domain::Day;
using domain::localDay;
using domain::localMidnight;
using domain::TimeRange;

// The period's bounds, "now" read by the caller. The custom range is used as it stands.
TimeRange periodRange(Period period, common::Instant now, const TimeRange &custom);

// The custom range the screen opens with: the 7 × 24 hours up to the opening.
TimeRange openingCustomRange(common::Instant opened);

// The range of the chosen days, the last one included: from the first day's local midnight to
// the last millisecond of the last day.
TimeRange rangeOfDays(Day first, Day last);

// What the range button reads: "05/12/25 - 19/12/25", only the start without an end,
// "Choisir dates" without a start.
std::string rangeButtonText(const std::optional<Day> &from, const std::optional<Day> &to);

} // namespace tilva::ui
