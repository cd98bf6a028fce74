/*
 * Builds the plain-text receipt of a sale as a list of French lines, which receiptText joins into
 * one text. The item lines and the fallback total both take their amounts from lineAmount, so they
 * agree when the sale has no total of its own. Optional details that are unset drop their line,
 * while the date and payment lines stay with an empty value. Nothing is wrapped here;
 * layoutReceipt does that for a given roll.
 */
#include "documents/ReceiptText.h"

#include "common/Format.h"
#include "domain/NumberText.h"

#include <cmath>

namespace tilva::documents {

namespace {

bool isSet(const domain::Field<std::string> &field)
{
    return field.hasValue() && !field.value().empty();
}

double orZero(double value)
{
    return std::isnan(value) ? 0 : value;
}

// NaN stands for a missing subtotal; any other value, 0 included, is used as stored. 3 × 500 gives
// 1500 without a subtotal, but 1200 when the subtotal says 1200.
double lineAmount(const domain::SaleLine &line)
{
    return std::isnan(line.subtotal) ? line.quantity * orZero(line.unitPrice) : line.subtotal;
}

std::string paymentLabel(const domain::Sale &sale)
{
    if (const auto label = sale.getPaymentMethodLabel()) {
        return *label;
    }
    return sale.paymentMethod().valueOr(std::string());
}

} // namespace

double receiptAmount(const domain::Sale &sale)
{
    const double total = sale.total().valueOr(0.0);
    // NaN needs its own test because it compares as different from 0 and would otherwise be
    // returned as the total.
    if (total != 0 && !std::isnan(total)) {
        return total;
    }
    double sum = 0;
    for (const domain::SaleLine &line : sale.items()) {
        sum += lineAmount(line);
    }
    return sum;
}

std::vector<std::string> receiptLines(const domain::Sale &sale,
                                      const std::optional<domain::Business> &business)
{
    std::vector<std::string> lines;
    // The whole header depends on the name: a business with an address but no name prints none of
    // it.
    if (business && isSet(business->name)) {
        lines.push_back(business->name.value());
        if (isSet(business->address)) {
            lines.push_back(business->address.value());
        }
        if (isSet(business->phone)) {
            lines.push_back("Tel: " + business->phone.value());
        }
        if (isSet(business->email)) {
            lines.push_back("Email: " + business->email.value());
        }
        if (isSet(business->registreCommerce)) {
            lines.push_back("RCCM: " + business->registreCommerce.value());
        }
        lines.emplace_back();
    }
    lines.emplace_back("========== REÇU ==========");
    lines.emplace_back();
    const std::string date
        = sale.createdAt().hasValue() ? common::formatDate(sale.createdAt().value()) : "";
    lines.push_back("Date: " + date);
    lines.push_back("N° Transaction: " + common::formatReference(sale.id()));
    lines.emplace_back();
    lines.emplace_back("--- Articles ---");
    for (const domain::SaleLine &line : sale.items()) {
        lines.push_back(line.productName);
        // wrapLine repeats these two leading spaces on continuation lines, so a long item line
        // stays indented under its product.
        lines.push_back("  " + domain::numberToText(line.quantity) + " x "
                        + common::formatCurrency(line.unitPrice) + " = "
                        + common::formatCurrency(lineAmount(line)));
    }
    lines.emplace_back();
    // Count and character: this builds a string of 26 dashes.
    lines.emplace_back(26, '-');
    // layoutReceipt recognises the total by this exact prefix, so the two must change together.
    lines.push_back("TOTAL: " + common::formatCurrency(receiptAmount(sale)));
    lines.push_back("Paiement: " + paymentLabel(sale));
    if (isSet(sale.mobileMoneyNumber())) {
        lines.push_back("Numéro: " + sale.mobileMoneyNumber().value());
    }
    lines.emplace_back();
    lines.emplace_back(29, '=');
    lines.emplace_back("Merci de votre visite!");
    return lines;
}

std::string receiptText(const domain::Sale &sale, const std::optional<domain::Business> &business)
{
    std::string text;
    for (const std::string &line : receiptLines(sale, business)) {
        text += line;
        // The last line gets its line feed too, which textLines does not read as an extra line, so
        // it gives the same lines back as long as no field holds a line feed.
        text += '\n';
    }
    return text;
}

} // namespace tilva::documents
