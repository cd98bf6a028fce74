#pragma once

#include "common/Time.h"
#include "domain/Cashier.h"
#include "domain/HeldCart.h"

#include <QString>

#include <optional>
#include <string>

namespace tilva::ui {

// A held ticket is "Ancien" from this age on; it is never removed for its age.
inline constexpr std::chrono::hours kOldTicketAge{24 * 7};

// "Ticket de {HH:mm}", local time: the name a held ticket is offered.
QString defaultTicketName(common::Instant now);
// The ticket's age as the list shows it: "à l'instant", "il y a 12 min", "il y a 3 h",
// "il y a 2 j".
QString ticketAgeText(common::Instant heldAt, common::Instant now);
bool isOldTicket(common::Instant heldAt, common::Instant now);
// The search of the list: every word of `query` in the name, the note or a product's name,
// whatever the case.
bool ticketMatches(const domain::HeldCart &ticket, const QString &query);
// The user whose tickets the list shows: a cashier's own; an administrator's, every ticket.
std::optional<std::string> listedOwner(const domain::Cashier &user);
// A cashier deletes their own tickets; an administrator any of the till.
bool mayDeleteTicket(const domain::Cashier &user, const domain::HeldCart &ticket);

} // namespace tilva::ui
