#pragma once

#include "common/Time.h"
#include "domain/Sale.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tilva::documents {

// "paiements-mobile-money-{start}-{end}.xlsx", both with formatDate.
std::string mobileMoneyWorkbookName(common::Instant periodStart, common::Instant periodEnd);

// "Paiements Mobile Money": one row per Mobile Money sale of those given, to be ticked against
// the operator's statement: Date, N°, Montant (a number), Opérateur, Numéro, Référence.
void writeMobileMoneyWorkbook(const std::filesystem::path &file,
                              const std::filesystem::path &tempDir,
                              const std::vector<domain::Sale> &sales);

// Writes it into the download folder; returns the path written. Failures raise DocumentError.
std::filesystem::path exportMobileMoneyExcel(const std::filesystem::path &folder,
                                             const std::vector<domain::Sale> &sales,
                                             common::Instant periodStart,
                                             common::Instant periodEnd);

} // namespace tilva::documents
