/*
 * Cuts a period into the points of a chart and adds sales to them. chartPoints() fixes labels and
 * bounds, and addSales() then finds the point of each sale by its start, so the points must stay
 * in ascending order. Amounts are added to what is already there: passing the same sales twice
 * counts them twice.
 */
#include "ui/screens/dashboard/ChartPoints.h"

#include "domain/SalesFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tilva::ui {

namespace {

constexpr std::int64_t kDayMillis = 86'400'000;

// The local wall-clock time of an instant, counted as if it were UTC.
std::int64_t wallMillis(common::Instant instant)
{
    const common::LocalTime t = common::toLocal(instant);
    const std::chrono::sys_days day = std::chrono::year(t.year)
                                      / std::chrono::month(static_cast<unsigned>(t.month))
                                      / std::chrono::day(static_cast<unsigned>(t.day));
    return std::chrono::duration_cast<std::chrono::milliseconds>(day.time_since_epoch()).count()
           + ((t.hour * 60 + t.minute) * 60 + t.second) * std::int64_t{1000} + t.millisecond;
}

std::string dayLabel(Day day, bool withYear)
{
    const unsigned d = static_cast<unsigned>(day.day());
    std::string label{static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10), ' '};
    label += frenchMonthAbbreviation(static_cast<unsigned>(day.month()));
    if (withYear)
        label += " " + std::to_string(static_cast<int>(day.year()));
    return label;
}

} // namespace

const char *frenchMonthAbbreviation(unsigned month)
{
    static const char *const names[] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                        "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::vector<ChartPoint> chartPoints(const TimeRange &period)
{
    const std::int64_t wallSpan = std::abs(wallMillis(period.end) - wallMillis(period.start));
    // Rounded up to whole days: exactly 2 days give 2, one millisecond more gives 3 and so leaves
    // the three-hour points for daily ones.
    const std::int64_t span = (wallSpan + kDayMillis - 1) / kDayMillis;
    const Day first = localDay(period.start);
    std::vector<ChartPoint> points;
    if (span <= 2) {
        const common::Instant midnight = localMidnight(first);
        for (int h = 0; h < 24; h += 3) {
            const common::Instant from = common::fromLocal(
                static_cast<int>(first.year()), static_cast<int>(unsigned(first.month())),
                static_cast<int>(unsigned(first.day())), h);
            // The first point starts at localMidnight(), the same function that ends the last one,
            // so the points of one day meet those of the next.
            points.push_back({std::to_string(h) + "h", h == 0 ? midnight : from, {}});
        }
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            points[i].to = points[i + 1].from;
        points.back().to = localMidnight(domain::nextDay(first));
        return points;
    }
    // 31 days keep a step of 1; 32 days give (32 + 9) / 10 = 4 days a point.
    const std::int64_t step = span <= 31 ? 1 : (span + 9) / 10;
    // Beyond a year a day and month come round again: the year tells the points apart.
    const bool withYear = span > 365;
    const std::int64_t startWall = wallMillis(period.start);
    const std::int64_t endWall = wallMillis(period.end);
    for (std::int64_t i = 0; i <= span; i += step) {
        // The rounded-up span can reach one day too far. From midnight on day 1 to 23:59:59.999 on
        // day 7 the span is 7, and i = 7 would start an eighth point after the end.
        if (startWall + i * kDayMillis > endWall)
            break;
        const Day day(std::chrono::sys_days(first) + std::chrono::days(i));
        points.push_back({dayLabel(day, withYear), localMidnight(day), {}});
    }
    // Each point ends where the next begins, so days skipped by the step belong to the point
    // before them.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        points[i].to = points[i + 1].from;
    points.back().to = period.end;
    return points;
}

TimeRange chartRange(const std::vector<ChartPoint> &points)
{
    if (points.empty())
        return {};
    return {points.front().from, points.back().to};
}

void addSales(std::vector<ChartPoint> &points, std::span<const SoldSale> sales)
{
    if (points.empty())
        return;
    for (const SoldSale &sale : sales) {
        if (!sale.at)
            continue;
        const common::Instant at = *sale.at;
        // The last point whose start is not after the sale.
        const auto it
            = std::upper_bound(points.begin(), points.end(), at,
                               [](common::Instant t, const ChartPoint &p) { return t < p.from; });
        // The sale is earlier than the first point, and there is no point before it to step back
        // to.
        if (it == points.begin())
            continue;
        // upper_bound() gives the first point that starts after the sale. With points at 0h, 3h
        // and 6h, a sale at 3:00 finds 6h, and the one before it, 3h, takes the sale.
        ChartPoint &point = *std::prev(it);
        const bool last = it == points.end();
        if (last ? at > point.to : at >= point.to)
            continue;
        point.sales += sale.total;
        // Profit is summed line by line, so a sale without lines still adds its total to the sales
        // but nothing here.
        for (const SoldLine &line : sale.lines)
            point.profit += domain::storedPriceProfitOf(line);
    }
}

void addSales(std::vector<ChartPoint> &points, std::span<const domain::Sale> sales,
              const ProductLookup &products)
{
    // The temporary SoldSales lives until the end of this statement, long enough for the whole
    // call to read its sales.
    addSales(points, SoldSales(sales, products).sales());
}

} // namespace tilva::ui
