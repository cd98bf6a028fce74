/*
 * Checks a request in two stages against the stored account: first the name and password, then the
 * role, the deletion mark and the business. A refusal at either stage and a caught exception give
 * the caller the same empty answer, and the log tells them apart.
 */
#include "accounts/AdministratorApproval.h"

#include "common/Logger.h"
#include "storage/PasswordHasher.h"

#include <exception>

namespace tilva::accounts {

std::optional<std::string> AdministratorApproval::approve(const std::string &username,
                                                          const std::string &password,
                                                          const std::string &businessId) const
{
    try {
        const std::optional<domain::CashierWithPassword> found
            = cashiers_.findByUsernameWithPassword(username);
        // The order matters: the hash is dereferenced only once it is known to be present.
        if (!found || !found->passwordHash.hasValue()
            || !storage::verifyPassword(password, *found->passwordHash)) {
            common::logger().warn("Autorisation refusée: identifiants incorrects - " + username);
            return std::nullopt;
        }
        const domain::Cashier &account = found->cashier;
        // A missing deletion mark counts as not deleted, and a missing business id as an empty
        // one.
        if (!account.isAdmin() || account.isDeleted.valueOr(false)
            || account.businessId.valueOr(std::string()) != businessId) {
            common::logger().warn("Autorisation refusée: pas un administrateur de la boutique - "
                                  + username);
            return std::nullopt;
        }
        common::logger().info("Autorisation accordée par " + username);
        return account.id;
    } catch (const std::exception &error) {
        common::logger().error("Erreur lors de l'autorisation administrateur", error);
        return std::nullopt;
    }
}

} // namespace tilva::accounts
