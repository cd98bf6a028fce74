#pragma once

#include "common/Time.h"
#include "domain/Cashier.h"
#include "domain/CashierChanges.h"

#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// An account with its stored password hash, for the login only.
struct CashierWithPassword
{
    Cashier cashier{};
    // The stored hash; null when the row holds no text (an empty text for an account received
    // from elsewhere, which no password matches).
    Field<std::string> passwordHash{};
};

// Where user accounts of every role are kept. Reads leave out deleted accounts (except
// findChanges). A failed read or write is logged once and throws: a failed read never reads
// as an empty list, none, or false.
class CashierRepository
{
public:
    CashierRepository() = default;
    CashierRepository(const CashierRepository &) = delete;
    CashierRepository &operator=(const CashierRepository &) = delete;
    virtual ~CashierRepository() = default;

    // Accounts of the business whose updatedAt is later than `since`, deleted ones included,
    // oldest change first.
    virtual std::vector<Cashier> findChanges(common::Instant since, const std::string &businessId)
        = 0;
    // Stores an account received from elsewhere: updates the row with its id (deleted or
    // not), keeping its password hash, or inserts it with an empty hash. Answers the record
    // given.
    virtual Cashier upsert(const Cashier &cashier) = 0;
    // The business's accounts of role "cashier" (never administrators), newest first.
    virtual std::vector<Cashier> findAll(const std::string &businessId) = 0;
    virtual std::optional<Cashier> findById(const std::string &id) = 0;
    // The business's accounts of every role.
    virtual std::vector<Cashier> findByBusinessId(const std::string &businessId) = 0;
    // The name must match exactly, case included.
    virtual std::optional<Cashier> findByUsername(const std::string &username) = 0;
    virtual std::optional<CashierWithPassword>
    findByUsernameWithPassword(const std::string &username) = 0;
    // Creates an account from the data's username, email, role ("cashier" when none),
    // businessId and permissions, with a new id and the password's hash. Refuses, before
    // writing anything, a name that any account (deleted ones included) holds up to the case
    // of ASCII letters, and an empty password. Answers the data with id, role, createdAt and
    // updatedAt set.
    virtual Cashier create(const Cashier &data, const std::string &password) = 0;
    // Writes the changes and stamps updatedAt; throws "Caissier non trouvé" when no live
    // account has the id. Answers the account read again (none when it cannot be read).
    virtual std::optional<Cashier> update(const std::string &id, const CashierChanges &changes) = 0;
    // Marks the account deleted and stamps updatedAt.
    virtual void remove(const std::string &id) = 0;
    virtual std::optional<Cashier> findByEmail(const std::string &email) = 0;
    // Whether a live account with role "admin" exists.
    virtual bool hasAdmin() = 0;
};

} // namespace tilva::domain
