/*
 * Declares the SQLite-backed form of the held cart repository, whose methods all work through one
 * database service borrowed from the caller.
 */
#pragma once

#include "domain/HeldCartRepository.h"

namespace tilva::storage {

// A forward declaration is enough for a reference member, so users of this header do not pull in
// the database service's own header.
class DatabaseService;

// Held tickets and carts in progress in `held_carts`, on this workstation's till; deletions in
// `held_cart_deletions`. No state of its own.
class HeldCartRepositoryLocalImpl final : public domain::HeldCartRepository
{
public:
    explicit HeldCartRepositoryLocalImpl(DatabaseService &database)
        : database_(database)
    {}

    std::vector<domain::HeldCart> listHeld(const std::optional<std::string> &userId) override;
    std::optional<domain::HeldCart> findHeld(const std::string &id) override;
    domain::HeldCart hold(const domain::HeldCart &ticket) override;
    // `userId` names the owner of the current cart to clear, which is taken separately from the
    // ticket's own userId.
    domain::HeldCart holdCurrent(const domain::HeldCart &ticket,
                                 const std::string &userId) override;
    bool close(const std::string &id) override;
    bool remove(const std::string &id, const std::string &deletedBy,
                const std::string &reason) override;
    std::vector<domain::HeldCartDeletion> deletions() override;
    bool assign(const std::string &id, const std::string &userId) override;
    std::optional<domain::HeldCart> current(const std::string &userId) override;
    void saveCurrent(const domain::HeldCart &cart) override;
    void clearCurrent(const std::string &userId) override;

private:
    // Not owned: the service must outlive this repository.
    DatabaseService &database_;
};

} // namespace tilva::storage
