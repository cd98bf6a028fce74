#pragma once

#include "domain/Cashier.h"
#include "domain/CreateRefundUseCase.h"
#include "domain/Sale.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/history/RefundDialog.h"
#include "ui/widgets/AdminAuthorisationDialog.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

class SaleDetailsDialog;

// Voids and refunds from the history's details: reads the sale's refunds for the dialog, opens
// the refund or void dialog, asks an administrator's authorisation when the user lacks the
// right, and records the operation on a worker; the toast tells the number and the amount.
class RefundFlow final : public QObject
{
    Q_OBJECT

public:
    RefundFlow(app::Shop &services, ToastService &toasts, Notifier &notifier,
               SaleDetailsDialog *details, QWidget *dialogParent);

    void setUser(const std::optional<domain::Cashier> &user) { user_ = user; }
    // Reads the shown sale's refunds and whether it may be voided, for the details.
    void loadFor(const domain::Sale &sale);
    // Opens the dialog of this kind for the sale shown.
    void start(std::string_view kind);

    // The slip of one of the shown sale's refunds, as a copy: on the chosen printer, or as
    // "avoir-{number}.pdf" in the download folder.
    void printSlip(const domain::Refund &refund);
    void exportSlip(const domain::Refund &refund);

    // The dialogs open now, for the tests.
    RefundDialog *refundDialog() const { return dialog_; }
    AdminAuthorisationDialog *authorisationDialog() const { return authorisation_; }

signals:
    // The details have the sale's refunds.
    void correctionsLoaded();
    // A void or refund was recorded (the list changes).
    void recorded();
    // Recording failed; the error toast shows.
    void failed();
    // A slip's PDF was written, or failed (its toast shows).
    void slipExported();

private:
    void confirm(domain::CreateRefundInput input);
    void record(domain::CreateRefundInput input);

    app::Shop &services_;
    ToastService &toasts_;
    Notifier &notifier_;
    QPointer<SaleDetailsDialog> details_;
    QWidget *dialogParent_;
    std::optional<domain::Cashier> user_;
    QPointer<RefundDialog> dialog_;
    QPointer<AdminAuthorisationDialog> authorisation_;
};

} // namespace tilva::ui
