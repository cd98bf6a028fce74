#pragma once

#include "common/Time.h"

#include <string>
#include <string_view>

namespace tilva::common {

// Whole francs CFA in the fr-FR currency format: "12 500 F CFA" with U+202F between digit
// groups and inside "F CFA", U+00A0 before the sign. Not a number counts as 0.
std::string formatCurrency(double amount);

// "05/01/2026 09:07", local time.
std::string formatDate(Instant instant);
// Text that is not an instant gives an empty text.
std::string formatDate(std::string_view isoText);

// "05/01/2026", local time.
std::string formatDateShort(Instant instant);
std::string formatDateShort(std::string_view isoText);

// The word that goes with a count in French: the singular below 2 (0, 1, 1,5 kg), else the
// plural: pluralFor(n, "produit", "produits").
std::string_view pluralFor(double count, std::string_view singular, std::string_view plural);

// The whole identifier in capitals when it contains "-", else its last 12 characters.
std::string formatReference(std::string_view id);

} // namespace tilva::common
