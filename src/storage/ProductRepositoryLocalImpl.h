#pragma once

#include "domain/ProductRepository.h"

#include <cstddef>

namespace tilva::storage {

// A forward declaration is enough here because the class only keeps a reference; a source that
// calls the service must include its full header.
class DatabaseService;

// Products in the `products` table of the local database. No state of its own: every call runs
// on the database service it was given.
class ProductRepositoryLocalImpl final : public domain::ProductRepository
{
public:
    // Characters of a search term that reach the query; the rest is left out.
    static constexpr std::size_t kMaxSearchLength = 200;
    // A scan's read: one product by its code, through idx_products_business_barcode.
    static constexpr const char *kFindByBarcode
        = "SELECT * FROM products WHERE barcode = ? AND business_id = ? AND is_deleted = FALSE";

    // The service is borrowed, not copied or owned.
    explicit ProductRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    std::vector<domain::Product> findAll(const std::string &businessId) override;
    std::vector<domain::Product> findAllForFigures(const std::string &businessId) override;
    std::optional<domain::Product> findById(const std::string &id) override;
    std::vector<domain::Product> findByIds(const std::vector<std::string> &ids,
                                           const std::string &businessId) override;
    domain::Product save(const domain::Product &product) override;
    std::optional<domain::Product> update(const std::string &id,
                                          const domain::ProductChanges &changes) override;
    bool remove(const std::string &id) override;
    std::optional<domain::Product> findByBarcode(const std::string &barcode,
                                                 const std::string &businessId) override;
    std::int64_t count(const std::string &businessId) override;
    double getTotalStockValue(const std::string &businessId) override;
    std::vector<domain::Product> getLowStockProducts(const std::string &businessId) override;
    std::vector<std::string> getCategories(const std::string &businessId) override;
    std::vector<domain::Product> findByCategory(const std::string &category,
                                                const std::string &businessId) override;
    void updateStock(const std::string &id, double stock) override;
    bool takeFromStock(const std::string &id, double quantity) override;
    std::vector<domain::Product> search(const std::string &term,
                                        const std::string &businessId) override;
    std::vector<domain::Product> findChanges(common::Instant since,
                                             const std::string &businessId) override;
    domain::Product upsert(const domain::Product &product) override;

private:
    // Must outlive this repository. Being a reference, it cannot be null or pointed at another
    // service later, and it makes the class non-assignable.
    DatabaseService &database_;
};

} // namespace tilva::storage
