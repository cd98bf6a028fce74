#pragma once

#include "common/Time.h"
#include "domain/JournalEntry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

class CashierRepository;
class TillRepository;

// The records the journal lists: the business's, created from start to end (both included),
// or all of them when either end is missing.
struct JournalRange
{
    std::string businessId{};
    std::optional<common::Instant> start{};
    std::optional<common::Instant> end{};
};

// One kind of record told as journal entries: the entries of the records in the range, in any
// order, with ids (till, user) left for the journal to name.
using JournalSource = std::function<std::vector<JournalEntry>(const JournalRange &range)>;

// The journal of operations: it reads the records themselves, one source per kind, so that it
// never disagrees with them; a new kind of record is one more source. Safe to call from any
// thread; a failed read throws.
class Journal final
{
public:
    Journal(std::vector<JournalSource> sources, std::shared_ptr<TillRepository> tills,
            std::shared_ptr<CashierRepository> cashiers);

    // Every source's entries, newest first (the later record id first between equal times),
    // each with its till's code and its user's name.
    std::vector<JournalEntry> read(const JournalRange &range) const;

private:
    std::vector<JournalSource> sources_;
    std::shared_ptr<TillRepository> tills_;
    std::shared_ptr<CashierRepository> cashiers_;
};

} // namespace tilva::domain
