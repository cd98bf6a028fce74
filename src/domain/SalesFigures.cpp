/*
 * Works out money figures with functions that keep no state and read no repository: callers hand
 * over sales and refunds already loaded. For a period, periodFigures() adds up the sales that fall
 * in it, then deductRefunds() takes the refunds off that result, so both need the same period.
 * Each values its lines through profitOf(), which keeps a refund's margin consistent with the
 * sale's. The remaining functions sum raw sales as given, with no period filter, or divide totals
 * already summed.
 */
#include "domain/SalesFigures.h"

#include "domain/PaymentMethod.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tilva::domain {

namespace {

// Replaces NaN only; an infinity passes through, unlike in revenueOf(), which turns both into 0.
double orZero(double value)
{
    return std::isnan(value) ? 0 : value;
}

} // namespace

// Both ends count, so a sale made exactly where two adjoining periods meet is counted in each.
bool countsIn(const std::optional<common::Instant> &createdAt, const TimeRange &period)
{
    return createdAt && *createdAt >= period.start && *createdAt <= period.end;
}

double revenueOf(const Field<double> &total)
{
    return total.hasValue() && std::isfinite(*total) ? *total : 0;
}

// With unit price 0, product price 500, cost 300, quantity 2 and discount 50, this gives (500 −
// 300) × 2 − 50 = 350.
double profitOf(const SoldLine &line)
{
    const Product *product = line.product;
    const double cost = product ? orZero(product->cost().valueOr(0.0)) : 0;
    double unit = line.unitPrice;
    // NaN needs its own test, since it compares unequal to 0.
    if (std::isnan(unit) || unit == 0)
        unit = product ? orZero(product->price().valueOr(0.0)) : 0;
    return (unit - cost) * line.quantity - orZero(line.discount);
}

// No fallback to the product's price here: unit price 0, cost 300 and quantity 2 give −600.
double storedPriceProfitOf(const SoldLine &line)
{
    const double cost = line.product ? orZero(line.product->cost().valueOr(0.0)) : 0;
    return (orZero(line.unitPrice) - cost) * orZero(line.quantity) - orZero(line.discount);
}

double lineRevenueOf(const SoldLine &line)
{
    // A NaN price fails this comparison too, so it falls back like 0 or a negative one.
    const double unit = line.unitPrice > 0        ? line.unitPrice
                        : line.product != nullptr ? orZero(line.product->price().valueOr(0.0))
                                                  : 0;
    return orZero(line.quantity) * unit - orZero(line.discount);
}

PeriodStats periodFigures(std::span<const SoldSale> sales, const TimeRange &period)
{
    PeriodStats stats;
    for (const SoldSale &sale : sales) {
        if (!countsIn(sale.at, period))
            continue;
        ++stats.transactions;
        stats.sales += sale.total;
        for (const SoldLine &line : sale.lines)
            stats.profit += profitOf(line);
    }
    return stats;
}

bool countsIn(const Refund &refund, const TimeRange &period)
{
    return refund.createdAt() >= period.start && refund.createdAt() <= period.end;
}

double refundsIn(std::span<const Refund> refunds, const TimeRange &period)
{
    double total = 0;
    for (const Refund &refund : refunds) {
        if (countsIn(refund, period))
            total += refund.total();
    }
    return total;
}

PeriodStats deductRefunds(PeriodStats stats, std::span<const Refund> refunds,
                          const ProductLookup &products, const TimeRange &period)
{
    for (const Refund &refund : refunds) {
        if (!countsIn(refund, period))
            continue;
        stats.refunds += refund.total();
        // `transactions` stays as it was, and `sales` can drop below 0 when the refunded sale
        // predates the period.
        stats.sales -= refund.total();
        for (const RefundLine &line : refund.lines())
            stats.profit
                -= profitOf({products.find(line.productId), line.quantity, line.unitPrice});
    }
    return stats;
}

SaleSummary summaryOf(std::span<const Sale> sales)
{
    SaleSummary summary;
    for (const Sale &sale : sales) {
        ++summary.count;
        summary.total += revenueOf(sale.total());
    }
    return summary;
}

// Profit 50 on sales of 200 gives 25; sales pushed to 0 or below by refunds give 0.
double averageMargin(const PeriodStats &figures)
{
    return figures.sales > 0 ? figures.profit / figures.sales * 100 : 0;
}

double averageSale(double revenue, std::int64_t count)
{
    return count > 0 ? revenue / static_cast<double>(count) : 0;
}

double discountsOf(std::span<const Sale> sales)
{
    double sum = 0;
    for (const Sale &sale : sales) {
        for (const SaleLine &line : sale.items())
            sum += line.discount();
    }
    return sum;
}

MobileMoneyTakings mobileMoneyTakingsOf(std::span<const Sale> sales)
{
    MobileMoneyTakings takings;
    for (const Sale &sale : sales) {
        if (sale.paymentMethod().valueOr(std::string()) != kPaymentMobileMoney)
            continue;
        const std::string name = sale.mobileMoneyOperator().valueOr(std::string());
        // A linear search keeps the operators in order of first appearance.
        auto it
            = std::find_if(takings.operators.begin(), takings.operators.end(),
                           [&](const OperatorTakings &o) { return o.mobileMoneyOperator == name; });
        if (it == takings.operators.end()) {
            takings.operators.push_back({.mobileMoneyOperator = name});
            // push_back may move the array, so the iterator is taken again before use.
            it = std::prev(takings.operators.end());
        }
        it->amount += revenueOf(sale.total());
        ++it->count;
        if (sale.mobileMoneyReference().valueOr(std::string()).empty())
            ++takings.withoutReference;
    }
    return takings;
}

} // namespace tilva::domain
