#include "domain/StockMovement.h"

#include "common/Uuid.h"
#include "domain/DomainError.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tilva::domain {

namespace {

constexpr std::array<std::string_view, 7> kKinds
    = {kMovementOpening, kMovementSale, "void", "refund", "receipt", kMovementAdjustment, "count"};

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
    return "mvt_" + common::uuidV4();
}

std::string openingMovementId(std::string_view productId)
{
    return "mvt_open_" + std::string(productId);
}

} // namespace tilva::domain
