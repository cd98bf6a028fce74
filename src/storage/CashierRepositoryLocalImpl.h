#pragma once

#include "domain/CashierRepository.h"

namespace tilva::storage {

class DatabaseService;

// Every user account, administrators included, in the `cashiers` table of the local database.
// Passwords are kept only as bcrypt hashes, and no record carries one. No state of its own: every
// call runs on the database service it was given.
class CashierRepositoryLocalImpl final : public domain::CashierRepository
{
public:
    explicit CashierRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    std::vector<domain::Cashier> findChanges(common::Instant since,
                                             const std::string &businessId) override;
    domain::Cashier upsert(const domain::Cashier &cashier) override;
    std::vector<domain::Cashier> findAll(const std::string &businessId) override;
    std::optional<domain::Cashier> findById(const std::string &id) override;
    std::vector<domain::Cashier> findByBusinessId(const std::string &businessId) override;
    std::optional<domain::Cashier> findByUsername(const std::string &username) override;
    std::optional<domain::CashierWithPassword>
    findByUsernameWithPassword(const std::string &username) override;
    domain::Cashier create(const domain::Cashier &data, const std::string &password) override;
    std::optional<domain::Cashier> update(const std::string &id,
                                          const domain::CashierChanges &changes) override;
    void remove(const std::string &id) override;
    std::optional<domain::Cashier> findByEmail(const std::string &email) override;
    bool hasAdmin() override;

private:
    DatabaseService &database_;
};

} // namespace tilva::storage
