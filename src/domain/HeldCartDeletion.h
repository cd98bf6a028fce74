#pragma once

#include "common/Time.h"
#include "domain/HeldCart.h"

#include <string>

namespace tilva::domain {

// What is left of a held ticket once deleted: the ticket as it was, with who deleted it, when
// and why, so that the journal can tell it later.
struct HeldCartDeletion
{
    std::string id{};
    HeldCart ticket{};
    std::string deletedBy{};
    std::string reason{};
    common::Instant deletedAt{};

    bool operator==(const HeldCartDeletion &) const = default;
};

} // namespace tilva::domain
