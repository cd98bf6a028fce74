#pragma once

#include "domain/SoldSales.h"
#include "ui/screens/dashboard/DashboardPeriod.h"

#include <span>
#include <string>
#include <vector>

namespace tilva::ui {

// The sales as the figures read them.
using domain::lookupOf;
using domain::ProductLookup;
using domain::SoldLine;
using domain::SoldSale;
using domain::SoldSales;

// One point of the two charts: its label, the instants it covers (from `from`, up to but not
// including `to`, except the last point, which holds its end too) and its two amounts.
struct ChartPoint
{
    std::string label;
    common::Instant from{};
    common::Instant to{};
    double sales = 0;
    double profit = 0;
};

// The points of a period, amounts still 0.
// - Two days or less: eight points of three hours over the calendar day of the start, "0h" to
//   "21h", the last one ending at the next midnight.
// - Longer: one point per day ("05 janv."), or at a step of span ÷ 10 days (rounded up) beyond 31
//   days, the year added beyond 365 days ("05 janv. 2027"). A point begins at its day's local
//   midnight and covers every day up to the next point's, the last one up to the end, so no sale of
//   the period falls between two points.
// The span is counted on the wall clock, so that a change of daylight-saving time moves no
// point.
std::vector<ChartPoint> chartPoints(const TimeRange &period);

// The first and last instants the points cover.
TimeRange chartRange(const std::vector<ChartPoint> &points);

// Adds each sale to the point that holds its time: its total to the sales (missing counts 0),
// and over its lines (unit price − the product's cost, 0 without a product or a cost) × the
// quantity to the profit. Sales outside every point are left out.
void addSales(std::vector<ChartPoint> &points, std::span<const SoldSale> sales);
void addSales(std::vector<ChartPoint> &points, std::span<const domain::Sale> sales,
              const ProductLookup &products);

// "janv.", "févr.", … "déc." for months 1 to 12.
const char *frenchMonthAbbreviation(unsigned month);

} // namespace tilva::ui
