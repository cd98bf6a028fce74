/*
 * Answers the domain's sale queries and writes from a local database, behind the
 * domain::SaleRepository interface. Callers hand over and get back whole domain values, while the
 * database service stays hidden behind a reference set at construction. Besides lists of whole
 * sales, the interface offers figures without a list, and keys that findByKeys takes to load
 * sales.
 */
#pragma once

#include "domain/SaleRepository.h"

namespace tilva::storage {

// A forward declaration is enough, since the class holds only a reference; code that calls the
// service needs its full header.
class DatabaseService;

// Sales in the `sales` table of the local database, their lines kept as JSON text. No state
// of its own: every call runs on the database service it was given.
class SaleRepositoryLocalImpl final : public domain::SaleRepository
{
public:
    // Keeps a reference and takes no ownership, so the database service must outlive this
    // repository.
    explicit SaleRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    std::vector<domain::Sale> findAll(const std::string &businessId) override;
    std::vector<domain::Sale> findChanges(common::Instant since,
                                          const std::string &businessId) override;
    domain::Sale upsert(const domain::Sale &sale) override;
    std::optional<domain::Sale> findById(const std::string &id) override;
    std::optional<domain::Sale> findByMobileMoneyReference(const std::string &reference,
                                                           const std::string &businessId) override;
    domain::Sale save(const domain::Sale &sale) override;
    CommitOutcome settleFailedCommit(const std::string &id) override;
    std::vector<domain::Sale> findByPaymentMethod(const std::string &method,
                                                  const std::string &businessId) override;
    std::int64_t count(const std::string &businessId) override;
    std::vector<domain::Sale> findByDateRange(common::Instant start, common::Instant end,
                                              const std::string &businessId) override;
    std::vector<domain::Sale> findByDateRangeForFigures(common::Instant start, common::Instant end,
                                                        const std::string &businessId) override;
    std::vector<domain::Sale> findByCashier(const std::string &cashierId,
                                            const std::string &businessId) override;
    double getTotalRevenue(const std::string &businessId, std::optional<common::Instant> start,
                           std::optional<common::Instant> end) override;
    std::int64_t getCount(const std::string &businessId, std::optional<common::Instant> start,
                          std::optional<common::Instant> end) override;

    domain::SaleSummary summarize(const std::string &businessId,
                                  std::optional<common::Instant> start,
                                  std::optional<common::Instant> end) override;
    std::vector<domain::KeyedSale> findFirst(const std::string &businessId,
                                             std::optional<common::Instant> start,
                                             std::optional<common::Instant> end,
                                             int limit) override;
    // The defaults count only for calls made through this class: C++ takes default arguments from
    // the static type, so a call through domain::SaleRepository uses whatever that interface
    // declares. `matched` may be null, as it is by default, and `hint` is a view, so its text must
    // stay alive during the call.
    std::vector<domain::SaleKey>
    findKeys(const std::string &businessId, std::optional<common::Instant> start,
             std::optional<common::Instant> end, const domain::SaleMatcher &matcher = {},
             domain::SaleSummary *matched = nullptr, std::string_view hint = {},
             std::size_t expected = 0) override;
    std::vector<domain::KeyedSale> findByKeys(const std::vector<std::int64_t> &keys) override;

private:
    // Being a reference, it can't be reseated, which also rules out assigning one repository to
    // another; a copy would share the same service.
    DatabaseService &database_;
};

} // namespace tilva::storage
