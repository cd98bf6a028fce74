#pragma once

#include "common/Time.h"
#include "domain/TimeRange.h"

#include <array>
#include <optional>

namespace tilva::ui {

// The three spans the history lists.
enum class HistoryPeriod { Today, Week, All };

// The periods in the order their buttons stand.
inline constexpr std::array<HistoryPeriod, 3> kHistoryPeriods{
    HistoryPeriod::Today, HistoryPeriod::Week, HistoryPeriod::All};

// The period's button text, in UTF-8: "Aujourd'hui", "7 jours", "Tout".
const char *periodLabel(HistoryPeriod period);

inline constexpr std::int64_t kWeekMs = domain::kWeekMillis;
inline constexpr std::int64_t kYearMs = domain::kYearMillis;

// The sales a period lists: from `start` to `end`, both included, or every sale when neither
// is given.
struct PeriodBounds
{
    std::optional<common::Instant> start;
    std::optional<common::Instant> end;
};

// Today: from local midnight to now; the week: the last 604 800 000 ms up to now; all: no
// bounds.
PeriodBounds periodBounds(HistoryPeriod period, common::Instant now);

// The start printed on the sales report: local midnight, now − 7 days, or now − 365 days for
// "all" whatever the age of the oldest sale listed.
common::Instant reportStart(HistoryPeriod period, common::Instant now);

} // namespace tilva::ui
