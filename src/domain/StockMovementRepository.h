#pragma once

#include "common/Time.h"
#include "domain/StockMovement.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::domain {

// Where stock movements are kept, with each product's stock a cache of their sum, recomputed
// in the statement group that writes a movement. Movements are only ever added (an opening
// may be replaced by a newer opening of the same product): no method changes or deletes one. A
// failed read or write is logged once and throws.
class StockMovementRepository
{
public:
    StockMovementRepository() = default;
    StockMovementRepository(const StockMovementRepository &) = delete;
    StockMovementRepository &operator=(const StockMovementRepository &) = delete;
    virtual ~StockMovementRepository() = default;

    // Adds a movement made here and stamps the product's updatedAt; a product without an
    // opening first gets one of the stock it holds. Answers the stock now, or none (nothing
    // written) when no live product has the id. Meant to run in the caller's transaction.
    virtual std::optional<double> record(const StockMovement &movement) = 0;
    // Stores a movement received from elsewhere: a new id is added, an opening replaces an
    // older opening, anything else already held is left as it is; the stock is recomputed.
    virtual void upsert(const StockMovement &movement) = 0;
    // The product's movements, oldest first.
    virtual std::vector<StockMovement> findByProduct(const std::string &productId) = 0;
    // The business's movements of that kind created from start to end, both included, or all
    // of them when either is missing; newest first.
    virtual std::vector<StockMovement>
    findByKind(std::string_view kind, std::optional<common::Instant> start,
               std::optional<common::Instant> end, const std::string &businessId)
        = 0;
    // Movements written here or replaced since `since`, oldest first.
    virtual std::vector<StockMovement> findChanges(common::Instant since,
                                                   const std::string &businessId)
        = 0;
};

} // namespace tilva::domain
