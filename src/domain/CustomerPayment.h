#pragma once

#include "common/Time.h"
#include "domain/Field.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tilva::domain {

// The till's counter that numbers customer payments, apart from its sales.
inline constexpr std::string_view kPaymentSequence = "payment";

struct CustomerPaymentInit
{
    std::string id{};
    std::string businessId{};
    std::string tillId{};
    Field<std::string> sessionId{};
    std::string number{};
    std::string customerId{};
    // Signed: the cancellation of a mistaken payment is its opposite.
    double amount = 0;
    // "cash", "mobile-money" or "card".
    std::string method{};
    // The sale on credit whose acompte this is.
    Field<std::string> saleId{};
    // The payment this one cancels.
    Field<std::string> cancels{};
    Field<std::string> note{};
    Field<std::string> cashierId{};
    Field<std::string> approvedBy{};
    common::Instant createdAt{};
    common::Instant updatedAt{};
};

// Money a customer paid towards their account, never edited once written. It validates itself.
class CustomerPayment
{
public:
    // Throws ValidationError "Paiement client invalide" for an empty id, number or customer,
    // an amount that is 0 or not a finite number, or an unknown method.
    explicit CustomerPayment(CustomerPaymentInit init);

    const CustomerPaymentInit &fields() const { return fields_; }
    const std::string &id() const { return fields_.id; }
    const std::string &customerId() const { return fields_.customerId; }
    double amount() const { return fields_.amount; }

private:
    CustomerPaymentInit fields_;
};

// "pay_" + a new UUID.
std::string newCustomerPaymentId();
// "{code}-P-{n}", n on six digits.
std::string paymentNumber(std::string_view code, std::int64_t n);

} // namespace tilva::domain
