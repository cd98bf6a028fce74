#pragma once

#include "domain/HeldCart.h"
#include "domain/HeldCartDeletion.h"

#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

// The held tickets and the carts in progress of this workstation's till. They stay on the
// till: nothing here is synchronised. Each write is one transaction, so a cart is stored
// whole or not at all. A failed read or write is logged once and throws.
class HeldCartRepository
{
public:
    HeldCartRepository() = default;
    HeldCartRepository(const HeldCartRepository &) = delete;
    HeldCartRepository &operator=(const HeldCartRepository &) = delete;
    virtual ~HeldCartRepository() = default;

    // The held tickets of this till, newest first; with a user, only that user's.
    virtual std::vector<HeldCart> listHeld(const std::optional<std::string> &userId) = 0;
    virtual std::optional<HeldCart> findHeld(const std::string &id) = 0;
    // Stores the ticket under its id, on this till, replacing the one of the same id.
    virtual HeldCart hold(const HeldCart &ticket) = 0;
    // hold(), and the user's cart in progress emptied, in one transaction: the cart becomes
    // the ticket, never both nor neither.
    virtual HeldCart holdCurrent(const HeldCart &ticket, const std::string &userId) = 0;
    // Takes the ticket out of the list; false when it was not there (sold or deleted since).
    // Meant to run in the transaction of the sale that sells it.
    virtual bool close(const std::string &id) = 0;
    // Deletes the ticket and keeps the deletion; false when the ticket was not there.
    virtual bool remove(const std::string &id, const std::string &deletedBy,
                        const std::string &reason)
        = 0;
    virtual std::vector<HeldCartDeletion> deletions() = 0;
    // Gives the ticket to another user; false when it is gone.
    virtual bool assign(const std::string &id, const std::string &userId) = 0;

    // The user's cart in progress, none when it is empty.
    virtual std::optional<HeldCart> current(const std::string &userId) = 0;
    // Writes the user's cart in progress as it now is; no lines clears it.
    virtual void saveCurrent(const HeldCart &cart) = 0;
    virtual void clearCurrent(const std::string &userId) = 0;
};

} // namespace tilva::domain
