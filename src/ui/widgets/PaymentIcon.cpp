/*
 * Turns a payment method's value into its display text through a label lookup, and into an icon by
 * comparing it with three known methods, with no icon for other values.
 */
#include "ui/widgets/PaymentIcon.h"

#include "documents/PdfExports.h"
#include "domain/PaymentMethod.h"

namespace tilva::ui {

QString paymentText(std::string_view method)
{
    return QString::fromStdString(documents::paymentLabelOrValue(method));
}

std::optional<Icon> paymentIcon(std::string_view method)
{
    if (method == domain::kPaymentCash)
        return Icon::Banknote;
    if (method == domain::kPaymentMobileMoney)
        return Icon::Smartphone;
    if (method == domain::kPaymentCard)
        return Icon::CreditCard;
    return std::nullopt;
}

} // namespace tilva::ui
