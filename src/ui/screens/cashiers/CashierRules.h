#pragma once

#include "domain/Cashier.h"
#include "domain/CashierChanges.h"
#include "domain/Permissions.h"

#include <QString>

#include <optional>
#include <string>

namespace tilva::ui {

// What the cashier form holds when it is submitted.
struct CashierForm
{
    QString username;
    QString password;
    domain::Permissions permissions = domain::Permissions::none();
};

enum class CashierAction { Add, Change, Delete };

// "{n} caissier", with an "s" above one.
QString cashierCountText(int count);
// The card's "Données financières" line is lit by any of the four financial rights.
bool hasFinancialRights(const domain::Permissions &permissions);
// One column, two from 768 px of width, three from 1024 px.
int cashierColumnsForWidth(int width);

// Why the user may not make that change (the user is not an administrator, or nobody is
// logged in); none when the change may go ahead.
std::optional<QString> refusalFor(CashierAction action, const std::optional<domain::Cashier> &user);

// The message of a failed save as the user reads it. A rename to a name that another account
// already has is refused by the database in its own English words; it reads as the taken-name
// message of an addition instead.
QString saveErrorText(const QString &error, const QString &username);

// A new account of role "cashier" in the administrator's business, without an e-mail address.
domain::Cashier newCashierRecord(const CashierForm &form, const std::string &businessId);
// The name and the rights replace the old ones; the password only when one was typed.
domain::CashierChanges cashierChanges(const CashierForm &form);

} // namespace tilva::ui
