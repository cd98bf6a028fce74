/*
 * Checks a customer payment as it is built, refusing a bad one by throwing, and makes the ids and
 * numbers payments carry.
 */
#include "domain/CustomerPayment.h"

#include "common/Uuid.h"
#include "domain/DomainError.h"
#include "domain/PaymentMethod.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace tilva::domain {

CustomerPayment::CustomerPayment(CustomerPaymentInit init)
    : fields_(std::move(init))
{
    // Credit is refused by name, whatever the label lookup gives.
    const bool known
        = fields_.method != kPaymentCredit && paymentMethodLabel(fields_.method).has_value();
    if (fields_.id.empty() || fields_.number.empty() || fields_.customerId.empty()
        || !std::isfinite(fields_.amount) || fields_.amount == 0 || !known) {
        throw ValidationError("Paiement client invalide");
    }
}

std::string newCustomerPaymentId()
{
    return "pay_" + common::uuidV4();
}

std::string paymentNumber(std::string_view code, std::int64_t n)
{
    char digits[24];
    // Six is a minimum width: 42 gives 000042, while 1234567 keeps its seven digits.
    std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(n));
    return std::string(code) + "-P-" + digits;
}

} // namespace tilva::domain
