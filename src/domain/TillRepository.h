#pragma once

#include "common/Time.h"
#include "domain/Till.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// A counter of this workstation's till raised to a number pulled for it, as a restore of an
// older backup leaves it: from the last number it had given to the highest seen.
struct CounterRaise
{
    std::string tillId;
    std::string sequence;
    std::int64_t from = 0;
    std::int64_t to = 0;
    common::Instant createdAt{};
};

// The tills known to this workstation: its own, made when its database was first opened and
// kept with it (a restored backup goes on as the same till), and those pulled from the others.
// A failed read or write is logged once and throws.
class TillRepository
{
public:
    TillRepository() = default;
    TillRepository(const TillRepository &) = delete;
    TillRepository &operator=(const TillRepository &) = delete;
    virtual ~TillRepository() = default;

    // This workstation's till.
    virtual Till local() = 0;
    // The tills of the business, this one included when it belongs to it.
    virtual std::vector<Till> findByBusiness(const std::string &businessId) = 0;
    // Writes this workstation's label, code and business, stamps updatedAt; answers it.
    virtual Till updateLocal(const std::string &label, const std::string &code,
                             const std::string &businessId)
        = 0;
    // Raises the till's counter of the sequence by one and answers the new value (1 for the
    // first). Meant to run in the transaction that writes the record it numbers, so that a
    // record and its number are kept or lost together.
    virtual std::int64_t takeNumber(const std::string &tillId, std::string_view sequence) = 0;
    // The counter is at least `seen` afterwards: a number pulled for the till, which a restore
    // of an older backup may have left ahead of the counter, is never given again. A raise of
    // this workstation's own counter is recorded, in the same transaction.
    virtual void raiseCounter(const std::string &tillId, std::string_view sequence,
                              std::int64_t seen)
        = 0;
    // The raises recorded from start to end, both included, or all of them when either is
    // missing; newest first.
    virtual std::vector<CounterRaise> findRaises(std::optional<common::Instant> start,
                                                 std::optional<common::Instant> end)
        = 0;
    // Tills whose updatedAt is later than `since`, oldest change first.
    virtual std::vector<Till> findChanges(common::Instant since, const std::string &businessId) = 0;
    // Stores a till received from elsewhere, unless the one held is newer; this workstation's
    // own till stays its own.
    virtual void upsert(const Till &till) = 0;
};

} // namespace tilva::domain
