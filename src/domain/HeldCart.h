#pragma once

#include "common/Time.h"
#include "domain/SaleLine.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// A cart kept on this till's database: a ticket put on hold, or the user's cart in progress,
// which is written as it changes so that a crash or a power cut loses none of it. It keeps the
// unit prices it was made with, reserves no stock and carries no payment.
struct HeldCart
{
    static constexpr std::string_view kHeld = "held";
    static constexpr std::string_view kCurrent = "current";

    std::string id{};
    std::string businessId{};
    std::string tillId{};
    std::string userId{};
    std::string kind{kHeld};
    std::string name{};
    std::string note{};
    std::vector<SaleLine> items{};
    // For the cart in progress: the held ticket it was resumed from, which its sale closes.
    std::string resumedFrom{};
    common::Instant createdAt{};
    common::Instant updatedAt{};

    double total() const;
    // The quantities of the lines added together.
    double articles() const;

    bool operator==(const HeldCart &) const = default;
};

} // namespace tilva::domain
