#pragma once

#include "domain/BusinessRepository.h"

namespace tilva::storage {

class DatabaseService;

// The shop's details in the `businesses` table of the local database. No state of its own: every
// call runs on the database service it was given.
class BusinessRepositoryLocalImpl final : public domain::BusinessRepository
{
public:
    explicit BusinessRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    std::vector<domain::Business> findChanges(common::Instant since) override;
    void upsert(const domain::Business &business) override;
    std::optional<domain::Business> get(const std::string &id) override;
    std::optional<domain::Business> getByUserId(const std::string &userId) override;
    void create(const domain::Business &business) override;
    void update(const domain::Business &business) override;
    void save(const domain::Business &business) override;
    void remove(const std::string &id) override;

private:
    DatabaseService &database_;
};

} // namespace tilva::storage
