/*
 * Gathers the texts, access rule and record conversions of the cashiers screen as plain functions
 * without state.
 */
#include "ui/screens/cashiers/CashierRules.h"

namespace tilva::ui {

// Zero stays singular, as French has it: "0 caissier", "1 caissier", "2 caissiers".
QString cashierCountText(int count)
{
    return QStringLiteral("%1 caissier%2")
        .arg(count)
        .arg(count > 1 ? QStringLiteral("s") : QString());
}

bool hasFinancialRights(const domain::Permissions &permissions)
{
    return permissions.canViewCostPrices || permissions.canViewMargins
           || permissions.canViewStockValue || permissions.canViewRevenue;
}

// A width of 767 gives one column, 768 and 1023 give two, 1024 gives three.
int cashierColumnsForWidth(int width)
{
    return width >= 1024 ? 3 : width >= 768 ? 2 : 1;
}

std::optional<QString> refusalFor(CashierAction action, const std::optional<domain::Cashier> &user)
{
    // A missing user falls through to the refusals just like one who is not an administrator.
    if (user && user->isAdmin())
        return std::nullopt;
    switch (action) {
    case CashierAction::Add:
        return QStringLiteral("Seuls les administrateurs peuvent ajouter des caissiers");
    case CashierAction::Change:
        return QStringLiteral("Seuls les administrateurs peuvent modifier des caissiers");
    case CashierAction::Delete:
        break;
    }
    return QStringLiteral("Seuls les administrateurs peuvent supprimer des caissiers");
}

// The taken name is looked for first, by the wording of the database error. An empty text gets the
// general message, and anything else passes unchanged, including the French refusals of
// refusalFor().
QString saveErrorText(const QString &error, const QString &username)
{
    if (error.contains(QLatin1String("UNIQUE constraint failed: cashiers.username")))
        return QStringLiteral("Le nom d'utilisateur \"%1\" est déjà utilisé.").arg(username);
    if (error.isEmpty())
        return QStringLiteral("Impossible d'enregistrer le caissier");
    return error;
}

// The password is not part of the record; it goes to the repository separately.
domain::Cashier newCashierRecord(const CashierForm &form, const std::string &businessId)
{
    domain::Cashier cashier;
    cashier.username = form.username.toStdString();
    cashier.email = std::string();
    cashier.role = std::string(domain::kRoleCashier);
    cashier.businessId = businessId;
    cashier.permissions = form.permissions;
    return cashier;
}

domain::CashierChanges cashierChanges(const CashierForm &form)
{
    domain::CashierChanges changes;
    changes.username = form.username.toStdString();
    changes.permissions = form.permissions;
    // An empty password leaves the field unset rather than setting an empty one.
    if (!form.password.isEmpty())
        changes.password = form.password.toStdString();
    return changes;
}

} // namespace tilva::ui
