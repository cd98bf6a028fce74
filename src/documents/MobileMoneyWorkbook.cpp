/*
 * Filters the given sales down to those paid by Mobile Money and writes them as a one-sheet
 * workbook. The export function picks the name from the period and lets saveDownload supply the
 * path to write to. The period serves the name alone: the sales are not filtered by date, so the
 * caller must pass those of that period.
 */
#include "documents/MobileMoneyWorkbook.h"

#include "common/Format.h"
#include "documents/Download.h"
#include "documents/PdfExports.h"
#include "documents/XlsxWorkbook.h"
#include "domain/PaymentMethod.h"
#include "domain/SalesFigures.h"

namespace tilva::documents {

std::string mobileMoneyWorkbookName(common::Instant periodStart, common::Instant periodEnd)
{
    return "paiements-mobile-money-" + common::formatDate(periodStart) + "-"
           + common::formatDate(periodEnd) + ".xlsx";
}

void writeMobileMoneyWorkbook(const std::filesystem::path &file,
                              const std::filesystem::path &tempDir,
                              const std::vector<domain::Sale> &sales)
{
    XlsxWorkbook book(file, tempDir);
    book.addSheet("Paiements Mobile Money");
    book.writeRow({"Date", "N°", "Montant", "Opérateur", "Numéro", "Référence"});
    for (const domain::Sale &sale : sales) {
        // A sale without a recorded method is compared as an empty text.
        if (sale.paymentMethod().valueOr(std::string()) != domain::kPaymentMobileMoney) {
            continue;
        }
        // The date is read only when present; a sale without one keeps its row, with an empty date
        // cell.
        const std::string date
            = sale.createdAt().hasValue() ? common::formatDate(*sale.createdAt()) : std::string();
        book.writeRow({date, sale.number().valueOr(std::string()), domain::revenueOf(sale.total()),
                       sale.mobileMoneyOperator().valueOr(std::string()), mobileMoneyNumberOf(sale),
                       sale.mobileMoneyReference().valueOr(std::string())});
    }
    book.close();
}

std::filesystem::path exportMobileMoneyExcel(const std::filesystem::path &folder,
                                             const std::vector<domain::Sale> &sales,
                                             common::Instant periodStart, common::Instant periodEnd)
{
    return saveDownload(folder, mobileMoneyWorkbookName(periodStart, periodEnd),
                        [&](const std::filesystem::path &file) {
                            // The temporary rows go into the folder of the file being written.
                            writeMobileMoneyWorkbook(file, file.parent_path(), sales);
                        });
}

} // namespace tilva::documents
