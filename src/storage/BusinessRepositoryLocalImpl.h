#pragma once

#include "domain/BusinessRepository.h"

namespace tilva::storage {

// The shop's details in the `businesses` table of the local database. Stateless: every call
// obtains the shared database service afresh.
class BusinessRepositoryLocalImpl final : public domain::BusinessRepository
{
public:
    BusinessRepositoryLocalImpl() = default;

    std::vector<domain::Business> findChanges(common::Instant since) override;
    void upsert(const domain::Business &business) override;
    std::optional<domain::Business> get(const std::string &id) override;
    std::optional<domain::Business> getByUserId(const std::string &userId) override;
    void create(const domain::Business &business) override;
    void update(const domain::Business &business) override;
    void save(const domain::Business &business) override;
    void remove(const std::string &id) override;
};

} // namespace tilva::storage
