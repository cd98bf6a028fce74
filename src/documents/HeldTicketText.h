#pragma once

#include "domain/Business.h"
#include "domain/HeldCart.h"

#include <optional>
#include <string>

namespace tilva::documents {

// The heading of a printed held ticket, above and below its lines: nothing on it is paid.
inline constexpr const char *kHeldTicketHeading = "TICKET EN ATTENTE — NON PAYÉ";

// The text of a held ticket for the receipt printer: the shop, the heading, the ticket's name,
// note and date, its lines at their held prices and its total; never a sale number, as it is
// not a sale.
std::string heldTicketText(const domain::HeldCart &ticket,
                           const std::optional<domain::Business> &business);

} // namespace tilva::documents
