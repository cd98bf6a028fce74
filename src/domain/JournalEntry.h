#pragma once

#include "common/Time.h"

#include <optional>
#include <string>

namespace tilva::domain {

// One line of the journal of operations, read from the record it tells of: when, on which
// till, by whom, what, for how much where there is an amount, and why.
struct JournalEntry
{
    common::Instant at{};
    // The record's own id, which keeps the order of two entries of the same time.
    std::string recordId{};
    std::string tillId{};
    // The till's code, or empty when the till is not known here.
    std::string tillCode{};
    // Empty when the record was made by the program itself.
    std::string cashierId{};
    // The user's name, or empty when there is no user or the account is not known here.
    std::string userName{};
    // What happened, in French: "Ajustement de stock", …
    std::string title{};
    // What it changed, in French: "Riz : +5", …
    std::string detail{};
    // The administrator who authorised it for a user without the right, and that name.
    std::string approvedBy{};
    std::string approverName{};
    std::optional<double> amount{};
    std::string reason{};

    bool operator==(const JournalEntry &) const = default;
};

} // namespace tilva::domain
