#pragma once

#include "domain/Field.h"
#include "domain/Refund.h"
#include "domain/Sale.h"
#include "domain/SaleRepository.h"
#include "domain/SoldSales.h"
#include "domain/TimeRange.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tilva::domain {

// The rules of every figure the shop is shown (home, history, dashboard, report): which sales
// count, what a sale adds to the revenue and a line to the profit, and the averages. Whatever
// reads or sums sales for a figure goes through these, so that a rule changes in one place.

// Figures over one period; amounts in currency units as stored, unrounded.
struct PeriodStats
{
    // Net of the refunds made in the period.
    double sales = 0;
    double profit = 0;
    std::int64_t transactions = 0;
    // What the refunds made in the period gave back, already taken off `sales`.
    double refunds = 0;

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

// A live sale counts in a period when it was created from its start to its end, both
// included; a sale without a creation time counts in none.
bool countsIn(const std::optional<common::Instant> &createdAt, const TimeRange &period);

// What a sale adds to the revenue: its total, 0 when missing or not a number.
double revenueOf(const Field<double> &total);

// What a line adds to the period's profit: (its unit price, or the product's current price
// when that is missing or 0, − the product's cost) × the quantity; without a live product both
// price and cost count 0.
double profitOf(const SoldLine &line);
// What a line adds to a chart point's profit: (its unit price as stored − the product's cost)
// × the quantity, each missing number counting 0.
double storedPriceProfitOf(const SoldLine &line);

// What a line adds to its product's revenue among the best sellers: the quantity (0 when not
// a number) × its unit price, or the product's current price when the unit price is not above 0.
double lineRevenueOf(const SoldLine &line);

// The figures of the sales among these that count in the period.
PeriodStats periodFigures(std::span<const SoldSale> sales, const TimeRange &period);

// A refund counts on its own date, whatever the date of its sale: from the period's start to its
// end, both included.
bool countsIn(const Refund &refund, const TimeRange &period);
// What the refunds made in the period gave back.
double refundsIn(std::span<const Refund> refunds, const TimeRange &period);
// Takes the refunds made in the period off the figures: their totals off the revenue, and
// their lines' margin, by the rule of profitOf(), off the profit.
PeriodStats deductRefunds(PeriodStats stats, std::span<const Refund> refunds,
                          const ProductLookup &products, const TimeRange &period);

// The count and the revenue of the sales as given.
SaleSummary summaryOf(std::span<const Sale> sales);

// profit ÷ sales × 100 when sales > 0, else 0.
double averageMargin(const PeriodStats &figures);
// The average sale: revenue ÷ count, 0 without a sale.
double averageSale(double revenue, std::int64_t count);

// "Remises accordées": the discounts of the sales' lines added up.
double discountsOf(std::span<const Sale> sales);

// The Mobile Money sales of one operator ("" for those recorded without one).
struct OperatorTakings
{
    std::string mobileMoneyOperator;
    double amount = 0;
    std::int64_t count = 0;

    bool operator==(const OperatorTakings &) const = default;
};
struct MobileMoneyTakings
{
    // One entry per operator, in the order of their first sale.
    std::vector<OperatorTakings> operators;
    // Mobile Money sales recorded without a transaction reference.
    std::int64_t withoutReference = 0;

    bool operator==(const MobileMoneyTakings &) const = default;
};
// The Mobile Money sales split per operator, for the cash-up.
MobileMoneyTakings mobileMoneyTakingsOf(std::span<const Sale> sales);

} // namespace tilva::domain
