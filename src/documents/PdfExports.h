#pragma once

#include "common/Time.h"
#include "documents/PdfDocument.h"
#include "domain/Business.h"
#include "domain/Product.h"
#include "domain/Refund.h"
#include "domain/Sale.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::documents {

// "Espèces", "Mobile Money", "Carte", or the method itself for any other value.
std::string paymentLabelOrValue(std::string_view method);

// The number a Mobile Money sale was paid from: its own, else the customer's phone, where the
// point of sale keeps the number typed at payment; empty for any other payment.
std::string mobileMoneyNumberOf(const domain::Sale &sale);

// "recu-{short sale number}.pdf"
std::string receiptFileName(const domain::Sale &sale);
// "rapport-ventes-{start}-{end}.pdf", both with formatDate.
std::string salesReportFileName(common::Instant periodStart, common::Instant periodEnd);

// The receipt of one sale, with the shop's header when its details are given: its logo on top
// when it has one (a PNG or JPEG data: URL; one that cannot be drawn is left out and logged).
PdfDocument drawReceipt(const domain::Sale &sale, const std::optional<domain::Business> &business);
// The report of the sales as given (the period serves only for the period line, which names
// whole local days by their dates alone). With refunds, made in the period, the lines
// "Remboursements" and "Chiffre d'affaires net" follow the revenue.
PdfDocument drawSalesReport(const std::vector<domain::Sale> &sales, common::Instant periodStart,
                            common::Instant periodEnd,
                            const std::optional<domain::Business> &business,
                            const std::vector<domain::Refund> &refunds = {});

// Draw and deliver the documents into the download folder `folder` (see saveDownload) and return
// the path written. The products do not change the documents; the callers pass the business's
// products as they have them. Failures raise DocumentError with a French message.
std::filesystem::path exportReceiptPDF(const std::filesystem::path &folder,
                                       const domain::Sale &sale,
                                       const std::vector<domain::Product> &products,
                                       const std::optional<domain::Business> &business);
std::filesystem::path exportSalesReportPDF(const std::filesystem::path &folder,
                                           const std::vector<domain::Sale> &sales,
                                           const std::vector<domain::Product> &products,
                                           common::Instant periodStart, common::Instant periodEnd,
                                           const std::optional<domain::Business> &business,
                                           const std::vector<domain::Refund> &refunds = {});

} // namespace tilva::documents
