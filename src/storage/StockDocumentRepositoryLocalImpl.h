#pragma once

#include "domain/StockDocumentRepository.h"

namespace tilva::storage {

class DatabaseService;

// Receptions and counts in the `stock_documents` table, their lines as JSON text. No state of
// its own.
class StockDocumentRepositoryLocalImpl final : public domain::StockDocumentRepository
{
public:
    explicit StockDocumentRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    void insert(const domain::StockDocument &document) override;
    void upsert(const domain::StockDocument &document) override;
    std::optional<domain::StockDocument> findById(const std::string &id) override;
    std::vector<domain::StockDocument> findByBusiness(const std::string &businessId) override;
    std::vector<std::string> suppliers(const std::string &businessId) override;
    std::vector<domain::StockDocument> findChanges(common::Instant since,
                                                   const std::string &businessId) override;

private:
    DatabaseService &database_;
};

} // namespace tilva::storage
