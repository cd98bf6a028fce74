#pragma once

#include "common/Time.h"
#include "documents/PdfDocument.h"
#include "domain/Business.h"
#include "domain/CashierRepository.h"
#include "domain/Refund.h"
#include "domain/SaleRepository.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tilva::documents {

// What a void or refund slip shows beside the record itself, looked up by whoever prints it.
struct RefundSlip
{
    domain::Refund refund;
    // The sale's number, or its reference for a sale recorded before tills were numbered.
    std::string saleNumber{};
    std::optional<common::Instant> saleDate{};
    // The username of who made it, and of the administrator who authorised it (empty: none).
    std::string cashierName{};
    std::string approverName{};
    // A reprint says "DUPLICATA" under the title.
    bool duplicate = false;
};

// The slip of a refund with its sale and its people looked up; a sale or an account not held
// here leaves the sale's reference and the names empty.
RefundSlip refundSlipOf(const domain::Refund &refund, domain::SaleRepository &sales,
                        domain::CashierRepository &cashiers, bool duplicate = false);

// The slip as text, every line ending with a line feed: the shop's header, "ANNULATION N° …"
// or "AVOIR N° …", the original sale, the lines with negative amounts ("non remis en stock"
// where so), "Total remboursé: -…", the method, the motif, who made and who authorised it, and
// the date.
std::string refundSlipText(const RefundSlip &slip, const std::optional<domain::Business> &business);
// The same lines on an A4 page.
PdfDocument drawRefundSlip(const RefundSlip &slip, const std::optional<domain::Business> &business);
// "avoir-{number}.pdf".
std::string refundSlipFileName(const domain::Refund &refund);
// Delivers the PDF into the download folder (see saveDownload); answers the path written.
std::filesystem::path exportRefundSlipPDF(const std::filesystem::path &folder,
                                          const RefundSlip &slip,
                                          const std::optional<domain::Business> &business);

} // namespace tilva::documents
