#pragma once

#include "domain/CustomerRepository.h"

namespace tilva::storage {

class DatabaseService;

// Customers in the `customers` table; balances summed from `sales` and `customer_payments` at
// each read. No state of its own.
class CustomerRepositoryLocalImpl final : public domain::CustomerRepository
{
public:
    explicit CustomerRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    std::optional<domain::Customer> findById(const std::string &id) override;
    std::vector<domain::CustomerAccount> accounts(const std::string &businessId) override;
    double balance(const std::string &customerId) override;
    std::vector<domain::CreditSale> creditSales(const std::string &customerId) override;
    void save(const domain::Customer &customer) override;
    void upsert(const domain::Customer &customer) override;
    std::vector<domain::Customer> findChanges(common::Instant since,
                                              const std::string &businessId) override;

private:
    DatabaseService &database_;
};

} // namespace tilva::storage
