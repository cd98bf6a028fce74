/*
 * Turns a period and a given now into instants without reading the clock, so the list and the
 * report start alike for Today and Week.
 */
#include "ui/screens/history/HistoryPeriod.h"

#include <chrono>

namespace tilva::ui {

PeriodBounds periodBounds(HistoryPeriod period, common::Instant now)
{
    switch (period) {
    case HistoryPeriod::Today:
        return {common::startOfLocalDay(now), now};
    case HistoryPeriod::Week:
        return {now - std::chrono::milliseconds(kWeekMs), now};
    case HistoryPeriod::All:
        break;
    }
    // Both switches leave All to the code after them.
    return {};
}

common::Instant reportStart(HistoryPeriod period, common::Instant now)
{
    switch (period) {
    case HistoryPeriod::Today:
        return common::startOfLocalDay(now);
    case HistoryPeriod::Week:
        return now - std::chrono::milliseconds(kWeekMs);
    case HistoryPeriod::All:
        break;
    }
    return now - std::chrono::milliseconds(kYearMs);
}

} // namespace tilva::ui
