#pragma once

#include "common/Time.h"
#include "domain/Product.h"
#include "domain/ProductChanges.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// Where products are kept. Every list belongs to one business and leaves out deleted
// products, except findChanges. A failed read or write is logged once and throws, except
// remove(): a failed read never reads as an empty list, no product, or 0.
class ProductRepository
{
public:
    ProductRepository() = default;
    ProductRepository(const ProductRepository &) = delete;
    ProductRepository &operator=(const ProductRepository &) = delete;
    virtual ~ProductRepository() = default;

    // By name, ascending (byte order: capitals before small letters, accents after "z").
    virtual std::vector<Product> findAll(const std::string &businessId) = 0;
    // As findAll, each product holding only what the sales figures read (id, name, price,
    // cost, stock); a row findAll leaves out is left out here too. For the dashboard's load,
    // which reads the whole catalogue for its figures only.
    virtual std::vector<Product> findAllForFigures(const std::string &businessId) = 0;
    virtual std::optional<Product> findById(const std::string &id) = 0;
    // The live products of the business among the given ids, in no particular order; ids
    // that match none are left out. One read however many ids are asked for.
    virtual std::vector<Product> findByIds(const std::vector<std::string> &ids,
                                           const std::string &businessId)
        = 0;
    // Inserts a new product (an id already stored, deleted or not, is refused) and answers it
    // as stored: the record's createdAt, updatedAt the time of the save, not deleted.
    virtual Product save(const Product &product) = 0;
    // Writes the given fields of a live product and stamps updatedAt; answers the product
    // read again, or none (and writes nothing) when no live product has that id.
    virtual std::optional<Product> update(const std::string &id, const ProductChanges &changes) = 0;
    // Marks the product deleted and stamps updatedAt. True, also for an unknown id; false
    // when the database failed.
    virtual bool remove(const std::string &id) = 0;
    virtual std::optional<Product> findByBarcode(const std::string &barcode,
                                                 const std::string &businessId)
        = 0;
    virtual std::int64_t count(const std::string &businessId) = 0;
    // The sum of price × stock over the live products; 0 when there are none.
    virtual double getTotalStockValue(const std::string &businessId) = 0;
    // Stock of 10 or less, lowest stock first.
    virtual std::vector<Product> getLowStockProducts(const std::string &businessId) = 0;
    // Each non-empty category once, sorted.
    virtual std::vector<std::string> getCategories(const std::string &businessId) = 0;
    // By name, ascending.
    virtual std::vector<Product> findByCategory(const std::string &category,
                                                const std::string &businessId)
        = 0;
    virtual void updateStock(const std::string &id, double stock) = 0;
    // Takes `quantity` out of the live product's stock in one statement and stamps updatedAt,
    // only when the stock holds at least that many: false, and nothing written, otherwise
    // (an unknown or deleted id included). Never takes the stock below zero.
    virtual bool takeFromStock(const std::string &id, double quantity) = 0;
    // Products whose name, barcode or category contains the term, by name; "%" and "_" in
    // the term act as wildcards, and only ASCII letters match regardless of case.
    virtual std::vector<Product> search(const std::string &term, const std::string &businessId) = 0;
    // Products whose updatedAt is later than `since`, deleted ones included, oldest change
    // first.
    virtual std::vector<Product> findChanges(common::Instant since, const std::string &businessId)
        = 0;
    // Stores a record received from elsewhere: updates the row with its id (deleted or not)
    // with all its fields, its own updatedAt and deleted flag, or inserts it. Answers the
    // record given.
    virtual Product upsert(const Product &product) = 0;
};

} // namespace tilva::domain
