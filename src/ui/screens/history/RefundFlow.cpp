/*
 * Carries a void or refund from the sale details to storage and back. loadFor reads the shown
 * sale's refunds on a worker and hands them to the details; start builds the dialog from what the
 * details then hold. Accepting it leads to confirm, which goes to record directly or by way of an
 * administrator's authorisation, and a successful record calls loadFor again. Printing and
 * exporting a slip are separate paths. Confirming, printing and exporting do nothing until setUser
 * has given a user.
 */
#include "ui/screens/history/RefundFlow.h"

#include "accounts/AdministratorApproval.h"
#include "app/Shop.h"
#include "common/Logger.h"
#include "documents/ReceiptLayout.h"
#include "documents/RefundSlip.h"
#include "domain/Permissions.h"
#include "domain/RefundableSale.h"
#include "storage/DbValue.h"
#include "ui/frame/Background.h"
#include "ui/frame/DisplayText.h"
#include "ui/printing/PrintJob.h"
#include "ui/screens/history/RefundDialog.h"
#include "ui/screens/history/SaleDetailsDialog.h"
#include "ui/widgets/AdminAuthorisationDialog.h"

#include <stdexcept>
#include <utility>

namespace tilva::ui {

namespace {

const QString kCorrectionsKey = QStringLiteral("corrections");

// What the worker of loadFor hands back. The sale's id travels with the answer so that it can be
// matched with the sale shown when it arrives.
struct Corrections
{
    std::string saleId;
    std::vector<domain::Refund> refunds;
    bool mayVoid = false;
};

} // namespace

// The dialog parent is also this object's QObject parent, so it owns the flow. The details are
// held through a QPointer, hence the null checks before each use.
RefundFlow::RefundFlow(app::Shop &services, ToastService &toasts, Notifier &notifier,
                       SaleDetailsDialog *details, QWidget *dialogParent)
    : QObject(dialogParent)
    , services_(services)
    , toasts_(toasts)
    , notifier_(notifier)
    , details_(details)
    , dialogParent_(dialogParent)
{}

void RefundFlow::loadFor(const domain::Sale &sale)
{
    // The repositories and the sale are captured by value, so the worker reads none of this
    // object's members.
    auto refunds = services_.refundRepository();
    auto tills = services_.tillRepository();
    auto cash = services_.cashRepository();
    Background::runLatest(
        this, kCorrectionsKey,
        [refunds, tills, cash, sale] {
            // Whether the sale may be voided depends on this till, the session open on it and the
            // time of the read. It is a snapshot: a session closed later shows only after another
            // loadFor.
            const domain::Till local = tills->local();
            return Corrections{
                sale.id(), refunds->findBySale(sale.id()),
                domain::inOpenSession(sale, local, cash->findOpen(local.id()), common::now())};
        },
        [this](Corrections read) {
            // The details may have closed or moved to another sale during the read. An answer for
            // sale A arriving while B is shown is dropped, and correctionsLoaded is not emitted.
            if (!details_ || !details_->sale() || details_->sale()->id() != read.saleId)
                return;
            details_->showCorrections(read.refunds, read.mayVoid);
            emit correctionsLoaded();
        },
        [](const QString &message) {
            // A failed read is only logged: the details keep what they showed and no signal goes
            // out.
            common::logger().error("[History] Error loading refunds:", message.toStdString());
        });
}

void RefundFlow::start(std::string_view kind)
{
    // One dialog at a time: while dialog_ is set, a further start is ignored.
    if (!details_ || !details_->sale() || dialog_)
        return;
    // What is left to give back is worked out from the refunds the details hold, not from a fresh
    // read.
    const domain::RefundableSale state(*details_->sale(), details_->refunds());
    dialog_ = new RefundDialog(*details_->sale(), state, kind, dialogParent_);
    // The dialog deletes itself once closed, which turns dialog_ null and lets start open another.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QDialog::accepted, this, [this] {
        if (dialog_)
            confirm(dialog_->input());
    });
    // open() returns at once; the answer comes through accepted. Cancelling has no handler, so
    // nothing is recorded.
    dialog_->open();
}

void RefundFlow::confirm(domain::CreateRefundInput input)
{
    if (!user_)
        return;
    // The dialog's input leaves out who asks and with what right. Both are filled in here, from
    // the user set at confirmation rather than when the dialog opened.
    input.cashierId = user_->id;
    // Voids and refunds share the right to delete sales.
    input.userHasRight = domain::Rights::of(&*user_).deleteSales;
    if (input.userHasRight) {
        record(std::move(input));
        return;
    }
    // The cashier stays logged in; an administrator authorises this one operation.
    auto cashiers = services_.cashierRepository();
    const std::string businessId = user_->businessId.valueOr(std::string());
    authorisation_ = new AdminAuthorisationDialog(
        [cashiers, businessId](const std::string &username, const std::string &password) {
            return accounts::AdministratorApproval(*cashiers).approve(username, password,
                                                                      businessId);
        },
        dialogParent_);
    authorisation_->setAttribute(Qt::WA_DeleteOnClose);
    // The handler keeps its own copy of the input, since confirm has returned long before the
    // administrator answers; mutable lets it add the approver and move the copy on.
    connect(authorisation_, &QDialog::accepted, this, [this, input]() mutable {
        if (!authorisation_ || !authorisation_->approvedBy())
            return;
        // userHasRight stays false: the operation goes to the use case with the cashier as its
        // author and the administrator as its approver.
        input.approvedBy = *authorisation_->approvedBy();
        record(std::move(input));
    });
    authorisation_->open();
}

