#pragma once

#include "common/Json.h"
#include "domain/CashMovement.h"
#include "domain/CashSession.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tilva::domain {

// What a session's figures need of one of its sales.
struct SessionSale
{
    std::string number{};
    std::string paymentMethod{};
    double total = 0;
    std::string cashierId{};
};

// The sales of one payment method in a session.
struct MethodFigure
{
    std::string method{};
    std::int64_t count = 0;
    double amount = 0;
};

// One user's part of a session.
struct CashierFigure
{
    std::string cashierId{};
    std::string name{};
    std::int64_t sales = 0;
    double amount = 0;
    std::int64_t voids = 0;
    double voidAmount = 0;
    std::int64_t refunds = 0;
    double refundAmount = 0;
    std::int64_t movements = 0;
};

// A cash movement as the report prints it.
struct MovementLine
{
    std::string at{};
    std::string type{};
    double amount = 0;
    std::string reason{};
    std::string note{};
};

// The figures of a session, summed over the records that carry its id and nothing else: the
// amount a customer handed over and the change given back never enter them.
struct CashFigures
{
    double openingFloat = 0;
    double openingDifference = 0;
    // Methods with sales, in the order cash, Mobile Money, card, customer credit.
    std::vector<MethodFigure> sales{};
    std::int64_t voidCount = 0;
    double voidAmount = 0;
    std::int64_t refundCount = 0;
    double refundAmount = 0;
    double cashSales = 0;
    double cashVoids = 0;
    double cashRefunds = 0;
    double customerPaymentsCash = 0;
    double entries = 0;
    double exits = 0;
    double mobileMoneySales = 0;
    double mobileMoneyReturns = 0;
    double mobileMoneyPayments = 0;
    double cardSales = 0;
    double cardReturns = 0;
    double cardPayments = 0;
    double creditSales = 0;
    double creditReturns = 0;
    double customerPayments = 0;
    std::string firstNumber{};
    std::string lastNumber{};
    std::int64_t ticketCount = 0;
    std::vector<MovementLine> movements{};
    std::vector<CashierFigure> cashiers{};
    std::int64_t heldCount = 0;
    double heldAmount = 0;

    // Float + cash sales − cash voids − cash refunds + customer payments in cash + entries −
    // exits: the one calculation the X, the closing dialog and the Z share.
    double expectedCash() const;
    double expectedMobileMoney() const;
    double expectedCard() const;
    // Sales less the voided ones.
    double totalSales() const;
    // Total sales less refunds.
    double netRevenue() const;
};

// The figures of the session from its sales and movements; `nameOf` names a user by id.
CashFigures sessionFigures(const CashSession &session, const std::vector<SessionSale> &sales,
                           const std::vector<CashMovement> &movements,
                           const std::function<std::string(const std::string &)> &nameOf);

// What a Z (or an X) prints, frozen into the session at its close so that no later view
// recomputes it.
struct CashSummary
{
    std::string tillLabel{};
    std::string tillCode{};
    // 0 on an X.
    std::int64_t zNumber = 0;
    std::string openedAt{};
    std::string openedBy{};
    std::string closedAt{};
    std::string closedBy{};
    CashFigures figures{};
    bool counted = false;
    double countedCash = 0;
    bool mobileMoneyCounted = false;
    double countedMobileMoney = 0;
    bool cardCounted = false;
    double countedCard = 0;
    double withdrawn = 0;
    double keptFloat = 0;
    std::string varianceReason{};

    // Counted cash less expected cash: negative is a shortfall.
    double variance() const { return countedCash - figures.expectedCash(); }
};

// A correction of a closed count as the report prints it, its user named.
struct Rectification
{
    common::Instant at{};
    std::string user{};
    double countedCash = 0;
    std::string reason{};
};

Json summaryToJson(const CashSummary &summary);
// Throws Json's own error for an object that is not a summary.
CashSummary summaryFromJson(const Json &object);

// "Manque", "Excédent" or "Aucun écart".
std::string varianceWord(double variance);

} // namespace tilva::domain
