/*
 * Turns the payment fields' text and the cart's total into what the cash and credit panels show,
 * and words a recorded sale. Nothing is stored between calls.
 */
#include "ui/screens/pos/PaymentRules.h"

#include "ui/frame/DisplayText.h"
#include "ui/widgets/TypedNumber.h"

#include <algorithm>

namespace tilva::ui {

CashChange cashChange(double total, const QString &amountText)
{
    if (amountText.isEmpty())
        return {};
    const std::optional<double> amount = parseTypedNumber(amountText);
    if (amount && *amount >= total)
        return {CashChange::State::Change, std::max(0.0, *amount - total)};
    return {CashChange::State::Insufficient, 0};
}

CreditSummary creditSummary(double total, double balance, const QString &depositText)
{
    CreditSummary summary;
    const std::optional<double> typed = parseTypedNumber(depositText);
    // An empty, unreadable, zero or negative entry counts as no deposit. With a total of 5000, a
    // balance of 1000 and 2000 typed, the rest is 3000 and the new balance 4000.
    summary.deposit = typed && *typed > 0 ? *typed : 0;
    summary.rest = total - summary.deposit;
    summary.newBalance = balance + summary.rest;
    // A deposit equal to the total is already refused; the amounts stay filled in beside the
    // refusal.
    if (summary.deposit >= total)
        summary.refusal
            = QStringLiteral("Pour un paiement complet, choisissez Espèces, Mobile Money ou Carte");
    return summary;
}

QString amountPlaceholder(double total)
{
    return QStringLiteral("Montant ≥ ") + numberText(total);
}

QString saleSuccessMessage(double total, int lineCount)
{
    return QStringLiteral("Montant total: %1 - %2 article%3")
        .arg(moneyText(total))
        .arg(lineCount)
        .arg(lineCount > 1 ? QStringLiteral("s") : QString());
}

} // namespace tilva::ui
