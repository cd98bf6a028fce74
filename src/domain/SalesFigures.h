#pragma once

#include <cstdint>

namespace tilva::domain {

// Figures over one period; amounts in currency units as stored, unrounded.
struct PeriodStats
{
    double sales = 0;
    double profit = 0;
    std::int64_t transactions = 0;

    bool operator==(const PeriodStats &) const = default;
};

// Figures of today (from local midnight to now) and of the last seven days (from now minus
// 604 800 000 ms to now).
struct DayWeekStats
{
    double todaySales = 0;
    double todayProfit = 0;
    std::int64_t todayTransactions = 0;
    double weekSales = 0;
    double weekProfit = 0;
    std::int64_t weekTransactions = 0;

    bool operator==(const DayWeekStats &) const = default;
};

// The last seven days are counted back from the current instant, not from midnight.
inline constexpr std::int64_t kWeekMillis = 604'800'000;

} // namespace tilva::domain
