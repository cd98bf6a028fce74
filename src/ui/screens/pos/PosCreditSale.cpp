// The point of sale's sale on credit: the customers the payment dialog offers, the checks
// before recording, the authorisation beyond a right or a ceiling, and the recording.
#include "ui/screens/pos/PosScreen.h"

#include "app/Shop.h"
#include "common/Logger.h"
#include "domain/CreditCeiling.h"
#include "domain/CustomerAccounts.h"
#include "domain/PaymentMethod.h"
#include "domain/Permissions.h"
#include "ui/frame/Background.h"
#include "ui/frame/DisplayText.h"
#include "ui/screens/pos/CartKeeper.h"
#include "ui/screens/pos/HeldTicketsList.h"
#include "ui/screens/pos/PaymentDialog.h"
#include "ui/screens/pos/PaymentRules.h"
#include "ui/screens/pos/SaleFailureText.h"
#include "ui/screens/pos/SaleRequest.h"

#include <QPointer>

namespace tilva::ui {

namespace {

// How a recording on credit ended: the sale, or the ceiling it would pass.
struct CreditAttempt
{
    // Empty when the ceiling refused the sale. Another failure in recordSale() leaves the worker
    // as an exception, so it makes no CreditAttempt at all.
    std::optional<domain::RecordedSale> recorded;
    // Shown to the cashier as a warning, or given to the authorisation as its reason.
    std::string ceilingRefusal;
    // The customer made on the spot for this sale, kept when the ceiling refused it.
    std::string customerId;
};

} // namespace

// The worker gets its own copies of the repository and the business id; the accounts come back to
// the dialog on success. A failed read is only logged, so the dialog's list is not replaced.
void PosScreen::loadCustomers()
{
    if (!user_ || !user_->businessId.hasValue())
        return;
    auto customers = services_.customerRepository();
    const std::string business = *user_->businessId;
    Background::runLatest(
        this, QStringLiteral("customers"),
        [customers, business] { return customers->accounts(business); },
        [this](std::vector<domain::CustomerAccount> accounts) {
            payment_->setCustomers(std::move(accounts));
        },
        [](const QString &message) {
            common::logger().error("[POS] Lecture des clients impossible:", message.toStdString());
        });
}

// Checks the dialog's entries, asks for an authorisation where the user lacks the right, then
// records behind the cart's pending writes. When the ceiling refuses the sale and an administrator
// accepts, it calls itself again with `approvedBy`, and with `madeCustomer` if the first pass had
// just created the customer.
void PosScreen::confirmCreditSale(std::optional<std::string> approvedBy,
                                  std::optional<std::string> madeCustomer)
{
    const domain::CustomerAccount *chosen = payment_->chosenCustomer();
    // A customer made by the first pass rules out making another: without this test the second
    // pass would save the same person twice.
    const bool makeNew = !madeCustomer && payment_->makesNewCustomer();
    if (!chosen && !makeNew && !madeCustomer) {
        notifier_.warning(QStringLiteral("Crédit client"), QStringLiteral("Choisissez un client"));
        return;
    }
    // A customer being created starts from a balance of 0. With a total of 10000, a balance of
    // 2500 and a deposit of 4000, the new balance is 8500; here only the deposit and the refusal
    // are used.
    const CreditSummary summary
        = creditSummary(cart_.total(), chosen ? chosen->balance : 0, payment_->depositText());
    if (!summary.refusal.isEmpty()) {
        notifier_.warning(QStringLiteral("Crédit client"), summary.refusal);
        return;
    }
    // An approver passed in by the second pass is not asked for again. Giving up the authorisation
    // ends the sale before anything is queued.
    if (!approvedBy && !domain::Rights::of(&*user_).sellOnCredit) {
        approvedBy = creditApproval_(this, *user_, QStringLiteral("Vendre à crédit"));
        if (!approvedBy)
            return;
    }

    // The empty third argument is where confirmSale() passes the Mobile Money number.
    domain::CreateSaleInput input
        = buildSaleInput(cart_.lines(), std::string(domain::kPaymentCredit), {}, *user_);
    // The customer made by an earlier pass comes before the one chosen in the dialog. The id is
    // left empty for a customer still to be created, and the worker fills it in.
    input.credit = domain::CreditTerms{
        .customerId = madeCustomer ? *madeCustomer
                      : chosen     ? chosen->customer.id()
                                   : std::string(),
        .deposit = summary.deposit,
        .depositMethod = payment_->depositMethod(),
        .dueDate = payment_->dueDate() ? domain::Field<std::string>(*payment_->dueDate())
                                       : domain::Field<std::string>(),
        .approvedBy
        = approvedBy ? domain::Field<std::string>(*approvedBy) : domain::Field<std::string>(),
    };
    // The fields are read here, on the GUI thread, because the worker must not touch widgets.
    const domain::CustomerForm newCustomer{.name = payment_->newCustomerName().toStdString(),
                                           .phone = payment_->newCustomerPhone().toStdString()};
    const std::string business = user_->businessId.valueOr(std::string());
    auto useCase = services_.createSaleUseCase();
    auto accounts = services_.customerAccounts();
    // confirmSale() returns at once while this is set, so a second press cannot queue the same
    // cart again.
    payment_->setRecording(true);
    // The ticket it was resumed from leaves the list with the sale, and the cart in progress.
    input.heldTicketId = cart_.heldTicketId();
    input.clearsCurrentCart = true;
    // After the cart's writes asked for so far: none of them lands after the sale.
    keeper().after(
        this,
        [useCase, accounts, input, makeNew, newCustomer, business]() mutable {
            // The customer is saved before the sale, which needs the id. If the sale is then
            // refused, the customer stays, and the id travels back in the CreditAttempt.
            if (makeNew) {
                // Made on the spot, with no credit until the owner gives some.
                input.credit->customerId
                    = accounts->save(newCustomer, business, 0, common::now()).id();
            }
            try {
                // A ceiling refusal comes back as a value rather than an error, so that the GUI
                // side can still offer the authorisation.
                return CreditAttempt{useCase->recordSale(input), {}, input.credit->customerId};
            } catch (const domain::CreditLimitError &error) {
                return CreditAttempt{std::nullopt, error.what(), input.credit->customerId};
            } catch (const std::exception &error) {
                const std::string text = saleFailureText(error);
                // A text that differs from the exception's own is a translated one and replaces
                // it; otherwise the exception goes on unchanged, with its own type.
                if (text != error.what()) {
                    // The cashier reads French; SQLite's own words stay in the log.
                    common::logger().error("[POS] Erreur disque lors de la vente:", error);
                    throw std::runtime_error(text);
                }
                throw;
            }
        },
        [this, makeNew, approvedBy](Background::Guarded<CreditAttempt> outcome) {
            // Lifted before the outcome is looked at, so that each way out below leaves the dialog
            // usable.
            payment_->setRecording(false);
            if (!outcome.value) {
                notifier_.error(QStringLiteral("Erreur lors de la vente"),
                                outcome.error
                                    ? QString::fromStdString(*outcome.error)
                                    : QStringLiteral("Impossible d'enregistrer la vente"));
                return;
            }
            // The new customer exists even when the sale was refused, so the dialog's list is read
            // again in both cases.
            if (makeNew)
                loadCustomers();
            if (!outcome.value->recorded) {
                const QString refusal = QString::fromStdString(outcome.value->ceilingRefusal);
                // An approved sale that is still refused stops here; asking again would repeat the
                // authorisation for as long as the ceiling refuses.
                if (approvedBy) {
                    notifier_.warning(QStringLiteral("Crédit client"), refusal);
                    return;
                }
                // The second pass reads the dialog afresh and carries an approver, so a further
                // refusal ends in the warning above.
                if (const auto admin = creditApproval_(this, *user_, refusal))
                    confirmCreditSale(
                        admin, makeNew ? std::optional<std::string>(outcome.value->customerId)
                                       : std::nullopt);
                return;
            }
            const domain::Sale &sale = outcome.value->recorded->sale;
            creditSaleRecorded(*outcome.value->recorded,
                               QString::fromStdString(sale.customerName().valueOr(std::string())));
        });
}

// Runs once the sale is stored: it keeps the sale for the receipt, then empties the cart and the
// dialog and reads again what the sale changed.
void PosScreen::creditSaleRecorded(const domain::RecordedSale &recorded, const QString &customer)
{
    lastSale_ = recorded.sale;
    // The toast's button can be pressed after the screen is gone; the QPointer is then null and
    // nothing is printed.
    QPointer<PosScreen> screen(this);
    toasts_.toast(ToastProps{.title = std::string("Vente à crédit enregistrée"),
                             .description = (customer + QStringLiteral(" · Nouveau solde: ")
                                             + moneyText(recorded.customerBalance.value_or(0)))
                                                .toStdString(),
                             .action = ToastAction{"Imprimer le reçu",
                                                   [screen] {
                                                       if (screen)
                                                           screen->printLastReceipt();
                                                   }},
                             .duration = 6000});
    // Read before the cart is cleared, while it still names its ticket.
    const bool closedTicket = !cart_.heldTicketId().empty();
    cart_.clear();
    resumed_.reset();
    cartChanged();
    payment_->clearEntries();
    payment_->accept();
    // The cards and the customers' balances date from before the sale, so both are read again.
    loadCatalogue();
    loadCustomers();
    if (closedTicket)
        list_->count();
    emit saleRecorded();
}

} // namespace tilva::ui
