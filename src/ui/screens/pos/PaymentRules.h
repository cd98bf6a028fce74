#pragma once

#include <QString>

namespace tilva::ui {

// What the cash panel shows under "Montant reçu".
struct CashChange
{
    enum class State { Hidden, Change, Insufficient };
    State state = State::Hidden;
    // amount − total, never below 0.
    double change = 0;
};

// Hidden while the field is empty; the change when the amount covers the total; otherwise the
// insufficient text. The amount is never checked when the sale is recorded.
CashChange cashChange(double total, const QString &amountText);

// What the credit panel shows for the customer chosen: the acompte read from its field (0
// when empty or not a number), "Reste à payer" and the new balance; a refusal when the acompte
// pays the whole total.
struct CreditSummary
{
    double deposit = 0;
    double rest = 0;
    double newBalance = 0;
    QString refusal;
};
CreditSummary creditSummary(double total, double balance, const QString &depositText);

// "Montant ≥ {total}", the total as a plain number.
QString amountPlaceholder(double total);

// "Montant total: {total} - {n} article{s}", n being the number of lines, not of units.
QString saleSuccessMessage(double total, int lineCount);

} // namespace tilva::ui
