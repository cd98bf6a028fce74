#pragma once

#include "documents/PdfDocument.h"
#include "domain/Business.h"
#include "domain/StockDocument.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tilva::documents {

// "reception-{number}.pdf" or "inventaire-{number}.pdf".
std::string stockDocumentFileName(const domain::StockDocument &document);

// A reception or a count on A4: the shop, the title and number, the date, the supplier and
// reference, the table of lines (stockDocumentRows) and the total.
PdfDocument drawStockDocument(const domain::StockDocument &document,
                              const std::optional<domain::Business> &business, bool showCosts);

// Draws and delivers it into the download folder; returns the path written. Failures raise
// DocumentError with a French message.
std::filesystem::path exportStockDocumentPDF(const std::filesystem::path &folder,
                                             const domain::StockDocument &document,
                                             const std::optional<domain::Business> &business,
                                             bool showCosts);

} // namespace tilva::documents
