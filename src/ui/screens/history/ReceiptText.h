#pragma once

#include "domain/Business.h"
#include "domain/Sale.h"

#include <optional>
#include <string>

namespace tilva::ui {

// The text receipt that "Partager" hands over: the shop's header when its details are known
// and it has a name, the sale's date, reference and lines, the total and the payment, every
// line ending with a line feed.
std::string receiptText(const domain::Sale &sale, const std::optional<domain::Business> &business);

} // namespace tilva::ui
