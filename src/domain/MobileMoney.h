#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {

class SaleRepository;

// The operators the settings start with; the owner keeps the list.
std::vector<std::string> defaultMobileMoneyOperators();

// Why a typed transaction reference is refused, or none: "Indiquez la référence de la
// transaction" when it is required and blank, a length outside 4 to 40 characters otherwise.
std::optional<std::string> checkReference(const std::string &reference, bool required);

// "Cette référence a déjà servi pour la vente {number}" when another sale of the business was
// paid with it; the point of sale asks for confirmation then.
std::optional<std::string> referenceUsedWarning(SaleRepository &sales, const std::string &reference,
                                                const std::string &businessId);

} // namespace tilva::domain
