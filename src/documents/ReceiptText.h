#pragma once

#include "domain/Business.h"
#include "domain/Sale.h"

#include <optional>
#include <string>
#include <vector>

namespace tilva::documents {

// What a sale's receipt shows as its amount: its total, or, when that is missing or 0, the
// sum of its lines (a line without subtotal counts quantity × unit price).
double receiptAmount(const domain::Sale &sale);

// The text receipt of a sale, as shared from the sales history and printed at the counter:
// the shop's header when the business is known and has a name, the lines, the total, the
// payment. One entry per line, without line breaks.
std::vector<std::string> receiptLines(const domain::Sale &sale,
                                      const std::optional<domain::Business> &business);

// The same lines joined, each ending with a line feed.
std::string receiptText(const domain::Sale &sale, const std::optional<domain::Business> &business);

} // namespace tilva::documents
