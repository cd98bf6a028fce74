#pragma once

#include "common/Json.h"
#include "common/Time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tilva::domain {

inline constexpr std::string_view kSessionOpen = "open";
inline constexpr std::string_view kSessionClosed = "closed";
// The till's counter of Z reports, gapless like its sales.
inline constexpr std::string_view kZSequence = "z";

// One opening and closing of a till's drawer. Written twice at most: when opened, and once when
// closed, with the Z number, the counted amounts and the frozen figures of its report.
struct CashSession
{
    std::string id{};
    std::string businessId{};
    std::string tillId{};
    std::string status{kSessionOpen};
    std::string openedBy{};
    common::Instant openedAt{};
    double openingFloat = 0;
    // The typed float minus the one kept at the last close; printed, never added to the cash.
    double openingDifference = 0;
    std::optional<std::string> closedBy{};
    std::optional<common::Instant> closedAt{};
    std::optional<std::int64_t> zNumber{};
    std::optional<double> countedCash{};
    std::optional<double> countedMobileMoney{};
    std::optional<double> countedCard{};
    std::optional<double> withdrawn{};
    std::optional<double> keptFloat{};
    std::optional<std::string> varianceReason{};
    // The figures the Z prints, frozen at the close; null while open.
    Json summary{};
    common::Instant createdAt{};
    common::Instant updatedAt{};

    bool isOpen() const { return status == kSessionOpen; }
    bool operator==(const CashSession &) const = default;
};

// A closed session's report printed or written again; kept on this workstation for the journal.
struct ZReprint
{
    std::string id{};
    std::string businessId{};
    std::string tillId{};
    std::string sessionId{};
    std::int64_t zNumber = 0;
    std::string cashierId{};
    common::Instant createdAt{};
};

// "ses_" + a version-4 UUID.
std::string newSessionId();
// "Z n° 12".
std::string zLabel(std::int64_t n);

} // namespace tilva::domain
