#pragma once

#include "common/Time.h"
#include "domain/Customer.h"
#include "domain/CustomerPayment.h"

#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// A sale on credit as the account reads it.
struct CreditSale
{
    std::string saleId;
    std::string customerId;
    std::string number;
    double total = 0;
    common::Instant createdAt{};
    // "YYYY-MM-DD", empty when none was given.
    std::string dueDate;
};

// A customer with the sums read from their records: the balance is never stored.
struct CustomerAccount
{
    Customer customer;
    double balance = 0;
    std::optional<common::Instant> lastPayment;
    // Another live customer holds the same phone number: made on two tills before a sync.
    bool duplicatePhone = false;
};

// Where customers are kept: descriptive records, the newer wins. A failed read or write is
// logged once and throws.
class CustomerRepository
{
public:
    CustomerRepository() = default;
    CustomerRepository(const CustomerRepository &) = delete;
    CustomerRepository &operator=(const CustomerRepository &) = delete;
    virtual ~CustomerRepository() = default;

    // A customer of that id, merged or deleted ones included.
    virtual std::optional<Customer> findById(const std::string &id) = 0;
    // The business's live customers that were not merged into another, by name, with their
    // balances; the customers merged into one count in its balance.
    virtual std::vector<CustomerAccount> accounts(const std::string &businessId) = 0;
    // The customer's balance: sales on credit less payments, merged customers included.
    virtual double balance(const std::string &customerId) = 0;
    // The sales on credit of the customer and of those merged into it, oldest first.
    virtual std::vector<CreditSale> creditSales(const std::string &customerId) = 0;
    // Writes a customer made or changed here, as given.
    virtual void save(const Customer &customer) = 0;
    // Stores a customer received from elsewhere, unless the one held is newer.
    virtual void upsert(const Customer &customer) = 0;
    // Customers whose updatedAt is later than `since`, oldest change first.
    virtual std::vector<Customer> findChanges(common::Instant since, const std::string &businessId)
        = 0;
};

// Where customer payments are kept: only ever added. A failed read or write is logged once
// and throws.
class CustomerPaymentRepository
{
public:
    CustomerPaymentRepository() = default;
    CustomerPaymentRepository(const CustomerPaymentRepository &) = delete;
    CustomerPaymentRepository &operator=(const CustomerPaymentRepository &) = delete;
    virtual ~CustomerPaymentRepository() = default;

    // Adds a payment made here; meant to run in the caller's transaction.
    virtual void record(const CustomerPayment &payment) = 0;
    // Stores a payment received from elsewhere; one already held is left as it is, and its
    // number is never given again by this till.
    virtual void upsert(const CustomerPayment &payment) = 0;
    virtual std::optional<CustomerPayment> findById(const std::string &id) = 0;
    // The payments of the customer and of those merged into it, oldest first.
    virtual std::vector<CustomerPayment> findByCustomer(const std::string &customerId) = 0;
    // The business's payments created from start to end, both included, newest first.
    virtual std::vector<CustomerPayment> findByRange(common::Instant start, common::Instant end,
                                                     const std::string &businessId)
        = 0;
    // Payments written here or stored since `since`, oldest first.
    virtual std::vector<CustomerPayment> findChanges(common::Instant since,
                                                     const std::string &businessId)
        = 0;
};

} // namespace tilva::domain
