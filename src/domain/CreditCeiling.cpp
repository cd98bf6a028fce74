#include "domain/CreditCeiling.h"

#include "common/Format.h"

namespace tilva::domain {

std::optional<std::string> ceilingRefusal(double newBalance, double ceiling)
{
    // A balance that does not grow past what was already allowed, such as an advance being
    // used up, needs nobody.
    if (newBalance <= 0 || newBalance <= ceiling) {
        return std::nullopt;
    }
    if (ceiling <= 0) {
        return "Ce client n'a pas de crédit autorisé";
    }
    return "Plafond de crédit dépassé: nouveau solde " + common::formatCurrency(newBalance)
           + ", plafond " + common::formatCurrency(ceiling);
}

} // namespace tilva::domain
