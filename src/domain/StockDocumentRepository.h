#pragma once

#include "common/Time.h"
#include "domain/StockDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// Where validated receptions and counts are kept. They are only ever added: no method changes
// or deletes one. A failed read or write is logged once and throws.
class StockDocumentRepository
{
public:
    StockDocumentRepository() = default;
    StockDocumentRepository(const StockDocumentRepository &) = delete;
    StockDocumentRepository &operator=(const StockDocumentRepository &) = delete;
    virtual ~StockDocumentRepository() = default;

    // Adds a document made here; meant to run in the transaction that writes its movements.
    virtual void insert(const StockDocument &document) = 0;
    // Stores a document received from elsewhere; one already held is left as it is.
    virtual void upsert(const StockDocument &document) = 0;
    virtual std::optional<StockDocument> findById(const std::string &id) = 0;
    // The business's documents, newest first.
    virtual std::vector<StockDocument> findByBusiness(const std::string &businessId) = 0;
    // The suppliers the business's receptions named, each once, in alphabetical order.
    virtual std::vector<std::string> suppliers(const std::string &businessId) = 0;
    // Documents written here or received since `since`, oldest first.
    virtual std::vector<StockDocument> findChanges(common::Instant since,
                                                   const std::string &businessId)
        = 0;
};

} // namespace tilva::domain
