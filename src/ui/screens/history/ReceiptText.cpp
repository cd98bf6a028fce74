/*
 * Writes a sale out as one block of plain text, top to bottom, through a small lambda that ends
 * each piece with a line feed. Details that are missing, such as a phone or a sale number, drop
 * their whole line instead of leaving a bare label; the date line is the exception and stays with
 * nothing after its label. Amounts, dates and labels are formatted by shared helpers.
 */
#include "ui/screens/history/ReceiptText.h"

#include "common/Format.h"
#include "documents/PdfExports.h"
#include "domain/NumberText.h"
#include "ui/screens/history/SaleAmounts.h"

namespace tilva::ui {

namespace {

// A field can hold a value that is itself an empty string; both cases count as not given, so no
// label is printed with nothing behind it.
bool isSet(const domain::Field<std::string> &field)
{
    return field.hasValue() && !field->empty();
}

} // namespace

std::string receiptText(const domain::Sale &sale, const std::optional<domain::Business> &business,
                        ReceiptCopy copy)
{
    std::string text;
    const auto line = [&text](const std::string &content) {
        text += content;
        text += '\n';
    };
    // The name decides the whole header: without it the address, phone, email and RCCM are left
    // out too, even if they are filled in.
    if (business && isSet(business->name)) {
        line(*business->name);
        if (isSet(business->address))
            line(*business->address);
        if (isSet(business->phone))
            line("Tel: " + *business->phone);
        if (isSet(business->email))
            line("Email: " + *business->email);
        if (isSet(business->registreCommerce))
            line("RCCM: " + *business->registreCommerce);
        line("");
    }
    line("========== REÇU ==========");
    if (copy == ReceiptCopy::Duplicate)
        line("DUPLICATA");
    line("");
    line("Date: "
         + (sale.createdAt().hasValue() ? common::formatDate(*sale.createdAt()) : std::string()));
    // Sales recorded before tills were numbered have no number.
    if (sale.number().hasValue())
        line("N° " + *sale.number());
    line("N° Transaction: " + common::formatReference(sale.id()));
    line("");
    line("--- Articles ---");
    // Sums the positive line discounts only, matching the "Remise" lines printed. With discounts
    // of 500 and 0, one item shows a "Remise" and the total discount is 500; with none above zero,
    // neither line appears.
    double discounts = 0;
    for (const domain::SaleLine &item : sale.items()) {
        line(item.productName);
        line("  " + domain::numberToText(item.quantity) + " x "
             + common::formatCurrency(item.unitPrice) + " = "
             + common::formatCurrency(item.subtotal));
        if (item.discount() > 0)
            line("  Remise: -" + common::formatCurrency(item.discount()));
        discounts += item.discount() > 0 ? item.discount() : 0;
    }
    line("");
    line(std::string(26, '-'));
    if (discounts > 0)
        line("Remise totale: -" + common::formatCurrency(discounts));
    // The total comes from shownAmount(), not from adding up the subtotals printed above.
    line("TOTAL: " + common::formatCurrency(shownAmount(sale)));
    line("Paiement: "
         + documents::paymentLabelOrValue(sale.paymentMethod().valueOr(std::string())));
    if (const std::string number = documents::mobileMoneyNumberOf(sale); !number.empty())
        line("Numéro: " + number);
    line("");
    line(std::string(29, '='));
    line("Merci de votre visite!");
    return text;
}

} // namespace tilva::ui
