/*
 * One helper appends a piece and its line break to a single string, so the order of the calls is
 * the order on paper. The text is built in memory and returned; printing is left to the caller.
 */
#include "documents/HeldTicketText.h"

#include "common/Format.h"
#include "domain/NumberText.h"

namespace tilva::documents {

namespace {

bool isSet(const domain::Field<std::string> &field)
{
    return field.hasValue() && !field->empty();
}

} // namespace

std::string heldTicketText(const domain::HeldCart &ticket,
                           const std::optional<domain::Business> &business)
{
    std::string text;
    const auto line = [&text](const std::string &content) {
        text += content;
        text += '\n';
    };
    // The phone hangs on the name: a business with a phone but an empty name prints neither.
    if (business && isSet(business->name)) {
        line(*business->name);
        if (isSet(business->phone))
            line("Tel: " + *business->phone);
        line("");
    }
    line(kHeldTicketHeading);
    line("");
    line("Ticket: " + ticket.name);
    if (!ticket.note.empty())
        line("Note: " + ticket.note);
    line("Date: " + common::formatDate(ticket.createdAt));
    line("");
    line("--- Articles ---");
    for (const domain::SaleLine &item : ticket.items) {
        line(item.productName);
        // The subtotal is the one held on the line; it is not worked out again from quantity and
        // price.
        line("  " + domain::numberToText(item.quantity) + " x "
             + common::formatCurrency(item.unitPrice) + " = "
             + common::formatCurrency(item.subtotal));
    }
    line("");
    line(std::string(26, '-'));
    line("TOTAL: " + common::formatCurrency(ticket.total()));
    line("");
    line(kHeldTicketHeading);
    return text;
}

} // namespace tilva::documents
