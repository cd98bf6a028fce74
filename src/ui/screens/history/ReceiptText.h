#pragma once

#include "domain/Business.h"
#include "domain/Sale.h"

#include <optional>
#include <string>

namespace tilva::ui {

// A receipt given at the sale, or given again later (printed from the history, or by the
// command line), which says so.
enum class ReceiptCopy { Original, Duplicate };

// The text receipt that "Partager" hands over and the printers print: the shop's header when
// its details are known and it has a name, the sale's date, reference and lines, the total
// and the payment (with the Mobile Money number when there is one), every line ending with a
// line feed. A duplicate says "DUPLICATA" under the receipt's title.
std::string receiptText(const domain::Sale &sale, const std::optional<domain::Business> &business,
                        ReceiptCopy copy = ReceiptCopy::Original);

} // namespace tilva::ui
