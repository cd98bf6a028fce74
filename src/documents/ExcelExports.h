#pragma once

#include "common/Time.h"
#include "domain/CustomerRepository.h"
#include "domain/Product.h"
#include "domain/Refund.h"
#include "domain/Sale.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tilva::documents {

// The columns a sheet may carry for the user who exports it: who may not see purchase prices,
// margins or the stock's value gets a workbook without them (and without the totals made of
// them). Everything by default.
struct SheetRights
{
    bool costs = true;
    bool margins = true;
    bool stockValue = true;
};

// "produits-{stamp}.xlsx", "ventes-{stamp}.xlsx" with formatDate of the moment given, and
// "vente-{short sale number}.xlsx".
std::string productsWorkbookName(common::Instant at);
std::string salesWorkbookName(common::Instant at);
std::string saleDetailsWorkbookName(const domain::Sale &sale);

// The workbooks, written into `file`; `tempDir` holds the rows until the file is written.
// Products are looked up by id (the first of a repeated id wins), as they are now.
void writeProductsWorkbook(const std::filesystem::path &file, const std::filesystem::path &tempDir,
                           const std::vector<domain::Product> &products, SheetRights rights = {});
// Without costs or margins, the sales leave out their profit. With refunds, a sheet
// "Remboursements" lists them (number, date, original sale, method, amount as a number) and the
// summary gains the refunds and the net revenue. With customers, a sheet "Clients" follows:
// "Nom", "Téléphone", "Solde", "Plafond", "Dernier paiement".
void writeSalesWorkbook(const std::filesystem::path &file, const std::filesystem::path &tempDir,
                        const std::vector<domain::Sale> &sales,
                        const std::vector<domain::Product> &products, SheetRights rights = {},
                        const std::vector<domain::Refund> &refunds = {},
                        const std::vector<domain::CustomerAccount> &customers = {});
void writeSaleDetailsWorkbook(const std::filesystem::path &file,
                              const std::filesystem::path &tempDir, const domain::Sale &sale,
                              const std::vector<domain::Product> &products);

// Write the workbooks and deliver them into the download folder `folder` (see saveDownload) under
// the names above; return the path written. Failures raise DocumentError with a French message.
std::filesystem::path exportProductsExcel(const std::filesystem::path &folder,
                                          const std::vector<domain::Product> &products,
                                          SheetRights rights = {});
std::filesystem::path exportSalesExcel(const std::filesystem::path &folder,
                                       const std::vector<domain::Sale> &sales,
                                       const std::vector<domain::Product> &products,
                                       SheetRights rights = {},
                                       const std::vector<domain::Refund> &refunds = {},
                                       const std::vector<domain::CustomerAccount> &customers = {});
std::filesystem::path exportSaleDetailsExcel(const std::filesystem::path &folder,
                                             const domain::Sale &sale,
                                             const std::vector<domain::Product> &products);

} // namespace tilva::documents