void RefundFlow::record(domain::CreateRefundInput input)
{
    auto useCase = services_.createRefundUseCase();
    Background::run(
        this,
        [useCase, input] {
            // Only storage errors are reworded here; other exceptions leave the worker as they
            // were thrown.
            try {
                return useCase->execute(input);
            } catch (const storage::DatabaseError &error) {
                // The rules' own messages are French; the storage's are SQLite's English.
                common::logger().error("[History] Refund not recorded:", error);
                // The more precise causes are tested first, a full disk before a write error, and
                // the general text serves for the rest.
                throw std::runtime_error(
                    error.isDiskFull()
                        ? "Espace disque insuffisant : l'opération n'a pas été enregistrée"
                    : error.isDiskError()
                        ? "Erreur d'écriture sur le disque : l'opération n'a pas été enregistrée"
                        : "L'opération n'a pas pu être enregistrée");
            }
        },
        [this](domain::RecordedRefund done) {
            const domain::Refund &refund = done.refund;
            const QString amount = moneyText(refund.total());
            const QString number = QString::fromStdString(refund.number());
            const QString text
                = (refund.isVoid() ? QStringLiteral("Annulation N° ") : QStringLiteral("Avoir N° "))
                  + number + QStringLiteral(" · ") + amount;
            // Tested before the kind of operation, so the warning replaces the success toast for
            // voids and refunds alike.
            if (done.diskErrors)
                // Stored all the same: the cashier hears about the disk, not of a failure.
                notifier_.warning(QStringLiteral("Opération enregistrée, mais le disque signale "
                                                 "des erreurs d'écriture"),
                                  text);
            else if (refund.isVoid())
                notifier_.success(QStringLiteral("Vente annulée"), text);
            else
                notifier_.success(QStringLiteral("Remboursement enregistré"), text);
            // Reads the refunds again so that the next dialog counts this one. recorded() follows
            // at once, without waiting for that read.
            if (details_ && details_->sale())
                loadFor(*details_->sale());
            emit recorded();
        },
        [this](const QString &message) {
            notifier_.error(QStringLiteral("Erreur"), message);
            emit failed();
        });
}

namespace {

// Shared by printing and exporting so that both produce the same slip. It reads repositories, so
// both call it inside their worker.
documents::RefundSlip slipOf(app::Shop &services, const domain::Refund &refund)
{
    return documents::refundSlipOf(refund, *services.saleRepository(),
                                   *services.cashierRepository(), true);
}

} // namespace

void RefundFlow::printSlip(const domain::Refund &refund)
{
    if (!user_)
        return;
    // The job captures a pointer to the shop, which must outlive it, and copies of the user's id
    // and the refund, so a change of user meanwhile does not alter the slip.
    app::Shop *services = &services_;
    auto getBusiness = services_.getBusiness();
    const std::string userId = user_->id;
    printing::PrintJob::start(
        this, toasts_, services_.localStorage(),
        [services, getBusiness, userId, refund] {
            return documents::textLines(
                documents::refundSlipText(slipOf(*services, refund), getBusiness->execute(userId)));
        },
        QStringLiteral("Avoir imprimé"));
}

void RefundFlow::exportSlip(const domain::Refund &refund)
{
    if (!user_)
        return;
    app::Shop *services = &services_;
    auto getBusiness = services_.getBusiness();
    const std::string userId = user_->id;
    // guarded turns an exception into an outcome holding an error, so a single callback handles
    // both endings and slipExported is emitted either way.
    Background::run(
        this,
        Background::guarded(
            [services, getBusiness, userId, refund, folder = services_.workspace().downloadDir] {
                return documents::exportRefundSlipPDF(folder, slipOf(*services, refund),
                                                      getBusiness->execute(userId))
                    .string();
            }),
        [this](Background::Guarded<std::string> outcome) {
            if (outcome.value)
                notifier_.success(QStringLiteral("Export réussi"),
                                  QStringLiteral("L'avoir a été téléchargé en PDF"));
            else
                notifier_.error(QStringLiteral("Erreur"),
                                QString::fromStdString(outcome.error.value_or(std::string())));
            emit slipExported();
        });
}

} // namespace tilva::ui
