#pragma once

#include "common/Time.h"
#include "domain/Field.h"

#include <string>
#include <string_view>

namespace tilva::domain {

// What caused a change of stock.
inline constexpr std::string_view kMovementOpening = "opening";
inline constexpr std::string_view kMovementSale = "sale";
inline constexpr std::string_view kMovementVoid = "void";
inline constexpr std::string_view kMovementRefund = "refund";
inline constexpr std::string_view kMovementAdjustment = "adjustment";

struct StockMovementInit
{
    std::string id{};
    std::string businessId{};
    std::string productId{};
    double delta = 0;
    std::string kind{};
    Field<std::string> sourceId{};
    Field<std::string> reason{};
    Field<double> unitCost{};
    Field<std::string> cashierId{};
    Field<std::string> tillId{};
    common::Instant createdAt{};
    // When the record was last written: its creation, except for an opening replaced by a
    // newer one.
    common::Instant updatedAt{};
};

// One change of a product's stock, never edited once written: a product's stock is the sum of
// its movements. It validates itself when constructed.
class StockMovement
{
public:
    // Throws ValidationError "Mouvement de stock invalide" for an empty id or product, a delta
    // that is not a finite number, or an unknown kind.
    explicit StockMovement(StockMovementInit init);

    const StockMovementInit &fields() const { return fields_; }
    const std::string &id() const { return fields_.id; }
    const std::string &productId() const { return fields_.productId; }
    double delta() const { return fields_.delta; }
    const std::string &kind() const { return fields_.kind; }

private:
    StockMovementInit fields_;
};

// "mvt_" + a new version-7 UUID (time-ordered, random below the millisecond).
std::string newMovementId();
// The opening movement's id is the product's, so two tills that open the same product make one
// record.
std::string openingMovementId(std::string_view productId);

} // namespace tilva::domain
