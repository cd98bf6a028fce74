#pragma once

#include "ui/frame/Icons.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tilva::ui {

// How a payment method shows on every view of a sale: "Espèces" with a banknote, "Mobile
// Money" with a smartphone, "Carte" with a credit card; any other value as itself, without an
// icon.
QString paymentText(std::string_view method);
std::optional<Icon> paymentIcon(std::string_view method);

} // namespace tilva::ui
