#pragma once

#include "common/Time.h"
#include "domain/Refund.h"
#include "domain/SaleRepository.h"

#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// Where voids and refunds are kept. They are only ever added: nothing changes or deletes one.
// A failed read or write is logged once and throws.
class RefundRepository
{
public:
    RefundRepository() = default;
    RefundRepository(const RefundRepository &) = delete;
    RefundRepository &operator=(const RefundRepository &) = delete;
    virtual ~RefundRepository() = default;

    // Adds a refund made here; throws for an id already held. Meant to run in the caller's
    // transaction.
    virtual void insert(const Refund &refund) = 0;
    // Stores a refund received from elsewhere: a new id is added, one already held is left as it
    // is; a number of this till seen again raises its counter.
    virtual void upsert(const Refund &refund) = 0;
    virtual std::optional<Refund> findById(const std::string &id) = 0;
    virtual std::optional<Refund> findByNumber(const std::string &number) = 0;
    // The refunds of a sale, oldest first.
    virtual std::vector<Refund> findBySale(const std::string &saleId) = 0;
    // The refunds of these sales, oldest first.
    virtual std::vector<Refund> findBySales(const std::vector<std::string> &saleIds) = 0;
    // The refunds created from start to end (both included) when both are given, otherwise all
    // of them; newest first.
    virtual std::vector<Refund> findByDateRange(const std::string &businessId,
                                                std::optional<common::Instant> start,
                                                std::optional<common::Instant> end)
        = 0;
    // Refunds written since `since`, oldest first.
    virtual std::vector<Refund> findChanges(common::Instant since, const std::string &businessId)
        = 0;
    // As SaleRepository's: after a commit that wrote this refund reported an error, settles the
    // file and tells whether the refund is there. Never throws.
    virtual SaleRepository::CommitOutcome settleFailedCommit(const std::string &id) = 0;
};

} // namespace tilva::domain
