#pragma once

#include "domain/CashierRepository.h"

#include <optional>
#include <string>

namespace tilva::accounts {

// The check behind "Autorisation administrateur": an administrator of the business types their
// name and password on the cashier's till to authorise one operation, without logging the
// cashier out. Offline: only the accounts this till holds. bcrypt: run it on a worker.
class AdministratorApproval
{
public:
    explicit AdministratorApproval(domain::CashierRepository &cashiers)
        : cashiers_(cashiers)
    {}

    // The administrator's id when the name and password are those of a live administrator of
    // the business; none otherwise (unknown name, wrong password, a cashier, another business,
    // a failed read). Never throws.
    std::optional<std::string> approve(const std::string &username, const std::string &password,
                                       const std::string &businessId) const;

private:
    domain::CashierRepository &cashiers_;
};

} // namespace tilva::accounts
