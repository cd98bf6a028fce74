#include "domain/StockMovement.h"

#include "common/Time.h"
#include "common/Uuid.h"
#include "domain/DomainError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tilva::domain {

namespace {

constexpr std::array<std::string_view, 7> kKinds
    = {kMovementOpening, kMovementSale,       kMovementVoid, kMovementRefund,
       "receipt",        kMovementAdjustment, "count"};

} // namespace

StockMovement::StockMovement(StockMovementInit init)
    : fields_(std::move(init))
{
    if (fields_.id.empty() || fields_.productId.empty() || !std::isfinite(fields_.delta)
        || std::find(kKinds.begin(), kKinds.end(), fields_.kind) == kKinds.end()) {
        throw ValidationError("Mouvement de stock invalide");
    }
}

std::string newMovementId()
{
    // Version 7: the random UUID's first 48 bits become the time in milliseconds. Movements are
    // the most written records, and ids that grow with time are added at the end of the
    // primary key's index instead of on a random page of it at every sale line.
    std::string id = common::uuidV4();
    const auto millis = static_cast<std::uint64_t>(common::toMillis(common::now()));
    static constexpr char kHex[] = "0123456789abcdef";
    int shift = 44;
    for (const std::size_t at : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}) {
        id[at] = kHex[(millis >> shift) & 0xF];
        shift -= 4;
    }
    id[14] = '7';
    return "mvt_" + id;
}

std::string openingMovementId(std::string_view productId)
{
    return "mvt_open_" + std::string(productId);
}

} // namespace tilva::domain
