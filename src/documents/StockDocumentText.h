#pragma once

#include "domain/Business.h"
#include "domain/StockDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace tilva::documents {

// "RÉCEPTION DE MARCHANDISES" or "INVENTAIRE".
std::string stockDocumentTitle(const domain::StockDocument &document);

// The rows of a stock document, as the ticket and the PDF both show them: a reception's
// product, quantity, unit cost and amount; a count's product, théorique, compté, écart and,
// for users who see costs, the écart's value at cost.
std::vector<std::string> stockDocumentHeader(const domain::StockDocument &document, bool showCosts);
std::vector<std::vector<std::string>> stockDocumentRows(const domain::StockDocument &document,
                                                        bool showCosts);
// The value at cost of a count's écarts, added up.
double differenceValue(const domain::StockDocument &document);

// The text of a reception or a count for the receipt printer (wrapped to the roll by
// layoutReceipt): the shop, the title and number, the date, the supplier and reference of a
// reception, the lines and the total.
std::string stockDocumentText(const domain::StockDocument &document,
                              const std::optional<domain::Business> &business, bool showCosts);

} // namespace tilva::documents
