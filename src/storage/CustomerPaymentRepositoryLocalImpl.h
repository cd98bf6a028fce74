/*
 * Declares the payment repository over a borrowed DatabaseService, which is only forward-declared
 * so that including this header does not pull in the storage headers.
 */
#pragma once

#include "domain/CustomerRepository.h"

namespace tilva::storage {

class DatabaseService;

// Payments in the `customer_payments` table, which its triggers keep insert-only. No state of
// its own.
class CustomerPaymentRepositoryLocalImpl final : public domain::CustomerPaymentRepository
{
public:
    explicit CustomerPaymentRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    // Fails on an id that is already stored, whereas upsert ignores it.
    void record(const domain::CustomerPayment &payment) override;
    void upsert(const domain::CustomerPayment &payment) override;
    // Empty when no payment has that id.
    std::optional<domain::CustomerPayment> findById(const std::string &id) override;
    std::vector<domain::CustomerPayment> findByCustomer(const std::string &customerId) override;
    std::vector<domain::CustomerPayment> findByRange(common::Instant start, common::Instant end,
                                                     const std::string &businessId) override;
    std::vector<domain::CustomerPayment> findChanges(common::Instant since,
                                                     const std::string &businessId) override;

private:
    // Not owned: the service must outlive this repository, since every call goes through it.
    DatabaseService &database_;
};

} // namespace tilva::storage
