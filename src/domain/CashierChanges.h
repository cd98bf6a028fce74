#pragma once

#include "domain/Field.h"
#include "domain/Permissions.h"

#include <string>

namespace tilva::domain {

// A change of an account. Only the fields given with a value that is not empty are written:
// an e-mail cannot be cleared this way, and an empty password keeps the old one.
struct CashierChanges
{
    Field<std::string> username{};
    Field<std::string> email{};
    Field<Permissions> permissions{};
    // Stored as a new hash.
    Field<std::string> password{};

    bool operator==(const CashierChanges &) const = default;
};

} // namespace tilva::domain
