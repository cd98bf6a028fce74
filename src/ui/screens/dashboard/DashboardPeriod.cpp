/*
 * Turns the period chosen on the dashboard into a pair of instants, and supplies the texts that go
 * with it. periodRange handles the fixed choices from the current time and hands back the caller's
 * own range for the custom one, which openingCustomRange and rangeOfDays can provide. Day
 * boundaries go through localDay and localMidnight, so they follow the local calendar rather than
 * blocks of 24 hours.
 */
#include "ui/screens/dashboard/DashboardPeriod.h"

#include "domain/SalesFigures.h"

#include <cstdio>

namespace tilva::ui {

namespace {

// Too large for a signed 32-bit integer, hence the 64-bit type.
constexpr std::int64_t kThirtyDaysMillis = 2'592'000'000;

std::string twoDigits(unsigned value)
{
    char text[4];
    // The remainder keeps the value to two digits, which fit the buffer with the terminating null.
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
    // periodEntry uses the enum value as an index without a check, so the entries must stay in the
    // order of Period.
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

TimeRange periodRange(Period period, common::Instant now, const TimeRange &custom)
{
    const common::Instant today = common::startOfLocalDay(now);
    switch (period) {
    case Period::Today:
        return {today, now};
    case Period::Yesterday:
        // One calendar day back, not 24 hours, so the start is still a midnight after a clock
        // change, and the first of a month leads to the last day of the one before.
        return {localMidnight(std::chrono::sys_days(localDay(now)) - std::chrono::days(1)), today};
    case Period::SevenDays:
        // A fixed length of time back from now, so the range usually starts in the middle of a
        // day.
        return {now - std::chrono::milliseconds(domain::kWeekMillis), now};
    case Period::ThirtyDays:
        return {now - std::chrono::milliseconds(kThirtyDaysMillis), now};
    case Period::Month: {
        const Day day = localDay(now);
        return {localMidnight(day.year() / day.month() / std::chrono::day(1)), now};
    }
    case Period::Custom:
        break;
    }
    return custom;
}

TimeRange openingCustomRange(common::Instant opened)
{
    return {opened - std::chrono::milliseconds(domain::kWeekMillis), opened};
}

TimeRange rangeOfDays(Day first, Day last)
{
    if (std::chrono::sys_days(last) < std::chrono::sys_days(first))
        std::swap(first, last);
    // Ends at the midnight after the last day so that this day is covered whole: the 10th to the
    // 12th runs until the 13th at 00:00, and a single day picked twice gives that full day.
    return {localMidnight(first),
            localMidnight(Day(std::chrono::sys_days(last) + std::chrono::days(1)))};
}

std::string rangeButtonText(const std::optional<Day> &from, const std::optional<Day> &to)
{
    // Without a first day the second is ignored.
    if (!from)
        return "Choisir dates";
    if (!to)
        return shortDate(*from);
    return shortDate(*from) + " - " + shortDate(*to);
}

} // namespace tilva::ui
