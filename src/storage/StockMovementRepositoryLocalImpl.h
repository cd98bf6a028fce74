/*
 * Declares the repository that keeps stock movements in the local database behind the domain
 * interface. Its methods take and return domain objects, so callers see neither SQL nor rows, and
 * they all reach the data through the one `DatabaseService` given at construction.
 */
#pragma once

#include "domain/StockMovementRepository.h"

namespace tilva::storage {

class DatabaseService;

// Movements in the `stock_movements` table; `products.stock` is their sum per product. No
// state of its own.
class StockMovementRepositoryLocalImpl final : public domain::StockMovementRepository
{
public:
    explicit StockMovementRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    std::optional<double> record(const domain::StockMovement &movement) override;
    void upsert(const domain::StockMovement &movement) override;
    std::vector<domain::StockMovement> findByKind(std::string_view kind,
                                                  std::optional<common::Instant> start,
                                                  std::optional<common::Instant> end,
                                                  const std::string &businessId) override;
    std::vector<domain::StockMovement> findByProduct(const std::string &productId) override;
    std::vector<domain::StockMovement> findChanges(common::Instant since,
                                                   const std::string &businessId) override;

private:
    // Held by reference and not owned, so the service must outlive this repository.
    DatabaseService &database_;
};

} // namespace tilva::storage
