/*
 * Keeps customers' credit accounts: editing and deleting customers, taking and cancelling
 * payments, and building statements and period figures. Balances come from the repository's sum of
 * sales and payments, so nothing here updates one; a payment is recorded, and a cancellation is a
 * second payment of the opposite amount. Each write runs in one transaction together with the
 * reads it depends on, and an exception thrown inside abandons it. The statement and figures
 * functions at the top work on lists already read and touch no storage.
 */
#include "domain/CustomerAccounts.h"

#include "domain/DomainError.h"
#include "domain/PaymentMethod.h"
#include "domain/TextRules.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>

namespace tilva::domain {

namespace {

Field<std::string> optionalText(const std::string &text)
{
    // Blank text becomes null rather than an empty string, so emptying a phone or note in the form
    // clears the stored one.
    const std::string kept = trimmedText(text);
    return kept.empty() ? Field<std::string>(nullptr) : Field<std::string>(kept);
}

} // namespace

CreditFigures creditFigures(const std::vector<Sale> &sales,
                            const std::vector<CustomerPayment> &payments)
{
    CreditFigures figures;
    for (const Sale &sale : sales) {
        // A credit sale counts for its whole total, deposit included, since the deposit is also
        // among the payments. A sale of 10000 with 2000 paid at once adds 10000 here and 2000
        // there.
        if (sale.paymentMethod().valueOr(std::string()) == kPaymentCredit
            && !sale.isDeleted().valueOr(false)) {
            figures.creditSales += sale.total().valueOr(0.0);
        }
    }
    for (const CustomerPayment &payment : payments) {
        // Cancellations are negative payments with the method of the one they cancel, so a cash
        // payment of 5000 and its cancellation in the same range bring both sums back to 0. If
        // only the cancellation falls in the range, it lowers that range's figures.
        figures.payments += payment.amount();
        if (payment.fields().method == kPaymentCash) {
            figures.cashPayments += payment.amount();
        }
    }
    return figures;
}

// Runs through the whole history even for a short period, because the balance on the first line
// shown depends on everything before it. The lists must therefore be complete, not already cut to
// the period.
Statement buildStatement(const Customer &customer, const std::vector<CreditSale> &sales,
                         const std::vector<CustomerPayment> &payments,
                         std::optional<common::Instant> start, common::Instant end)
{
    std::vector<StatementLine> all;
    for (const CreditSale &sale : sales) {
        all.push_back({sale.createdAt, sale.number, "Vente à crédit", sale.total, 0, 0});
    }
    for (const CustomerPayment &payment : payments) {
        const auto &p = payment.fields();
        if (p.amount > 0) {
            all.push_back({p.createdAt, p.number, "Paiement", 0, p.amount, 0});
        } else {
            // A cancellation has a negative amount and gives the debt back, so -2000 is shown as a
            // debit of 2000.
            all.push_back({p.createdAt, p.number, "Annulation paiement", -p.amount, 0, 0});
        }
    }
    // A sale and its acompte share their time: the debit comes first.
    std::stable_sort(all.begin(), all.end(), [](const StatementLine &a, const StatementLine &b) {
        return a.at != b.at ? a.at < b.at : a.debit > b.debit;
    });
    Statement statement{customer, start, end, 0, {}, 0};
    double balance = 0;
    for (StatementLine &line : all) {
        if (line.at > end) {
            continue;
        }
        balance += line.debit - line.credit;
        line.balance = balance;
        // Lines before the start only move the opening balance; one exactly at the start is
        // listed. With a debt of 5000 before the start and a payment of 2000 after it, the opening
        // balance is 5000, and the one line shown and the closing balance both say 3000. Without a
        // start, all lines up to the end are listed and the opening balance stays 0.
        if (start && line.at < *start) {
            statement.openingBalance = balance;
        } else {
            statement.lines.push_back(line);
        }
    }
    statement.closingBalance = balance;
    return statement;
}

double advanceAfter(double balance, double amount)
{
    // Only the part of this payment beyond the debt counts. Paying 5000 on a debt of 3000 gives
    // 2000; paying 500 when already 1000 in advance gives 500, not 1500, as the inner max turns a
    // negative balance into 0.
    return std::max(0.0, amount - std::max(0.0, balance));
}

CustomerAccounts::CustomerAccounts(std::shared_ptr<CustomerRepository> customers,
                                   std::shared_ptr<CustomerPaymentRepository> payments,
                                   std::shared_ptr<SaleRepository> sales,
                                   std::shared_ptr<TillRepository> tills,
                                   std::shared_ptr<TransactionRunner> transactions)
    : customers_(std::move(customers))
    , payments_(std::move(payments))
    , sales_(std::move(sales))
    , tills_(std::move(tills))
    , transactions_(std::move(transactions))
{}

// The common gate for work on a live customer: an unknown id and a deleted customer get the same
// refusal.
Customer CustomerAccounts::existing(const std::string &customerId)
{
    const std::optional<Customer> customer = customers_->findById(customerId);
    if (!customer || customer->fields().isDeleted) {
        throw ValidationError("Choisissez un client");
    }
    return *customer;
}

Customer CustomerAccounts::save(const CustomerForm &form, const std::string &businessId,
                                double defaultLimit, common::Instant now)
{
    // Customer has no default constructor, so an optional carries the result out of the lambda; it
    // is filled whenever run() returns normally.
    std::optional<Customer> written;
    transactions_->run([&] {
        CustomerInit init;
        if (form.id.empty()) {
            // A new customer gets defaultLimit, and the limit in the form is ignored; the form's
            // limit applies only when editing.
            init = {.id = newCustomerId(),
                    .businessId = businessId,
                    .creditLimit = defaultLimit,
                    .createdAt = now};
        } else {
            // Starts from the stored fields so that those the form does not have, such as the
            // creation time, the business and mergedInto, survive the edit.
            init = existing(form.id).fields();
            init.creditLimit = form.creditLimit;
        }
        init.name = form.name;
        init.phone = optionalText(form.phone);
        init.note = optionalText(form.note);
        init.updatedAt = now;
        // Built before the duplicate search, so that an invalid name or phone is refused first and
        // the phone compared is the trimmed one.
        Customer customer(std::move(init));
        if (const auto &phone = customer.fields().phone; phone.hasValue()) {
            const std::string key = phoneKey(*phone);
            for (const CustomerAccount &other : customers_->accounts(businessId)) {
                const auto &otherPhone = other.customer.fields().phone;
                // Skips the customer being edited, who would otherwise clash with their own
                // number. Comparing keys makes "77 12" and "7712" the same phone.
                if (other.customer.id() != customer.id() && otherPhone.hasValue()
                    && phoneKey(*otherPhone) == key) {
                    throw ValidationError("Ce numéro est déjà utilisé par "
                                          + other.customer.name());
                }
            }
        }
        customers_->save(customer);
        written.emplace(std::move(customer));
    });
    return *written;
}

void CustomerAccounts::remove(const std::string &customerId, common::Instant now)
{
    transactions_->run([&] {
        CustomerInit init = existing(customerId).fields();
        // Refuses an advance as well as a debt: the balance must be exactly 0.
        if (customers_->balance(customerId) != 0) {
            throw ValidationError("Impossible de supprimer un client dont le solde n'est pas nul");
        }
        // The record is marked, not erased, and from then on existing() refuses it.
        init.isDeleted = true;
        init.updatedAt = now;
        customers_->save(Customer(std::move(init)));
    });
}

PaymentReceipt CustomerAccounts::recordPayment(const PaymentRequest &request, common::Instant now)
{
    // The negated comparison refuses NaN too. Checked before the transaction, so a bad amount
    // never reaches the payment sequence.
    if (!(request.amount > 0)) {
        throw ValidationError("Le montant doit être supérieur à 0");
    }
    std::optional<PaymentReceipt> receipt;
    transactions_->run([&] {
        const Customer customer = existing(request.customerId);
        // Must be read before the payment is recorded, because the receipt subtracts the amount
        // itself; read afterwards, the payment would count twice. From 5000, a payment of 2000
        // shows 3000 after it, and one of 7000 shows -2000, an advance.
        const double before = customers_->balance(customer.id());
        const Till till = tills_->local();
        // Numbered in the payment's transaction: a payment not written leaves no gap.
        const std::int64_t n = tills_->takeNumber(till.id(), kPaymentSequence);
        CustomerPayment payment({
            .id = newCustomerPaymentId(),
            .businessId = request.businessId,
            .tillId = till.id(),
            .number = paymentNumber(till.code(), n),
            .customerId = customer.id(),
            .amount = request.amount,
            .method = request.method,
            .note = optionalText(request.note),
            .cashierId = request.cashierId,
            .createdAt = now,
            .updatedAt = now,
        });
        payments_->record(payment);
        receipt.emplace(
            PaymentReceipt{std::move(payment), customer, before, before - request.amount});
    });
    return *receipt;
}

// Leaves the original payment untouched and records its opposite, linked to it through the cancels
// field.
PaymentReceipt CustomerAccounts::cancelPayment(const std::string &paymentId,
                                               const std::string &reason,
                                               const std::string &cashierId,
                                               const Field<std::string> &approvedBy,
                                               common::Instant now)
{
    const std::string motif = trimmedText(reason);
    // Measured on the trimmed text, so spaces cannot make up the minimum length.
    if (characterCount(motif) < 3 || characterCount(motif) > 200) {
        throw ValidationError("Le motif doit compter de 3 à 200 caractères");
    }
    std::optional<PaymentReceipt> receipt;
    transactions_->run([&] {
        const std::optional<CustomerPayment> cancelled = payments_->findById(paymentId);
        // A cancellation has a negative amount and is answered as not found, so it cannot itself
        // be cancelled.
        if (!cancelled || cancelled->amount() <= 0) {
            throw ValidationError("Paiement introuvable");
        }
        const auto &c = cancelled->fields();
        for (const CustomerPayment &other : payments_->findByCustomer(c.customerId)) {
            // Nothing on the original says it was cancelled; the only trace is another payment of
            // the same customer naming it, hence the search.
            if (other.fields().cancels.valueOr(std::string()) == paymentId) {
                throw ValidationError("Ce paiement est déjà annulé");
            }
        }
        // Looked up directly rather than through existing(), so a customer marked deleted does not
        // block the cancellation.
        const std::optional<Customer> customer = customers_->findById(c.customerId);
        if (!customer) {
            throw ValidationError("Choisissez un client");
        }
        const double before = customers_->balance(customer->id());
        const Till till = tills_->local();
        // The cancellation takes its own number from the till where it is made, which need not be
        // the till that took the payment.
        const std::int64_t n = tills_->takeNumber(till.id(), kPaymentSequence);
        CustomerPayment opposite({
            .id = newCustomerPaymentId(),
            .businessId = c.businessId,
            .tillId = till.id(),
            .number = paymentNumber(till.code(), n),
            .customerId = c.customerId,
            .amount = -c.amount,
            .method = c.method,
            .cancels = paymentId,
            .note = motif,
            .cashierId = cashierId,
            .approvedBy = approvedBy,
            .createdAt = now,
            .updatedAt = now,
        });
        payments_->record(opposite);
        // The debt comes back: with a balance of 3000, cancelling a payment of 2000 shows 5000
        // after it.
        receipt.emplace(PaymentReceipt{std::move(opposite), *customer, before, before + c.amount});
    });
    return *receipt;
}

Statement CustomerAccounts::statement(const std::string &customerId, StatementPeriod period,
                                      common::Instant now)
{
    const Customer customer = existing(customerId);
    std::optional<common::Instant> start;
    if (period != StatementPeriod::All) {
        const int days = period == StatementPeriod::Days30 ? 30 : 90;
        // Counts back in blocks of 24 hours from now, not from midnight, so the first day is
        // usually cut partway. For the whole history the start stays empty.
        start = now - std::chrono::hours(24 * days);
    }
    return buildStatement(customer, customers_->creditSales(customerId),
                          payments_->findByCustomer(customerId), start, now);
}

CreditFigures CustomerAccounts::figures(const TimeRange &range, const std::string &businessId)
{
    // Both reads use the same bounds and business, so that sales and payments describe one period;
    // creditFigures() then drops the sales that are deleted or not on credit.
    return creditFigures(sales_->findByDateRange(range.start, range.end, businessId),
                         payments_->findByRange(range.start, range.end, businessId));
}

} // namespace tilva::domain
