#pragma once

#include "common/Time.h"
#include "domain/CustomerRepository.h"
#include "domain/Field.h"
#include "domain/Sale.h"
#include "domain/SaleRepository.h"
#include "domain/TillRepository.h"
#include "domain/TimeRange.h"
#include "domain/TransactionRunner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// A customer as the form gives it; an empty id makes a new one.
struct CustomerForm
{
    std::string id{};
    std::string name{};
    std::string phone{};
    std::string note{};
    double creditLimit = 0;
};

struct PaymentRequest
{
    std::string customerId{};
    double amount = 0;
    // "cash", "mobile-money" or "card".
    std::string method{};
    std::string note{};
    std::string cashierId{};
    std::string businessId{};
};

// What the "REÇU DE PAIEMENT" prints.
struct PaymentReceipt
{
    CustomerPayment payment;
    Customer customer;
    double previousBalance = 0;
    double newBalance = 0;
};

// The periods a statement covers.
enum class StatementPeriod { Days30, Days90, All };

struct StatementLine
{
    common::Instant at{};
    std::string number;
    // "Vente à crédit", "Paiement" or "Annulation paiement".
    std::string label;
    double debit = 0;
    double credit = 0;
    // The balance after the operation.
    double balance = 0;
};

// "Relevé de compte": the balance at the start, the operations in order, the balance at the end.
struct Statement
{
    Customer customer;
    // None for a statement of everything.
    std::optional<common::Instant> start;
    common::Instant end{};
    double openingBalance = 0;
    std::vector<StatementLine> lines;
    double closingBalance = 0;
};

// The sums over a time range that the cash-up and the dashboard show: "Ventes à crédit" (the
// totals of the sales on credit, acomptes included) and "Encaissements clients" (payments by
// every method, cancellations taken off), with the part of it in cash.
struct CreditFigures
{
    double creditSales = 0;
    double payments = 0;
    double cashPayments = 0;
};

// The figures of those records, whatever range they were read for.
CreditFigures creditFigures(const std::vector<Sale> &sales,
                            const std::vector<CustomerPayment> &payments);
// The statement of the records of one account (sales on credit and payments, in any order)
// from `start` (none: from the first) to `end`.
Statement buildStatement(const Customer &customer, const std::vector<CreditSale> &sales,
                         const std::vector<CustomerPayment> &payments,
                         std::optional<common::Instant> start, common::Instant end);
// The advance a payment of `amount` leaves on a balance: 0 when it does not pass it.
double advanceAfter(double balance, double amount);

// Customers and their accounts: the forms, the payments and their cancellations, the
// statements and the figures. Every write is one transaction.
class CustomerAccounts
{
public:
    CustomerAccounts(std::shared_ptr<CustomerRepository> customers,
                     std::shared_ptr<CustomerPaymentRepository> payments,
                     std::shared_ptr<SaleRepository> sales, std::shared_ptr<TillRepository> tills,
                     std::shared_ptr<TransactionRunner> transactions);

    // Makes or changes a customer; a new one takes `defaultLimit` whatever the form says.
    // Throws the customer's ValidationError, or "Ce numéro est déjà utilisé par {name}" when
    // another live customer of the business holds the phone.
    Customer save(const CustomerForm &form, const std::string &businessId, double defaultLimit,
                  common::Instant now);
    // The usual soft deletion; throws ValidationError "Impossible de supprimer un client dont
    // le solde n'est pas nul" while the balance is not 0.
    void remove(const std::string &customerId, common::Instant now);
    // Records a payment numbered "{code}-P-{n}" by this till. Throws ValidationError "Le
    // montant doit être supérieur à 0", "Choisissez un client", or the payment's own.
    PaymentReceipt recordPayment(const PaymentRequest &request, common::Instant now);
    // Cancels a mistaken payment by its opposite, with a reason of 3 to 200 characters; throws
    // ValidationError "Le motif doit compter de 3 à 200 caractères", "Paiement introuvable" or
    // "Ce paiement est déjà annulé".
    PaymentReceipt cancelPayment(const std::string &paymentId, const std::string &reason,
                                 const std::string &cashierId, const Field<std::string> &approvedBy,
                                 common::Instant now);
    Statement statement(const std::string &customerId, StatementPeriod period, common::Instant now);
    CreditFigures figures(const TimeRange &range, const std::string &businessId);

private:
    Customer existing(const std::string &customerId);

    std::shared_ptr<CustomerRepository> customers_;
    std::shared_ptr<CustomerPaymentRepository> payments_;
    std::shared_ptr<SaleRepository> sales_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<TransactionRunner> transactions_;
};

} // namespace tilva::domain
