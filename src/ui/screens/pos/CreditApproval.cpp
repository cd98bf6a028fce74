/*
 * Chooses how a credit sale gets its authorisation by who is at the till: a user without admin
 * rights gets a dialog for an administrator's credentials, an administrator a plain question;
 * closing either without accepting answers none.
 */
#include "ui/screens/pos/CreditApproval.h"

#include "accounts/AdministratorApproval.h"
#include "ui/widgets/AdminAuthorisationDialog.h"
#include "ui/widgets/ConfirmDialog.h"

#include <QPushButton>

namespace tilva::ui {

std::optional<std::string> authoriseCredit(QWidget *parent, const domain::Cashier &user,
                                           const QString &reason,
                                           std::shared_ptr<domain::CashierRepository> cashiers)
{
    if (!user.isAdmin()) {
        const std::string businessId = user.businessId.valueOr(std::string());
        // The callable keeps its own shared pointer, so the repository lives at least as long as
        // the callable does.
        AdminAuthorisationDialog dialog(
            [cashiers, businessId](const std::string &username, const std::string &password) {
                return accounts::AdministratorApproval(*cashiers).approve(username, password,
                                                                          businessId);
            },
            parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // The answer comes from the dialog, not from user, who may not authorise the sale.
        return dialog.approvedBy();
    }
    ConfirmDialog dialog(QStringLiteral("Autorisation administrateur"),
                         reason + QStringLiteral("\nAutoriser cette vente à crédit ?"), parent);
    dialog.okButton()->setText(QStringLiteral("Autoriser"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return user.id;
}

} // namespace tilva::ui
