/*
 * Finds the label of a payment method, looking first in the offered options.
 */
#include "domain/PaymentMethod.h"

namespace tilva::domain {

std::optional<std::string> paymentMethodLabel(std::string_view method)
{
    for (const auto &option : kPaymentMethods) {
        if (option.value == method) {
            return std::string(option.label);
        }
    }
    // Credit is not in the table of offered options, so it needs its own case.
    if (method == kPaymentCredit) {
        return "Crédit client";
    }
    return std::nullopt;
}

} // namespace tilva::domain
