#pragma once

#include "domain/DomainError.h"

#include <optional>
#include <string>

namespace tilva::domain {

// A sale on credit that would take its customer's balance beyond their ceiling: only an
// administrator's approval lets it through.
class CreditLimitError : public ValidationError
{
public:
    using ValidationError::ValidationError;
};

// Why a sale on credit taking the balance to `newBalance` needs an administrator: "Ce client
// n'a pas de crédit autorisé" with a ceiling of 0, "Plafond de crédit dépassé: nouveau solde
// {x}, plafond {y}" above another ceiling; none within it.
std::optional<std::string> ceilingRefusal(double newBalance, double ceiling);

} // namespace tilva::domain
