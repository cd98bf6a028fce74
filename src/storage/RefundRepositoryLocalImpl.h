/*
 * Declares the SQLite side of domain::RefundRepository, a thin layer over a DatabaseService it
 * borrows. Finders of one refund give nullopt when nothing matches and the others an empty list,
 * so an exception is left to mean that the read itself failed.
 */
#pragma once

#include "domain/RefundRepository.h"

namespace tilva::storage {

class DatabaseService;

// Refunds in the `refunds` table: the record's form whole, beside the columns it is looked up
// by. No state of its own.
class RefundRepositoryLocalImpl final : public domain::RefundRepository
{
public:
    explicit RefundRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    void insert(const domain::Refund &refund) override;
    // Safe to repeat with the same refund: an id already held keeps its stored row.
    void upsert(const domain::Refund &refund) override;
    std::optional<domain::Refund> findById(const std::string &id) override;
    std::optional<domain::Refund> findByNumber(const std::string &number) override;
    std::vector<domain::Refund> findBySale(const std::string &saleId) override;
    std::vector<domain::Refund> findBySales(const std::vector<std::string> &saleIds) override;
    std::vector<domain::Refund> findByDateRange(const std::string &businessId,
                                                std::optional<common::Instant> start,
                                                std::optional<common::Instant> end) override;
    std::vector<domain::Refund> findChanges(common::Instant since,
                                            const std::string &businessId) override;
    domain::SaleRepository::CommitOutcome settleFailedCommit(const std::string &id) override;

private:
    // Borrowed, not owned: the service must outlive this repository.
    DatabaseService &database_;
};

} // namespace tilva::storage
