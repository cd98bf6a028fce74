/*
 * Turns the records of a cash session into the figures its report prints, and converts the
 * finished report to and from JSON. sessionFigures walks the sales once and the movements once,
 * gathering sums by method, by cashier and by direction of movement into one CashFigures. The
 * methods of CashFigures then derive expected and total amounts from those sums on every call and
 * store nothing. No repository is read here: the caller passes the records in, along with the
 * function that names a user.
 */
#include "domain/CashFigures.h"

#include "domain/PaymentMethod.h"
#include "domain/Till.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tilva::domain {

// Each JSON key is the member's own name, and a key missing on reading takes the value of a
// freshly built struct: a stored report without cardSales reads back 0 there. Renaming a member
// therefore makes reports already stored lose that value without an error.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MethodFigure, method, count, amount)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CashierFigure, cashierId, name, sales, amount,
                                                voids, voidAmount, refunds, refundAmount, movements)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MovementLine, at, type, amount, reason, note)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(
    CashFigures, openingFloat, openingDifference, sales, voidCount, voidAmount, refundCount,
    refundAmount, cashSales, cashVoids, cashRefunds, customerPaymentsCash, entries, exits,
    mobileMoneySales, mobileMoneyReturns, mobileMoneyPayments, cardSales, cardReturns, cardPayments,
    creditSales, creditReturns, customerPayments, firstNumber, lastNumber, ticketCount, movements,
    cashiers, heldCount, heldAmount)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CashSummary, tillLabel, tillCode, zNumber, openedAt,
                                                openedBy, closedAt, closedBy, figures, counted,
                                                countedCash, mobileMoneyCounted, countedMobileMoney,
                                                cardCounted, countedCard, withdrawn, keptFloat,
                                                varianceReason)

namespace {

// The order the report lists methods in; customer credit joins it with credit sales.
constexpr std::array<std::string_view, 4> kMethodOrder{kPaymentCash, kPaymentMobileMoney,
                                                       kPaymentCard, "credit"};

// Finds the cashier's line or appends one. The reference points into the vector, so it holds only
// until the next call that appends; callers use it at once and don't keep it.
CashierFigure &partOf(std::vector<CashierFigure> &parts, const std::string &cashierId,
                      const std::function<std::string(const std::string &)> &nameOf)
{
    const auto it = std::find_if(parts.begin(), parts.end(), [&](const CashierFigure &part) {
        return part.cashierId == cashierId;
    });
    if (it != parts.end()) {
        return *it;
    }
    // The name is looked up only when a cashier first appears, so nameOf runs once per cashier and
    // not once per sale.
    parts.push_back({.cashierId = cashierId, .name = nameOf(cashierId)});
    return parts.back();
}

} // namespace

// With a float of 10000, cash sales of 25000, entries of 5000 and exits of 8000, the drawer should
// hold 32000. openingDifference stays out because the typed float already includes it.
double CashFigures::expectedCash() const
{
    return openingFloat + cashSales - cashVoids - cashRefunds + customerPaymentsCash + entries
           - exits;
}

double CashFigures::expectedMobileMoney() const
{
    return mobileMoneySales - mobileMoneyReturns + mobileMoneyPayments;
}

double CashFigures::expectedCard() const
{
    return cardSales - cardReturns + cardPayments;
}

// The method amounts still include voided sales, hence the subtraction at the end. Credit sales
// count here although they bring no cash.
double CashFigures::totalSales() const
{
    double sum = 0;
    for (const MethodFigure &method : sales) {
        sum += method.amount;
    }
    return sum - voidAmount;
}

double CashFigures::netRevenue() const
{
    return totalSales() - refundAmount;
}

CashFigures sessionFigures(const CashSession &session, const std::vector<SessionSale> &sales,
                           const std::vector<CashMovement> &movements,
                           const std::function<std::string(const std::string &)> &nameOf)
{
    CashFigures f;
    f.openingFloat = session.openingFloat;
    f.openingDifference = session.openingDifference;
    // Slots follow kMethodOrder, and the fixed indexes 0 to 3 read further down depend on that
    // order; changing one without the other would file amounts under the wrong method.
    std::array<MethodFigure, kMethodOrder.size()> methods{};
    for (std::size_t i = 0; i < kMethodOrder.size(); ++i) {
        methods[i].method = std::string(kMethodOrder[i]);
    }
    for (const SessionSale &sale : sales) {
        const auto at = std::find(kMethodOrder.begin(), kMethodOrder.end(), sale.paymentMethod);
        // A sale of a method this till does not know counts as cash, as its receipt reads it.
        const std::size_t index
            = at == kMethodOrder.end() ? 0 : static_cast<std::size_t>(at - kMethodOrder.begin());
        methods[index].count += 1;
        methods[index].amount += sale.total;
        CashierFigure &part = partOf(f.cashiers, sale.cashierId, nameOf);
        part.sales += 1;
        part.amount += sale.total;
        // A sale without a number still counts in the totals and in ticketCount, but can't bound
        // the printed range.
        if (!sale.number.empty()) {
            const std::int64_t n = numberSequence(sale.number);
            // Comparing sequences makes the first and last numbers independent of the order in
            // which the sales arrive.
            if (f.firstNumber.empty() || n < numberSequence(f.firstNumber)) {
                f.firstNumber = sale.number;
            }
            if (f.lastNumber.empty() || n > numberSequence(f.lastNumber)) {
                f.lastNumber = sale.number;
            }
        }
    }
    f.ticketCount = static_cast<std::int64_t>(sales.size());
    for (const MethodFigure &method : methods) {
        // Tests the count and not the amount, so a method whose sales total 0 is still listed.
        if (method.count > 0) {
            f.sales.push_back(method);
        }
    }
    f.cashSales = methods[0].amount;
    f.mobileMoneySales = methods[1].amount;
    f.cardSales = methods[2].amount;
    f.creditSales = methods[3].amount;
    for (const CashMovement &movement : movements) {
        // Whatever is not kCashIn adds to the exits. A 5000 entry cancelled by its opposite shows
        // as 5000 in both sums and leaves expectedCash unchanged.
        const bool in = movement.type == kCashIn;
        (in ? f.entries : f.exits) += movement.amount;
        f.movements.push_back({.at = common::toIso(movement.createdAt),
                               .type = movement.type,
                               .amount = movement.amount,
                               .reason = movement.reason,
                               .note = movement.note.value_or("")});
        // A user who only moved cash gets a line too, with no sales.
        partOf(f.cashiers, movement.cashierId, nameOf).movements += 1;
    }
    return f;
}

Json summaryToJson(const CashSummary &summary)
{
    // The macros above speak the library's plain form; records keep their members' order.
    const nlohmann::json plain = summary;
    return Json(plain);
}

CashSummary summaryFromJson(const Json &object)
{
    return nlohmann::json(object).get<CashSummary>();
}

// Compares with exactly 0, without tolerance: -500 gives "Manque" and 500 gives "Excédent".
std::string varianceWord(double variance)
{
    if (variance < 0) {
        return "Manque";
    }
    return variance > 0 ? "Excédent" : "Aucun écart";
}

} // namespace tilva::domain
