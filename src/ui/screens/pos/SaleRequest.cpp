/*
 * Copies the cart's lines, the payment details and the cashier's ids into one input for the sale
 * recording, checking nothing on the way.
 */
#include "ui/screens/pos/SaleRequest.h"

namespace tilva::ui {

domain::CreateSaleInput buildSaleInput(const std::vector<domain::SaleLine> &lines,
                                       const std::string &paymentMethod,
                                       const QString &mobileMoneyNumber,
                                       const domain::Cashier &user)
{
    domain::CreateSaleInput input;
    input.items.reserve(lines.size());
    for (const domain::SaleLine &line : lines) {
        // The subtotal is carried over from the line, not worked out again here from quantity,
        // price and discount.
        input.items.push_back({.productId = line.productId,
                               .productName = line.productName,
                               .quantity = line.quantity,
                               .unitPrice = line.unitPrice,
                               .subtotal = Json(line.subtotal),
                               .discount = line.discount()});
    }
    input.paymentMethod = paymentMethod;
    // With no number, customerPhone keeps the value a new CreateSaleInput starts with.
    if (!mobileMoneyNumber.isEmpty())
        input.customerPhone = mobileMoneyNumber.toStdString();
    input.cashierId = user.id;
    // The business id is read only when the cashier has one.
    if (user.businessId.hasValue())
        input.businessId = *user.businessId;
    return input;
}

} // namespace tilva::ui
