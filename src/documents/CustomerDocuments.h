#pragma once

#include "documents/PdfDocument.h"
#include "domain/Business.h"
#include "domain/CustomerAccounts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::documents {

// "REÇU DE PAIEMENT" as text lines: the shop's header, the number, the date, the customer,
// "Ancien solde", "Montant reçu" (or "Montant annulé" with the motif for a cancellation),
// "Mode", "Nouveau solde" and "Par: {username}". Laid out for a roll by layoutReceipt().
std::vector<std::string> paymentReceiptLines(const domain::PaymentReceipt &receipt,
                                             const std::optional<domain::Business> &business,
                                             std::string_view username);
// "RELEVÉ DE COMPTE" as text lines: "Solde au {start}", one line per operation (date, N°,
// kind, débit or crédit, the balance after it), "Solde au {end}".
std::vector<std::string> statementLines(const domain::Statement &statement,
                                        const std::optional<domain::Business> &business);
// The same as an A4 page (or more), the operations in a table.
PdfDocument drawStatement(const domain::Statement &statement,
                          const std::optional<domain::Business> &business);
// "releve-{customer name made safe}-{date}.pdf"
std::string statementFileName(std::string_view customerName, common::Instant date);
std::filesystem::path exportStatementPDF(const std::filesystem::path &folder,
                                         const domain::Statement &statement,
                                         const std::optional<domain::Business> &business);

} // namespace tilva::documents
