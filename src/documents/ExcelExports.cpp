/*
 * Builds the workbooks for the product list, the sales and a single sale. Each writer adds a
 * sheet, fills it row by row, goes on to the next and closes the book at the end, and the totals
 * gathered while the rows are written feed the summary. The user's rights decide which cost,
 * margin and stock value columns appear, so a header and its rows must test the same rights in the
 * same order to stay aligned. The export functions run these writers inside saveDownload, which
 * supplies the temporary file and gives it its final name.
 */
#include "documents/ExcelExports.h"

#include "common/Format.h"
#include "documents/Download.h"
#include "documents/ExportText.h"
#include "documents/XlsxWorkbook.h"
#include "domain/PaymentMethod.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace tilva::documents {

namespace {

using domain::Field;

// Stands for a missing figure, so that the cell stays blank instead of showing a 0 that nobody
// entered.
constexpr double kBlank = std::numeric_limits<double>::quiet_NaN();

// A number field as its cell: blank when it holds no value.
double cell(const Field<double> &field)
{
    return field.hasValue() ? *field : kBlank;
}

// A number field in a computation: no value counts as 0.
double figure(const Field<double> &field)
{
    return field.hasValue() ? *field : 0;
}

// Sums leave out what is not a number, so that one damaged record does not blank a total.
void addTo(double &sum, double value)
{
    if (std::isfinite(value)) {
        sum += value;
    }
}

// An empty text counts as missing and takes the fallback too.
XlsxCell textOr(const Field<std::string> &field, const char *fallback)
{
    return field.hasValue() && !field->empty() ? XlsxCell(*field) : XlsxCell(fallback);
}

std::string dateText(const Field<common::Instant> &instant)
{
    return instant.hasValue() ? common::formatDate(*instant) : std::string();
}

// A method other than cash and mobile money, or none at all, takes the last label.
const char *sheetPaymentLabel(const Field<std::string> &method)
{
    if (method.hasValue() && *method == domain::kPaymentCash) {
        return "Espèces";
    }
    if (method.hasValue() && *method == domain::kPaymentMobileMoney) {
        return "Mobile Money";
    }
    return "Carte";
}

using ProductIndex = std::unordered_map<std::string_view, const domain::Product *>;

// The index holds views of the ids and pointers into `products`, so the list must outlive it and
// stay unchanged meanwhile. When two products share an id, the first one is kept.
ProductIndex indexById(const std::vector<domain::Product> &products)
{
    ProductIndex index;
    index.reserve(products.size());
    for (const domain::Product &product : products) {
        index.try_emplace(product.id(), &product);
    }
    return index;
}

// Gives null when the id is not in the list, and callers have to provide for that.
const domain::Product *find(const ProductIndex &index, const std::string &id)
{
    const auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

// Characters of the date that a file name cannot hold are replaced later, by safeFileName in
// saveDownload.
std::string stamp(common::Instant at)
{
    return common::formatDate(at);
}

} // namespace

std::string productsWorkbookName(common::Instant at)
{
    return "produits-" + stamp(at) + ".xlsx";
}

std::string salesWorkbookName(common::Instant at)
{
    return "ventes-" + stamp(at) + ".xlsx";
}

std::string saleDetailsWorkbookName(const domain::Sale &sale)
{
    return "vente-" + shortSaleNumber(sale.id()) + ".xlsx";
}

// With no products the first sheet stays empty, without even a header, and the summary is still
// written with its zeros.
void writeProductsWorkbook(const std::filesystem::path &file, const std::filesystem::path &tempDir,
                           const std::vector<domain::Product> &products, SheetRights rights)
{
    XlsxWorkbook book(file, tempDir);
    book.addSheet("Produits");
    double saleValue = 0;
    double costValue = 0;
    std::size_t lowStock = 0;
    // A column shows when the user may see every figure it is made of.
    const bool costs = rights.costs;
    // The sale price is always shown, so a margin beside it would give away the cost. That is why
    // margins need the right to costs too.
    const bool margins = rights.margins && rights.costs;
    const bool saleStockValue = rights.stockValue;
    const bool costStockValue = rights.stockValue && rights.costs;
    std::vector<XlsxCell> row;
    // Used for the header and for the rows, so a hidden column drops out of both and the others
    // stay under their titles.
    const auto add = [&row](bool shown, XlsxCell cell) {
        if (shown)
            row.push_back(std::move(cell));
    };
    if (!products.empty()) {
        add(true, "Nom");
        add(true, "Catégorie");
        add(true, "Code-barres");
        add(true, "Prix de Vente");
        add(costs, "Prix d'Achat");
        add(margins, "Marge Unitaire");
        add(margins, "Marge %");
        add(true, "Stock");
        add(saleStockValue, "Valeur Stock (Vente)");
        add(costStockValue, "Valeur Stock (Achat)");
        book.writeRow(row);
    }
    std::string percent;
    for (const domain::Product &product : products) {
        // Computations use 0 for a missing figure, while the figure's own cell stays blank. A
        // product without a stock value thus shows an empty stock cell but a stock value of 0.
        const double price = figure(product.price());
        const double cost = figure(product.cost());
        const double stock = figure(product.stock());
        // The margin is a share of the sale price, not of the cost: a price of 1500 and a cost of
        // 1000 give 500 / 1500, or 33.3%. A price of zero or less gives 0, which avoids dividing
        // by zero.
        percent = fixedOneDecimal(price > 0 ? (price - cost) / price * 100 : 0) + "%";
        row.clear();
        add(true, product.name());
        add(true, textOr(product.category(), "Non classé"));
        // As text: a code keeps its leading zeros and all its digits.
        add(true, textOr(product.barcode(), ""));
        add(true, cell(product.price()));
        add(costs, cell(product.cost()));
        add(margins, price - cost);
        add(margins, percent);
        add(true, cell(product.stock()));
        add(saleStockValue, price * stock);
        add(costStockValue, cost * stock);
        book.writeRow(row);
        // The totals are summed whatever the rights are; the rights are applied when the summary
        // is written.
        addTo(saleValue, price * stock);
        addTo(costValue, cost * stock);
        // Ten itself counts as low, and so does a missing stock, which was read as 0.
        if (stock <= 10) {
            ++lowStock;
        }
    }

    book.addSheet("Résumé");
    book.writeRow({"Métrique", "Valeur"});
    book.writeRow({"Nombre de produits", products.size()});
    if (saleStockValue)
        book.writeRow({"Valeur totale (Prix de vente)", saleValue});
    if (costStockValue)
        book.writeRow({"Valeur totale (Prix d'achat)", costValue});
    // The difference between the two stock totals, so it needs every right that they and the
    // margins need; `margins` already includes costs.
    if (margins && rights.stockValue)
        book.writeRow({"Profit potentiel", saleValue - costValue});
    book.writeRow({"Produits en stock faible", lowStock});
    // The book has to be finished before the writer returns, because saveDownload then flushes the
    // file and moves it.
    book.close();
}

void writeSalesWorkbook(const std::filesystem::path &file, const std::filesystem::path &tempDir,
                        const std::vector<domain::Sale> &sales,
                        const std::vector<domain::Product> &products, SheetRights rights,
                        const std::vector<domain::Refund> &refunds,
                        const std::vector<domain::CustomerAccount> &customers)
{
    // As with margins, a profit next to the sale total would reveal the cost, so both rights are
    // needed.
    const bool profits = rights.costs && rights.margins;
    const ProductIndex index = indexById(products);
    XlsxWorkbook book(file, tempDir);
    book.addSheet("Ventes");
    if (!sales.empty()) {
        std::vector<XlsxCell> header{"N° Vente",         "Date",   "Heure",     "Nombre d'articles",
                                     "Mode de paiement", "Client", "Téléphone", "Total Vente"};
        if (profits)
            header.emplace_back("Profit");
        book.writeRow(header);
    }
    double revenue = 0;
    double profitTotal = 0;
    std::string number, date, time;
    for (const domain::Sale &sale : sales) {
        double profit = 0;
        for (const domain::SaleLine &line : sale.items()) {
            const domain::Product *product = find(index, line.productId);
            // The cost comes from the product list passed in, not from the sale line. A product
            // missing from the list, or without a cost, counts at 0.
            const double cost = product ? figure(product->cost()) : 0;
            // The discount is taken once for the whole line, not per unit: 3 units at 500 with a
            // cost of 300 and a discount of 100 give 200 * 3 - 100 = 500.
            profit += (line.unitPrice - cost) * line.quantity - line.discount();
        }
        number = shortSaleNumber(sale.id());
        date = dateText(sale.createdAt());
        time = sale.createdAt().hasValue() ? formatTimeOfDay(*sale.createdAt()) : std::string();
        // The article count is the number of lines in the sale, not the sum of their quantities.
        std::vector<XlsxCell> row{number,
                                  date,
                                  time,
                                  sale.items().size(),
                                  sheetPaymentLabel(sale.paymentMethod()),
                                  textOr(sale.customerName(), "Anonyme"),
                                  textOr(sale.customerPhone(), ""),
                                  cell(sale.total())};
        // The profit goes last, as in the header, so leaving it out shifts no other column.
        if (profits)
            row.emplace_back(profit);
        book.writeRow(row);
        addTo(revenue, figure(sale.total()));
        addTo(profitTotal, profit);
    }

    double refunded = 0;
    if (!refunds.empty()) {
        book.addSheet("Remboursements");
        book.writeRow({"N° Avoir", "Date", "Vente d'origine", "Mode de remboursement", "Montant"});
        // Lets a refund show the number of the sale it belongs to: the sale's own number when it
        // has one, otherwise the short form of its id.
        std::unordered_map<std::string, std::string> saleNumbers;
        for (const domain::Sale &sale : sales)
            saleNumbers.emplace(sale.id(), sale.number().valueOr(shortSaleNumber(sale.id())));
        for (const domain::Refund &refund : refunds) {
            // A refund may concern a sale outside the exported list. Its number is then made from
            // the sale id that the refund carries.
            const auto known = saleNumbers.find(refund.saleId());
            book.writeRow(
                {refund.number(), dateText(Field<common::Instant>(refund.createdAt())),
                 known != saleNumbers.end() ? known->second : shortSaleNumber(refund.saleId()),
                 sheetPaymentLabel(Field<std::string>(refund.method())), refund.total()});
            addTo(refunded, refund.total());
        }
    }

    // Comes after the refunds because the net figure needs their total.
    book.addSheet("Résumé");
    book.writeRow({"Métrique", "Valeur"});
    book.writeRow({"Nombre de ventes", sales.size()});
    book.writeRow({"Chiffre d'affaires total", revenue});
    if (!refunds.empty()) {
        book.writeRow({"Remboursements", refunded});
        // Refund totals are added up as positive amounts and subtracted here: sales of 100000 with
        // refunds of 15000 leave 85000.
        book.writeRow({"Chiffre d'affaires net", revenue - refunded});
    }
    if (profits)
        book.writeRow({"Profit total", profitTotal});
    // The average is taken on revenue before refunds: 120000 over 8 sales gives 15000. Without
    // sales it is set to 0, since 0 / 0 would not be a number.
    book.writeRow(
        {"Panier moyen", sales.empty() ? 0.0 : revenue / static_cast<double>(sales.size())});
    // The sheet exists only when accounts are passed in, so a caller leaves it out by giving an
    // empty list.
    if (!customers.empty()) {
        book.addSheet("Clients");
        book.writeRow({"Nom", "Téléphone", "Solde", "Plafond", "Dernier paiement"});
        for (const domain::CustomerAccount &account : customers) {
            const auto &c = account.customer.fields();
            book.writeRow(
                {c.name, textOr(c.phone, ""), account.balance, c.creditLimit,
                 account.lastPayment ? common::formatDate(*account.lastPayment) : std::string()});
        }
    }
    book.close();
}

void writeSaleDetailsWorkbook(const std::filesystem::path &file,
                              const std::filesystem::path &tempDir, const domain::Sale &sale,
                              const std::vector<domain::Product> &products)
{
    // The products serve only to name the lines; quantities and prices come from the sale itself.
    const ProductIndex index = indexById(products);
    XlsxWorkbook book(file, tempDir);
    book.addSheet("Détails");
    if (!sale.items().empty()) {
        book.writeRow({"Produit", "Quantité", "Prix unitaire", "Total"});
    }
    for (const domain::SaleLine &line : sale.items()) {
        const domain::Product *product = find(index, line.productId);
        book.writeRow({product ? XlsxCell(product->name()) : XlsxCell("Produit inconnu"),
                       line.quantity, line.unitPrice, line.quantity * line.unitPrice});
    }

    // One field per row. The payment method is written as stored, without the label used in the
    // sales sheet, and the total is formatted text, not a number to compute with.
    book.addSheet("Informations");
    book.writeRow({"Champ", "Valeur"});
    book.writeRow({"N° Vente", shortSaleNumber(sale.id())});
    book.writeRow({"Date", dateText(sale.createdAt())});
    book.writeRow({"Mode de paiement", textOr(sale.paymentMethod(), "")});
    book.writeRow({"Client", textOr(sale.customerName(), "")});
    book.writeRow({"Téléphone", textOr(sale.customerPhone(), "")});
    book.writeRow({"Total", common::formatCurrency(figure(sale.total()))});
    book.close();
}

std::filesystem::path exportProductsExcel(const std::filesystem::path &folder,
                                          const std::vector<domain::Product> &products,
                                          SheetRights rights)
{
    // The name carries the current date, and saveDownload adds a number when it is already taken.
    // The writer captures its arguments by reference, which holds because saveDownload calls it
    // before returning.
    return saveDownload(folder, productsWorkbookName(common::now()),
                        [&](const std::filesystem::path &file) {
                            writeProductsWorkbook(file, file.parent_path(), products, rights);
                        });
}

std::filesystem::path exportSalesExcel(const std::filesystem::path &folder,
                                       const std::vector<domain::Sale> &sales,
                                       const std::vector<domain::Product> &products,
                                       SheetRights rights,
                                       const std::vector<domain::Refund> &refunds,
                                       const std::vector<domain::CustomerAccount> &customers)
{
    return saveDownload(folder, salesWorkbookName(common::now()),
                        [&](const std::filesystem::path &file) {
                            // The parent of the temporary file is the download folder, so the
                            // workbook's own temporary files are directed there too.
                            writeSalesWorkbook(file, file.parent_path(), sales, products, rights,
                                               refunds, customers);
                        });
}

std::filesystem::path exportSaleDetailsExcel(const std::filesystem::path &folder,
                                             const domain::Sale &sale,
                                             const std::vector<domain::Product> &products)
{
    // Named after the sale instead of the date, so a second export of the same sale gets "(1)"
    // while the first file is still there.
    return saveDownload(folder, saleDetailsWorkbookName(sale),
                        [&](const std::filesystem::path &file) {
                            writeSaleDetailsWorkbook(file, file.parent_path(), sale, products);
                        });
}

} // namespace tilva::documents
