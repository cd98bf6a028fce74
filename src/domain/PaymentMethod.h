#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tilva::domain {

inline constexpr std::string_view kPaymentCash = "cash";
inline constexpr std::string_view kPaymentMobileMoney = "mobile-money";
inline constexpr std::string_view kPaymentCard = "card";
// A sale on credit: what is not paid at once is owed by its customer.
inline constexpr std::string_view kPaymentCredit = "credit";

struct PaymentMethodOption
{
    std::string_view value;
    std::string_view label;
};

// The three ways a sale is paid, in the order the point of sale offers them.
inline constexpr std::array<PaymentMethodOption, 3> kPaymentMethods{{
    {kPaymentCash, "Espèces"},
    {kPaymentMobileMoney, "Mobile Money"},
    {kPaymentCard, "Carte"},
}};

// "Espèces", "Mobile Money", "Carte" or "Crédit client"; any other value has no label.
std::optional<std::string> paymentMethodLabel(std::string_view method);

} // namespace tilva::domain
