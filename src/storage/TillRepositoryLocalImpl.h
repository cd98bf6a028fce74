#pragma once

#include "domain/TillRepository.h"

namespace tilva::storage {

class DatabaseService;

// The till's counter of the sequence is at least `seen` afterwards; a raise of this
// workstation's own counter is recorded with it.
void raiseTillCounter(DatabaseService &db, const std::string &tillId, std::string_view sequence,
                      std::int64_t seen);

// Tills in the `tills` table, the workstation's own marked `is_local`, and their counters in
// `till_counters`, their raises in `counter_raises`. No state of its own.
class TillRepositoryLocalImpl final : public domain::TillRepository
{
public:
    explicit TillRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    domain::Till local() override;
    std::vector<domain::Till> findByBusiness(const std::string &businessId) override;
    domain::Till updateLocal(const std::string &label, const std::string &code,
                             const std::string &businessId) override;
    std::int64_t takeNumber(const std::string &tillId, std::string_view sequence) override;
    void raiseCounter(const std::string &tillId, std::string_view sequence,
                      std::int64_t seen) override;
    std::vector<domain::CounterRaise> findRaises(std::optional<common::Instant> start,
                                                 std::optional<common::Instant> end) override;
    std::vector<domain::Till> findChanges(common::Instant since,
                                          const std::string &businessId) override;
    void upsert(const domain::Till &till) override;

private:
    DatabaseService &database_;
};

} // namespace tilva::storage
