#include "ui/screens/pos/CreditApproval.h"

#include "ui/widgets/ConfirmDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace tilva::ui {

std::optional<std::string> authoriseCredit(QWidget *parent, const domain::Cashier &user,
                                           const QString &reason)
{
    if (!user.isAdmin()) {
        QMessageBox::warning(parent, QStringLiteral("Autorisation administrateur"),
                             reason
                                 + QStringLiteral("\nUn administrateur doit autoriser cette "
                                                  "vente à crédit."));
        return std::nullopt;
    }
    ConfirmDialog dialog(QStringLiteral("Autorisation administrateur"),
                         reason + QStringLiteral("\nAutoriser cette vente à crédit ?"), parent);
    dialog.okButton()->setText(QStringLiteral("Autoriser"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return user.id;
}

} // namespace tilva::ui
