/*
 * Maps the select's periods to their texts and time bounds, and words the range button. The table
 * from periodEntries is indexed by the enum's value, so the select, periodEntry and the screen's
 * casts between index and Period depend on one order. The caller passes the current time, so
 * nothing here reads a clock.
 */
#include "ui/screens/dashboard/DashboardPeriod.h"

#include <cstdio>

namespace tilva::ui {

namespace {

std::string twoDigits(unsigned value)
{
    // The remainder keeps the text to two digits, which fit with the closing zero.
    char text[4];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

std::string shortDate(Day day)
{
    return twoDigits(static_cast<unsigned>(day.day())) + "/"
           + twoDigits(static_cast<unsigned>(day.month())) + "/"
           + twoDigits(static_cast<unsigned>(static_cast<int>(day.year()) % 100));
}

} // namespace

const std::array<PeriodEntry, 6> &periodEntries()
{
    // Each row must sit at the position of its Period value: Month is 4 and is the fifth row.
    static const std::array<PeriodEntry, 6> entries{{
        {Period::Today, "today", "Aujourd'hui", "Aujourd'hui"},
        {Period::Yesterday, "yesterday", "Hier", "Hier"},
        {Period::SevenDays, "7d", "7 derniers jours", "7 derniers jours"},
        {Period::ThirtyDays, "30d", "30 derniers jours", "30 derniers jours"},
        {Period::Month, "month", "Ce mois-ci", "Ce mois-ci"},
        {Period::Custom, "custom", "Personnalisé...", "Période sélectionnée"},
    }};
    return entries;
}

const PeriodEntry &periodEntry(Period period)
{
    return periodEntries()[static_cast<std::size_t>(period)];
}

TimeRange periodRange(Period period, common::Instant now, const TimeRange &custom)
{
    switch (period) {
    case Period::Today:
        return TimeRange::today(now);
    case Period::Yesterday:
        return TimeRange::yesterday(now);
    case Period::SevenDays:
        return TimeRange::lastSevenDays(now);
    case Period::ThirtyDays:
        return TimeRange::lastThirtyDays(now);
    case Period::Month:
        return TimeRange::monthSoFar(now);
    case Period::Custom:
        // Custom leaves the switch and returns the caller's range.
        break;
    }
    return custom;
}

TimeRange openingCustomRange(common::Instant opened)
{
    return TimeRange::lastSevenDays(opened);
}

TimeRange rangeOfDays(Day first, Day last)
{
    return TimeRange::days(first, last);
}

std::string rangeButtonText(const std::optional<Day> &from, const std::optional<Day> &to)
{
    if (!from)
        return "Choisir dates";
    if (!to)
        return shortDate(*from);
    return shortDate(*from) + " - " + shortDate(*to);
}

} // namespace tilva::ui
