/*
 * Turns a choice of period into its button text, its list bounds and the start of its report. List
 * and report take their dates from one switch, so Today and Week start alike in both for the same
 * now. All differs: it lists without bounds, while its report starts at the last year's range.
 */
#include "ui/screens/history/HistoryPeriod.h"

namespace tilva::ui {

const char *periodLabel(HistoryPeriod period)
{
    switch (period) {
    case HistoryPeriod::Today:
        return "Aujourd'hui";
    case HistoryPeriod::Week:
        return "7 jours";
    case HistoryPeriod::All:
        break;
    }
    return "Tout";
}

namespace {

// The figures' period of a span that has bounds.
domain::TimeRange rangeOf(HistoryPeriod period, common::Instant now)
{
    switch (period) {
    case HistoryPeriod::Today:
        return domain::TimeRange::today(now);
    case HistoryPeriod::Week:
        return domain::TimeRange::lastSevenDays(now);
    case HistoryPeriod::All:
        break;
    }
    return domain::TimeRange::lastYear(now);
}

} // namespace

PeriodBounds periodBounds(HistoryPeriod period, common::Instant now)
{
    if (period == HistoryPeriod::All)
        return {};
    const domain::TimeRange range = rangeOf(period, now);
    return {range.start, range.end};
}

common::Instant reportStart(HistoryPeriod period, common::Instant now)
{
    return rangeOf(period, now).start;
}

} // namespace tilva::ui
