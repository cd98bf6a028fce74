/*
 * Checks the rules behind the dashboard without drawing a screen: which instants a period covers,
 * how a range is cut into chart points, and how sales become figures, busy parts, best sellers and
 * a low stock list. Small builders make sales and lines in memory, and many tests run a table of
 * cases through one function. The later tests go through a database, where the narrow read of the
 * load must give the same dashboard as one built from whole records. Local dates are turned into
 * instants by fromLocal, so the expected bounds follow the time zone the tests run in.
 */
#include "../../../domain/UseCaseTestSupport.h"

#include "common/Time.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/Identifiers.h"
#include "domain/SalesFigures.h"
#include "domain/SalesStatistics.h"
#include "ui/screens/dashboard/ChartPoints.h"
#include "ui/screens/dashboard/DashboardFigures.h"
#include "ui/screens/dashboard/DashboardLoad.h"
#include "ui/screens/dashboard/DashboardPeriod.h"
#include "ui/screens/dashboard/DashboardRights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace tilva::ui {
namespace {

using common::fromLocal;
using common::Instant;
using domain::Product;
using domain::Sale;
using domain::SaleLine;
using std::chrono::days;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;

constexpr const char *kBusiness = domain::test::kBusiness;

// Goes by the TZ variable alone. When it is unset, or the machine is on Paris time by other means,
// the answer is no and the check that depends on it is skipped, not failed.
bool inParis()
{
    const char *tz = std::getenv("TZ");
    return tz && std::string(tz) == "Europe/Paris";
}

// A sale of one line of `total`, or of the lines given (its total then their sum).
Sale saleAt(Instant at, double total, std::vector<SaleLine> lines = {})
{
    // Without lines, `total` becomes the price of one line of quantity 1, so the sale's total
    // equals the sum of its lines in both forms of the call.
    if (lines.empty())
        lines.push_back({.productId = "prod_x",
                         .productName = "X",
                         .quantity = 1,
                         .unitPrice = total,
                         .subtotal = total});
    // From here the argument is dropped and the total is rebuilt from the subtotals. A caller that
    // gives lines may therefore pass any total: 1 with lines of 600, 0 and 150 makes a sale of
    // 750.
    total = 0;
    for (const SaleLine &l : lines)
        total += l.subtotal;
    // A new id per call keeps sales apart even when they share an instant and an amount, which
    // matters once they are saved to the database.
    return Sale({.id = domain::newSaleId(),
                 .items = std::move(lines),
                 .total = total,
                 .paymentMethod = "cash",
                 .businessId = kBusiness,
                 .createdAt = at});
}

// The subtotal is derived, so quantity 2 at 1000 gives 2000. A unit price of 0 also gives a
// subtotal of 0, which the best sellers test uses for a line that carries no price.
SaleLine line(const Product &product, double quantity, double unitPrice)
{
    return {.productId = product.id(),
            .productName = product.name(),
            .quantity = quantity,
            .unitPrice = unitPrice,
            .subtotal = quantity * unitPrice};
}

// Reduces points to their labels, in order, so that one comparison checks both their number and
// their text.
std::vector<std::string> labelsOf(const std::vector<ChartPoint> &points)
{
    std::vector<std::string> labels;
    for (const ChartPoint &p : points)
        labels.push_back(p.label);
    return labels;
}

// The labels of a chart drawn by the hour: 24 hours in steps of three make eight points. They name
// local hours, so the list is the same on days of 23 or 25 hours.
const std::vector<std::string> kThreeHours{"0h", "3h", "6h", "9h", "12h", "15h", "18h", "21h"};

// Today, yesterday and the month start at a local midnight, while the seven and thirty day periods
// go back a fixed length of time from now and so start in the middle of a day.
TEST(DashboardPeriodTest, BoundsOfEachPeriod)
{
    // Seconds and milliseconds are set on purpose: a period that rounded its end to the minute or
    // the second would fail the comparison.
    const Instant now = fromLocal(2026, 3, 10, 14, 20, 5, 123);
    const TimeRange custom{fromLocal(2026, 1, 2), fromLocal(2026, 1, 9)};
    struct Case
    {
        // Expected bounds are written out by hand. Seven days are 7 x 86,400,000 = 604,800,000 ms
        // and thirty are 2,592,000,000 ms. The custom period returns the range it was given and
        // takes nothing from now.
        Period period;
        TimeRange expected;
    } cases[] = {
        {Period::Today, {fromLocal(2026, 3, 10), now}},
        {Period::Yesterday, {fromLocal(2026, 3, 9), fromLocal(2026, 3, 10)}},
        {Period::SevenDays, {now - milliseconds(604'800'000), now}},
        {Period::ThirtyDays, {now - milliseconds(2'592'000'000), now}},
        {Period::Month, {fromLocal(2026, 3, 1), now}},
        {Period::Custom, custom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(periodEntry(c.period).key);
        EXPECT_EQ(periodRange(c.period, now, custom), c.expected);
    }
    // Building a std::string on the right makes this a comparison of text, not of addresses.
    EXPECT_EQ(periodEntry(Period::Custom).heading, std::string("Période sélectionnée"));
    // 168 hours are seven days, so the custom period opens on the same span as the seven day one
    // until the user picks dates.
    EXPECT_EQ(openingCustomRange(now), (TimeRange{now - hours(168), now}));
}

TEST(DashboardPeriodTest, ChosenDaysIncludeTheLastOneAndTheButtonReadsThem)
{
    using std::chrono::year;
    const Day first = year(2025) / 12 / 5;
    const Day last = year(2025) / 12 / 19;
    // The range ends one millisecond before the midnight that follows the last day, so a sale on
    // the 19th at 23:59:59.999 counts and one on the 20th at 0:00 does not.
    EXPECT_EQ(rangeOfDays(first, last),
              (TimeRange{fromLocal(2025, 12, 5), fromLocal(2025, 12, 20) - milliseconds(1)}));
    // The two days may be picked in either order; the earlier one becomes the start.
    EXPECT_EQ(rangeOfDays(last, first), rangeOfDays(first, last));
    // One day, on the day the clocks go back in Paris: its whole 24 or 25 hours.
    const Day change = year(2026) / 10 / 25;
    EXPECT_EQ(rangeOfDays(change, change),
              (TimeRange{fromLocal(2026, 10, 25), fromLocal(2026, 10, 26) - milliseconds(1)}));
    // wholeDaysOf undoes rangeOfDays. Both ways are needed to go from picked days to instants and
    // back without gaining or losing a day, including on a day of 25 hours.
    EXPECT_EQ(domain::wholeDaysOf(rangeOfDays(last, first)), std::pair(first, last));
    EXPECT_EQ(domain::wholeDaysOf(rangeOfDays(change, change)), std::pair(change, change));
    // The button follows the choice as it is made: two dates, then one date while the second is
    // still to be picked, then a prompt when there is none.
    EXPECT_EQ(rangeButtonText(first, last), "05/12/25 - 19/12/25");
    EXPECT_EQ(rangeButtonText(first, std::nullopt), "05/12/25");
    EXPECT_EQ(rangeButtonText(std::nullopt, std::nullopt), "Choisir dates");
}

TEST(ChartPointsTest, NumberAndLabelsOfPoints)
{
    const Instant now = fromLocal(2026, 3, 10, 14, 20);
    // periodRange wants a custom range in each call; the periods used here do not read it, so an
    // empty one will do.
    const TimeRange none{};
    struct Case
    {
        // The count shows which step was chosen. From 3 March 14:20 to 10 March 14:20 eight
        // calendar days are touched, hence 8 points and not 7; from 8 February to 10 March it is
        // 21 + 10 = 31. A range of 47 hours, the month on the 2nd, is still drawn by three hours,
        // while one of 57 hours, on the 3rd, is drawn by days.
        const char *name;
        TimeRange period;
        std::size_t count;
        std::string first;
        std::string last;
    } cases[] = {
        {"today", periodRange(Period::Today, now, none), 8, "0h", "21h"},
        {"yesterday", periodRange(Period::Yesterday, now, none), 8, "0h", "21h"},
        {"7d", periodRange(Period::SevenDays, now, none), 8, "03 mars", "10 mars"},
        {"30d", periodRange(Period::ThirtyDays, now, none), 31, "08 févr.", "10 mars"},
        {"month on the 1st", {fromLocal(2026, 8, 1), fromLocal(2026, 8, 1, 9)}, 8, "0h", "21h"},
        {"month on the 2nd", {fromLocal(2026, 8, 1), fromLocal(2026, 8, 2, 23)}, 8, "0h", "21h"},
        {"month on the 3rd",
         {fromLocal(2026, 8, 1), fromLocal(2026, 8, 3, 9)},
         3,
         "01 août",
         "03 août"},
        // 60 chosen days: a step of 6 days, 11 points.
        {"60 days", {fromLocal(2026, 1, 1), fromLocal(2026, 3, 2)}, 11, "01 janv.", "02 mars"},
        // Across the October change of time the step stays 6 days.
        {"60 days over a change of time",
         {fromLocal(2026, 9, 1), fromLocal(2026, 10, 31)},
         11,
         "01 sept.",
         "31 oct."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ChartPoint> points = chartPoints(c.period);
        // An ASSERT, because front() and back() below need at least one point.
        ASSERT_EQ(points.size(), c.count);
        EXPECT_EQ(points.front().label, c.first);
        EXPECT_EQ(points.back().label, c.last);
        // Each point ends exactly where the next begins, so a sale between the first start and the
        // last end can fall in neither two points nor none.
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            EXPECT_EQ(points[i].to, points[i + 1].from) << "no gap after point " << i;
    }
    EXPECT_EQ(labelsOf(chartPoints(periodRange(Period::Today, now, none))), kThreeHours);
    // Looks inside the sixty days, where first and last labels say nothing: with a step of six
    // days the second point starts on 1 + 6 = 7 January at local midnight.
    const auto sixty = chartPoints({fromLocal(2026, 1, 1), fromLocal(2026, 3, 2)});
    EXPECT_EQ(sixty[1].label, "07 janv.");
    EXPECT_EQ(sixty[1].from, fromLocal(2026, 1, 7));
}

// On the days the clocks change, the three-hour points start at their local hour and the day
// ends at the next local midnight (23 or 25 hours later in Paris).
TEST(ChartPointsTest, ThreeHourPointsOnChangeOfTimeDays)
{
    struct Case
    {
        // parisHours is the true length of the day: 23 on 29 March, when clocks go forward, and 25
        // on 25 October, when they go back.
        int month;
        int day;
        int parisHours;
    } cases[] = {{3, 29, 23}, {10, 25, 25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.month);
        // The range stops at 20:00, yet the points up to 21h are expected: the chart draws the
        // whole day and not only the part that has passed.
        const std::vector<ChartPoint> points
            = chartPoints({fromLocal(2026, c.month, c.day), fromLocal(2026, c.month, c.day, 20)});
        ASSERT_EQ(labelsOf(points), kThreeHours);
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Points found by adding three elapsed hours to midnight would drift by one hour after
            // the change. Reading the hour back and rebuilding the instant from it checks both
            // directions of the conversion.
            EXPECT_EQ(common::toLocal(points[i].from).hour, static_cast<int>(i) * 3);
            EXPECT_EQ(points[i].from, fromLocal(2026, c.month, c.day, static_cast<int>(i) * 3));
        }
        EXPECT_EQ(points.back().to, fromLocal(2026, c.month, c.day + 1));
        // The points' labels and bounds hold in any zone, but a length of 23 or 25 hours needs a
        // zone that changes its clocks on these dates.
        if (inParis()) {
            EXPECT_EQ(points.back().to - points.front().from, hours(c.parisHours));
        }
    }
}

// Puts two sales on each of the sixty days, at noon and at the last millisecond, then checks that
// the points together hold the whole amount, without loss or double count.
TEST(ChartPointsTest, EverySaleOfALongRangeFallsInOnePoint)
{
    const TimeRange range
        = rangeOfDays(std::chrono::year(2026) / 1 / 1, std::chrono::year(2026) / 3 / 1);
    std::vector<Sale> sales;
    for (int d = 0; d < 60; ++d) {
        // The day number runs past the end of January and relies on fromLocal to carry it over: 1
        // + 59 = 60 January is 1 March, the last day of the range.
        sales.push_back(saleAt(fromLocal(2026, 1, 1 + d, 12), 100));
        sales.push_back(saleAt(fromLocal(2026, 1, 1 + d, 23, 59, 59, 999), 1));
    }
    // These two are large beside the others, so counting either would lift the total from 6060 to
    // 7060 and be noticed at once.
    sales.push_back(saleAt(range.start - milliseconds(1), 1000)); // before the range
    sales.push_back(saleAt(fromLocal(2026, 3, 2), 1000));         // the next midnight, after it
    std::vector<ChartPoint> points = chartPoints(range);
    // Every six days from 1 January; 2 March is not in the range.
    ASSERT_EQ(points.size(), 10u);
    // Ten points at a step of six days start at day 0, 6 and so on up to 54, and 1 January + 54
    // days is 24 February. The last point covers 24 February to 1 March, six days like the first.
    EXPECT_EQ(points.back().label, "24 févr.");
    // No product is looked up here, as only the sales amounts are checked and not the profit.
    addSales(points, sales, {});
    double total = 0;
    for (const ChartPoint &p : points)
        total += p.sales;
    // Each day brings 100 + 1 = 101, so sixty days give 6060 and the first six days 606.
    EXPECT_EQ(total, 60 * 101);
    EXPECT_EQ(points[0].sales, 6 * 101);
}

// Chosen days draw those days and no other, whatever their number; no two points share a label.
TEST(ChartPointsTest, ChosenDaysDrawTheirDaysOnly)
{
    using std::chrono::year;
    struct Case
    {
        const char *name;
        Day first;
        Day last;
        std::vector<std::string> labels;
    } cases[] = {
        {"three days",
         year(2027) / 1 / 1,
         year(2027) / 1 / 3,
         {"01 janv.", "02 janv.", "03 janv."}},
        {"over the new year",
         year(2026) / 12 / 30,
         year(2027) / 1 / 2,
         {"30 déc.", "31 déc.", "01 janv.", "02 janv."}},
        {"one day", year(2027) / 1 / 1, year(2027) / 1 / 1, kThreeHours},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The range is built from days, as the calendar does, so its end is a millisecond before
        // midnight. A chart that rounded this up would add a fourth day to the first case.
        const TimeRange range = rangeOfDays(c.first, c.last);
        const std::vector<ChartPoint> points = chartPoints(range);
        EXPECT_EQ(labelsOf(points), c.labels);
        // The last point may end after the range, at the following midnight, but must not end
        // before it, or late sales would have no point.
        EXPECT_GE(points.back().to, range.end);
    }
    // A sale at the midnight after the last day belongs to the day after, not to the range.
    const TimeRange three = rangeOfDays(year(2027) / 1 / 1, year(2027) / 1 / 3);
    EXPECT_FALSE(domain::countsIn(fromLocal(2027, 1, 4), three));
    EXPECT_TRUE(domain::countsIn(fromLocal(2027, 1, 3, 23, 59, 59, 999), three));

    // Ranges longer than a year meet the same day and month more than once, so labels of day and
    // month alone would repeat. The cases cover one, two and three years, the last ending on 29
    // February of a leap year.
    for (const auto &[first, last] : {std::pair(year(2026) / 1 / 1, year(2027) / 12 / 31),
                                      std::pair(year(2025) / 3 / 1, year(2028) / 2 / 29),
                                      std::pair(year(2026) / 1 / 1, year(2026) / 12 / 31)}) {
        const std::vector<std::string> labels = labelsOf(chartPoints(rangeOfDays(first, last)));
        // The check sorts a copy, which brings equal labels side by side for adjacent_find. The
        // original order is kept for the message, which shows the first and last labels.
        std::vector<std::string> sorted = labels;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
            << labels.front() << " … " << labels.back();
    }
}

TEST(ChartPointsTest, ProfitUsesTheCostOfLiveProductsOnly)
{
    const Product soap({.id = "prod_soap", .name = "Savon", .price = 1000, .cost = 600});
    const std::vector<Product> products{soap};
    // A range within one day gives three-hour points, so index 2 covers 6:00 to 9:00 and index 3
    // covers 9:00 to 12:00.
    std::vector<ChartPoint> points
        = chartPoints({fromLocal(2026, 5, 4), fromLocal(2026, 5, 4, 23)});
    const std::vector<Sale> sales{
        saleAt(fromLocal(2026, 5, 4, 7, 30), 2000, {line(soap, 2, 1000)}),
        // A product since deleted: its whole revenue is profit.
        saleAt(fromLocal(2026, 5, 4, 8, 59), 500,
               {{.productId = "prod_gone",
                 .productName = "Ancien",
                 .quantity = 1,
                 .unitPrice = 500,
                 .subtotal = 500}}),
        // 9:00 belongs to the next point, not to both.
        saleAt(fromLocal(2026, 5, 4, 9), 1000, {line(soap, 1, 1000)}),
    };
    addSales(points, sales, lookupOf(products));
    EXPECT_EQ(points[2].sales, 2500);
    // Two soaps bring 2 x (1000 - 600) = 800. The deleted product is not in the lookup, has no
    // known cost and adds its full 500.
    EXPECT_EQ(points[2].profit, 800 + 500);
    EXPECT_EQ(points[3].sales, 1000);
    EXPECT_EQ(points[3].profit, 400);
}

// The result is compared by address: find returns a pointer to the element in the caller's vector,
// not a copy. The vector must therefore be complete before lookupOf and stay unchanged while the
// lookup is used, since growing it could move its elements.
TEST(ProductLookupTest, FindsTheFirstProductOfEachId)
{
    std::vector<Product> products;
    for (int i = 0; i < 100; ++i)
        products.push_back(
            Product({.id = "prod_" + std::to_string(i), .name = "P" + std::to_string(i)}));
    // A second record with an id already present, placed last. Looking up prod_7 must still give
    // index 7, not index 100.
    products.push_back(Product({.id = "prod_7", .name = "Doublon"}));
    const ProductLookup lookup = lookupOf(products);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(lookup.find("prod_" + std::to_string(i)), &products[static_cast<std::size_t>(i)]);
    // An unknown id, an empty one and a lookup built over nothing each give a null pointer, which
    // callers must expect.
    EXPECT_EQ(lookup.find("prod_100"), nullptr);
    EXPECT_EQ(lookup.find(""), nullptr);
    EXPECT_EQ(ProductLookup().find("prod_1"), nullptr);
}

TEST(DashboardFiguresTest, PartsOfTheDay)
{
    struct Case
    {
        // The cases sit on both sides of the limits: 5:59 is night and 6:00 morning, 11:59 morning
        // and 12:00 afternoon, 17:59 afternoon and 18:00 evening. Night spans midnight, with 23:30
        // and 0:00 both in it.
        int hour;
        int minute;
        DayPart part;
        const char *label;
    } cases[] = {
        {23, 30, DayPart::Night, "Nuit"},
        {22, 59, DayPart::Evening, "Soirée"},
        {6, 0, DayPart::Morning, "Matin"},
        {5, 59, DayPart::Night, "Nuit"},
        {11, 59, DayPart::Morning, "Matin"},
        {12, 0, DayPart::Afternoon, "Après-midi"},
        {17, 59, DayPart::Afternoon, "Après-midi"},
        {18, 0, DayPart::Evening, "Soirée"},
        {0, 0, DayPart::Night, "Nuit"},
    };
    for (const Case &c : cases) {
        // The October change of time in Paris: the local hour still decides.
        for (const Instant at :
             {fromLocal(2026, 5, 4, c.hour, c.minute), fromLocal(2026, 10, 25, c.hour, c.minute)}) {
            SCOPED_TRACE(common::toIso(at));
            EXPECT_EQ(dayPartOf(at), c.part);
            EXPECT_EQ(dayPartLabel(dayPartOf(at)), std::string(c.label));
        }
    }
}

TEST(DashboardFiguresTest, BusyPartsBusiestFirstWithTheirAverage)
{
    // Newest first, as read: the evening is met before the morning, both with two sales.
    const std::vector<Sale> sales{
        saleAt(fromLocal(2026, 5, 4, 19), 3000), saleAt(fromLocal(2026, 5, 4, 14), 500),
        saleAt(fromLocal(2026, 5, 4, 13), 700),  saleAt(fromLocal(2026, 5, 4, 12), 800),
        saleAt(fromLocal(2026, 5, 4, 9), 1000),  saleAt(fromLocal(2026, 5, 3, 18), 1000),
        saleAt(fromLocal(2026, 5, 3, 8), 2000),
    };
    const std::vector<BusyPart> parts = busyParts(sales);
    ASSERT_EQ(parts.size(), 3u);
    // The rank comes from the number of sales and not the money: the afternoon leads with 3 sales
    // for 2000, ahead of the evening's 2 for 4000. The average is revenue over sales, here 2000 /
    // 3 without rounding.
    EXPECT_EQ(parts[0], (BusyPart{DayPart::Afternoon, 3, 2000, 2000.0 / 3}));
    EXPECT_EQ(parts[1], (BusyPart{DayPart::Evening, 2, 4000, 2000}));
    EXPECT_EQ(parts[2], (BusyPart{DayPart::Morning, 2, 3000, 1500}));
    EXPECT_TRUE(busyParts(std::vector<Sale>{}).empty());
}

TEST(DashboardFiguresTest, TopProducts)
{
    std::vector<Product> products;
    for (const char *name : {"A", "B", "C", "D", "E", "F"})
        products.push_back(
            Product({.id = std::string("prod_") + name, .name = name, .price = 100}));
    const Product renamed({.id = "prod_A", .name = "A neuf", .price = 100});
    // The replacement is made before lookupOf, so the lookup sees the new name.
    products[0] = renamed;
    const ProductLookup lookup = lookupOf(products);
    // B sells 3, A sells 1 + 2 = 3 and C sells 3, in the order they are first met. D, E and F sell
    // 1 each, so F is the sixth and falls off. The deleted product sells 50 and would lead if it
    // were listed.
    const std::vector<Sale> sales{
        saleAt(fromLocal(2026, 5, 4, 12), 1,
               {line(products[1], 3, 200), line(products[0], 1, 0), line(products[2], 3, 50)}),
        saleAt(fromLocal(2026, 5, 4, 11), 1,
               {line(products[0], 2, 150), line(products[3], 1, 10), line(products[4], 1, 10)}),
        saleAt(fromLocal(2026, 5, 4, 10), 1,
               {line(products[5], 1, 10),
                {.productId = "prod_gone",
                 .productName = "Ancien",
                 .quantity = 50,
                 .unitPrice = 1,
                 .subtotal = 50}}),
    };
    const std::vector<TopProduct> top = topProducts(sales, lookup);
    // Equal quantities keep the order first met; a line without a unit price is valued at the
    // current price; the deleted product is not listed; five at most.
    const std::vector<TopProduct> expected{
        {"prod_B", "B", 3, 600}, {"prod_A", "A neuf", 3, 100 + 300},
        {"prod_C", "C", 3, 150}, {"prod_D", "D", 1, 10},
        {"prod_E", "E", 1, 10},
    };
    EXPECT_EQ(top, expected);
    EXPECT_TRUE(topProducts(std::vector<Sale>{}, lookup).empty());
}

TEST(DashboardFiguresTest, MarginText)
{
    struct Case
    {
        // Without sales the margin is 0, whatever the profit, so there is no division by zero.
        // 234.5 of 1000 is 23.45%, shown as 23.5%. A loss of 1 on 100000 is -0.001% and must read
        // 0.0%, without a minus sign.
        domain::PeriodStats figures;
        const char *text;
    } cases[] = {
        {{.sales = 0, .profit = 0}, "0.0%"},         {{.sales = 0, .profit = 500}, "0.0%"},
        {{.sales = 1000, .profit = 234.5}, "23.5%"}, {{.sales = 3, .profit = 1}, "33.3%"},
        {{.sales = 1000, .profit = 1000}, "100.0%"}, {{.sales = 1000, .profit = -120}, "-12.0%"},
        {{.sales = 100000, .profit = -1}, "0.0%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(marginText(averageMargin(c.figures)), c.text);
    }
}

TEST(DashboardFiguresTest, LowStockFromTenDown)
{
    std::vector<Product> products;
    // A stock of exactly 10 is not low. Seven of these are below it: 9, 0, 3, 9, 1, 5 and 8.
    const double stocks[] = {10, 9, 0, 12, 3, 9, 1, 5, 8};
    for (std::size_t i = 0; i < std::size(stocks); ++i)
        products.push_back(Product({.id = "prod_" + std::to_string(i),
                                    .name = "P" + std::to_string(i),
                                    .stock = stocks[i]}));
    struct Case
    {
        // `shown` limits the list and not the count, which stays 7 in both cases. The lowest stock
        // comes first, and P1 and P5, both at 9, keep the order of the catalogue.
        std::size_t shown;
        std::vector<std::string> names;
    } cases[] = {
        {5, {"P2", "P6", "P4", "P7", "P8"}},
        {10, {"P2", "P6", "P4", "P7", "P8", "P1", "P5"}},
    };
    for (const Case &c : cases) {
        const LowStock low = lowStockOf(products, c.shown);
        EXPECT_EQ(low.count, 7u);
        std::vector<std::string> names;
        for (const Product &p : low.lowest)
            names.push_back(p.name());
        EXPECT_EQ(names, c.names);
    }
}

TEST(DashboardRightsTest, WhatEachUserSees)
{
    // Builds a user with the two rights under test; the other fields keep their defaults.
    auto user = [](const char *role, bool revenue, bool margins) {
        domain::Cashier c;
        c.role = std::string(role);
        domain::Permissions p;
        p.canViewRevenue = revenue;
        p.canViewMargins = margins;
        c.permissions = p;
        return std::optional<domain::Cashier>(c);
    };
    // An admin sees revenue and margins even with both permissions off. For a cashier each
    // permission opens its own part and nothing else, and with no user logged in both stay closed.
    EXPECT_EQ(dashboardRights(user("admin", false, false)), (DashboardRights{true, true}));
    EXPECT_EQ(dashboardRights(user("cashier", false, false)), (DashboardRights{false, false}));
    EXPECT_EQ(dashboardRights(user("cashier", true, false)), (DashboardRights{true, false}));
    EXPECT_EQ(dashboardRights(user("cashier", false, true)), (DashboardRights{false, true}));
    EXPECT_EQ(dashboardRights(std::nullopt), (DashboardRights{false, false}));
}

// The whole load over a real database: the figures agree with the shared statistics, a deleted
// product counts in the figures and the chart but not among the best sellers, and the chart
// days before the period's start are read too.
class DashboardLoadTest : public domain::test::UseCaseTest
{};

TEST_F(DashboardLoadTest, SevenDaysOverARealShop)
{
    const Product soap = addProduct("Savon", 1000, 600, 9);
    const Product rice = addProduct("Riz", 5000, 4000, 10);
    const Product gone = addProduct("Ancien", 300, 100, 50);
    // The day the clocks go forward in Paris, so the seven days before it, counted in elapsed
    // time, cross the change.
    const Instant now = fromLocal(2026, 3, 29, 16, 0);
    const TimeRange period = periodRange(Period::SevenDays, now, {});
    // Before the period but on its first day: in the chart only.
    sales_->save(saleAt(period.start - minutes(30), 700, {line(soap, 1, 700)}));
    sales_->save(saleAt(now - hours(2), 7000, {line(soap, 2, 1000), line(rice, 1, 5000)}));
    sales_->save(saleAt(now - days(3), 600, {line(gone, 2, 300)}));
    sales_->save(saleAt(now + minutes(1), 99999, {line(rice, 1, 99999)})); // after now
    products_->remove(gone.id());

    const DashboardData data = loadDashboard(*products_, *sales_, kBusiness, period);
    const domain::PeriodStats expected
        = domain::SalesStatistics(products_, sales_)
              .calculateStatsForPeriod(period.start, period.end, kBusiness);
    // The figures are checked twice: against the shared statistics, so that the two agree, then
    // against written numbers, so that a mistake common to both would show.
    EXPECT_EQ(data.figures, expected);
    EXPECT_EQ(data.figures,
              (domain::PeriodStats{.sales = 7600, .profit = 800 + 1000 + 600, .transactions = 2}));
    // Seven days back from the afternoon touch eight calendar days, 22 to 29 March. The sale of
    // three days ago is on the 26th, index 4.
    ASSERT_EQ(data.chart.size(), 8u);
    EXPECT_EQ(data.chart.front().sales, 700);
    EXPECT_EQ(data.chart[4].sales, 600);
    EXPECT_EQ(data.chart[4].profit, 600);
    EXPECT_EQ(data.chart.back().sales, 7000);
    // Soap comes before rice with less revenue because it sold more units.
    EXPECT_EQ(data.topProducts, (std::vector<TopProduct>{{soap.id(), "Savon", 2, 2000},
                                                         {rice.id(), "Riz", 1, 5000}}));
    ASSERT_EQ(data.busyParts.size(), 1u);
    EXPECT_EQ(data.busyParts[0].sales, 2);
    // Soap has 9 and is low; rice at 10 is just above the limit.
    ASSERT_EQ(data.lowStock.count, 1u);
    EXPECT_EQ(data.lowStock.lowest.at(0).name(), "Savon");
    ASSERT_EQ(data.low.size(), 1u);
    EXPECT_EQ(data.low[0].name(), "Savon");
}

// What a dashboard shows, side by side, as comparable text.
std::vector<std::string> shown(const DashboardData &data)
{
    const auto number = [](double v) { return std::to_string(v); };
    std::vector<std::string> out{"figures " + number(data.figures.sales) + " "
                                 + number(data.figures.profit) + " "
                                 + std::to_string(data.figures.transactions)};
    for (const ChartPoint &p : data.chart)
        out.push_back("point " + p.label + " " + common::toIso(p.from) + " " + common::toIso(p.to)
                      + " " + number(p.sales) + " " + number(p.profit));
    for (const TopProduct &t : data.topProducts)
        out.push_back("top " + t.productId + " " + t.name + " " + number(t.quantity) + " "
                      + number(t.revenue));
    for (const BusyPart &b : data.busyParts)
        out.push_back(std::string("part ") + dayPartLabel(b.part) + " " + std::to_string(b.sales)
                      + " " + number(b.revenue) + " " + number(b.average));
    out.push_back("low count " + std::to_string(data.lowStock.count));
    for (const Product &p : data.lowStock.lowest)
        out.push_back("lowest " + p.id() + " " + p.name() + " " + number(p.stock().valueOr(-1)));
    for (const Product &p : data.low)
        out.push_back("low " + p.id() + " " + p.name() + " " + number(p.stock().valueOr(-1)));
    return out;
}

// The load reads only the columns the figures use; over shops made as the point of sale and
// the synchronisation make them, it shows exactly what the whole records give, damaged rows
// left out alike.
TEST_F(DashboardLoadTest, ReadingForTheFiguresShowsWhatTheWholeRecordsShow)
{
    // Rows with no products must have no sales either: the loops below pick from the catalogue
    // with a modulo by its size, which would divide by zero if it were empty.
    struct Shop
    {
        const char *business;
        int products;
        int soldNow;    // sales recorded at the till, now
        int soldBefore; // sales of other tills over the last forty days
        bool damaged;   // a product and a sale whose stored times do not read
    };
    const std::vector<Shop> shops = {
        {"bus_empty", 0, 0, 0, false},
        {"bus_kiosk", 3, 4, 6, false},
        {"bus_grocery", 40, 25, 300, false},
        {"bus_damaged", 12, 5, 60, true},
    };
    const Instant now = common::now();
    // A fixed seed makes the generator give the same sequence in each run, while the dates of the
    // sales follow the current time.
    std::mt19937 random(7);
    for (const Shop &shop : shops) {
        std::vector<Product> catalogue;
        for (int i = 0; i < shop.products; ++i) {
            // Prices run from 100 to 5000 in steps of 100. One product in five costs 0 and the
            // others 60% of their price. Names are drawn from a thousand and may repeat, so
            // products are told apart by id.
            const double price = 100.0 * (1 + int(random() % 50));
            catalogue.push_back(addProduct("Produit " + std::to_string(random() % 1000), price,
                                           i % 5 == 0 ? 0 : price * 0.6, double(random() % 40), "",
                                           shop.business));
        }
        domain::CreateSaleUseCase till(sales_, products_, tills_, movements_, transactions_);
        for (int i = 0; i < shop.soldNow; ++i) {
            const Product &p = catalogue[random() % catalogue.size()];
            // Products out of stock are skipped, so soldNow is the number of attempts and an upper
            // bound on the sales recorded.
            if (stockOf(p.id()) < 1)
                continue;
            till.execute({.items = {{.productId = p.id(),
                                     .productName = p.name(),
                                     .quantity = 1,
                                     .unitPrice = *p.price(),
                                     .subtotal = Json(*p.price())}},
                          .paymentMethod = "cash",
                          .businessId = shop.business});
        }
        for (int i = 0; i < shop.soldBefore; ++i) {
            std::vector<SaleLine> lines;
            // The limit is drawn again at each pass. The first line is certain, a second follows
            // two times in three and a third then one time in three, so a sale has one to three
            // lines.
            for (int l = 0; l <= int(random() % 3); ++l) {
                const Product &p = catalogue[random() % catalogue.size()];
                lines.push_back(line(p, double(1 + random() % 4), *p.price()));
            }
            if (i % 9 == 0) // a product this till never knew
                lines.push_back({.productId = "prod_ailleurs",
                                 .productName = "Ailleurs",
                                 .quantity = 1,
                                 .unitPrice = 250,
                                 .subtotal = 250});
            // Up to 57,600 minutes back, or forty days, so some sales fall before the thirty day
            // period and must be left out.
            Sale sale = saleAt(now - minutes(int(random() % (40 * 24 * 60))), 0, lines);
            // saleAt files a sale under the common test business, so the record is rebuilt for
            // this shop. It goes in through upsert with its own update time, as a sale received
            // from another till.
            sales_->upsert(Sale({.id = sale.id(),
                                 .items = sale.items(),
                                 .total = sale.total(),
                                 .paymentMethod = "cash",
                                 .businessId = shop.business,
                                 .createdAt = sale.createdAt(),
                                 .updatedAt = sale.createdAt()}));
        }
        // Removed once the sales exist, so that some of them may point to a deleted product.
        if (!catalogue.empty()) {
            products_->remove(catalogue.front().id());
        }
        if (shop.damaged) {
            // 'hier' does not parse as a time. The damaged product is the last one, not the first,
            // which has just been removed.
            database().ready().execute("UPDATE products SET updated_at = 'hier' WHERE id = ?",
                                       {catalogue.back().id()});
            // Damaged past the guard that keeps sales, as a bad disk damages rows.
            database().ready().execute("DROP TRIGGER IF EXISTS sales_never_updated");
            database().ready().execute("UPDATE sales SET updated_at = 'hier' WHERE rowid = "
                                       "(SELECT MAX(rowid) FROM sales WHERE business_id = ?)",
                                       {shop.business});
        }
        // The damaged rows are logged and left out by both reads.
        captureLog(common::LogLevel::Error);
        for (const Period period : {Period::Today, Period::SevenDays, Period::ThirtyDays}) {
            SCOPED_TRACE(std::string(shop.business) + " period "
                         + std::to_string(static_cast<int>(period)));
            // Until now, the till's sales included.
            const TimeRange range = periodRange(period, common::now(), {});
            // The read range is wider than the period when the first chart day starts before it.
            // The whole records are read over the same span as the load uses, or the two charts
            // would differ on that day.
            const TimeRange read = dashboardReadRange(range);
            const DashboardData whole
                = dashboardOf(products_->findAll(shop.business),
                              sales_->findByDateRange(read.start, read.end, shop.business), range);
            const DashboardData light = loadDashboard(*products_, *sales_, shop.business, range);
            EXPECT_EQ(shown(light), shown(whole));
            // Two empty dashboards would also agree, so a shop that sold today must show at least
            // one sale.
            if (shop.soldNow > 0) {
                EXPECT_GT(whole.figures.transactions, 0);
            }
        }
    }
}

TEST_F(DashboardLoadTest, AnEmptyShop)
{
    // With no rows at all the chart keeps its eight points, the margin reads 0.0% and the lists
    // are empty: the screen can draw the result without a special case.
    const DashboardData data = loadDashboard(*products_, *sales_, kBusiness,
                                             periodRange(Period::Today, common::now(), {}));
    EXPECT_EQ(data.figures, domain::PeriodStats{});
    EXPECT_EQ(marginText(averageMargin(data.figures)), "0.0%");
    EXPECT_EQ(data.chart.size(), 8u);
    EXPECT_TRUE(data.topProducts.empty());
    EXPECT_TRUE(data.busyParts.empty());
    EXPECT_EQ(data.lowStock.count, 0u);
    EXPECT_TRUE(data.low.empty());
}

} // namespace
} // namespace tilva::ui
