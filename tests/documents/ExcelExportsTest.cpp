/*
 * Checks the exported workbooks by writing them to disk and reading them back through openpyxl.
 * Each test builds products, sales or customers, calls an export function and compares the sheets,
 * mostly as whole tables with expectRows. The expected amounts are worked out by hand from the
 * small inputs, so a change of formula, wording or column order shows up. Some tests call the
 * write functions directly to pass the rights that hide columns; the others go through the exports
 * that also name the file and create its folder.
 */
#include "documents/ExcelExports.h"
#include "DocumentReaders.h"
#include "common/Format.h"
#include "documents/DocumentError.h"
#include "documents/Download.h"
#include "documents/ExportText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tilva::documents {
namespace {

namespace fs = std::filesystem;
using domain::Product;
using domain::Sale;
using domain::SaleLine;

// A cell as the reader gives it: a number, a text or blank.
Json num(double value)
{
    return Json{{"n", value}};
}
// The type is part of the comparison, so a text that merely looks like a number doesn't pass for
// one, nor the other way round.
Json str(const std::string &text)
{
    return Json{{"s", text}, {"type", "s"}};
}
const Json kBlank = nullptr;

// Compares a sheet's rows cell by cell, numbers to within a millionth.
void expectRows(const Json &sheet, const std::vector<std::vector<Json>> &expected)
{
    const auto &rows = sheet["rows"];
    // A failed ASSERT leaves this function only, and the calling test goes on.
    ASSERT_EQ(rows.size(), expected.size()) << sheet["name"];
    for (std::size_t r = 0; r < expected.size(); ++r) {
        // openpyxl pads short rows with blanks up to the widest row.
        ASSERT_GE(rows[r].size(), expected[r].size()) << sheet["name"] << " row " << r;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // Cells beyond the expected row must be blank, so a value in an extra column fails the
            // test instead of passing unseen.
            const Json &want = c < expected[r].size() ? expected[r][c] : kBlank;
            const Json &got = rows[r][c];
            const auto where = sheet["name"].get<std::string>() + " row " + std::to_string(r)
                               + " col " + std::to_string(c);
            if (want.is_object() && want.contains("n")) {
                // The kind is checked before the value is read, as a blank or a text has no "n" to
                // compare.
                ASSERT_TRUE(got.is_object() && got.contains("n")) << where << ": " << got;
                EXPECT_NEAR(got["n"].get<double>(), want["n"].get<double>(), 1e-6) << where;
            } else {
                // Texts and blanks must match exactly.
                EXPECT_EQ(got, want) << where;
            }
        }
    }
}

class ExcelExportsTest : public testing::Test
{
protected:
    Json sheetsOf(const fs::path &file) { return test::readWorkbook(file)["sheets"]; }

    // Must stay declared before dir, whose initial value uses it; members are initialised in the
    // order of their declaration.
    test::TempDir tmp;
    // Not created here: the exports have to make the folder themselves.
    fs::path dir = tmp.path() / "dl";
};

// Two times on the same day. The second is its last second, so a shift between time zones would be
// likely to move it to another date.
const common::Instant kT1 = common::fromLocal(2026, 1, 5, 9, 7, 3);
const common::Instant kT2 = common::fromLocal(2026, 1, 5, 23, 59, 59);

// Builds a sale whose total is the sum of its lines' subtotals, not of quantity times price, so a
// test can make the two differ. The name and phone can be left out, null or empty, cases the
// exports have to handle alike.
Sale makeSale(std::string id, std::vector<SaleLine> lines, std::string method, common::Instant at,
              domain::Field<std::string> name = {}, domain::Field<std::string> phone = {})
{
    double total = 0;
    // Summed before the lines are moved into the sale, after which they could no longer be relied
    // on.
    for (const auto &line : lines) {
        total += line.subtotal;
    }
    return Sale({.id = std::move(id),
                 .items = std::move(lines),
                 .total = total,
                 .paymentMethod = std::move(method),
                 .customerName = std::move(name),
                 .customerPhone = std::move(phone),
                 .cashierId = "u1",
                 .createdAt = at});
}

// Builds the expected file name with safeFileName as well, because characters such as the slashes
// of a date can't stand in one.
std::string safeStamped(const std::string &prefix, common::Instant at)
{
    return safeFileName(prefix + common::formatDate(at) + ".xlsx");
}

TEST_F(ExcelExportsTest, ProductsWorkbookHasTheCatalogueAndItsSummary)
{
    // Three edge cases: a free product, whose margin can't be divided by its price; one with an
    // empty category; one sold below cost with a null category. The barcode starts with zeros,
    // which it would lose as a number.
    const std::vector<Product> products{
        Product({.id = "p1",
                 .name = "Gratuit",
                 .price = 0,
                 .cost = 0,
                 .stock = 100,
                 .category = "Promo",
                 .barcode = "0061234567890"}),
        Product({.id = "p2",
                 .name = "Riz 5 kg",
                 .price = 150,
                 .cost = 100,
                 .stock = 10,
                 .category = ""}),
        Product({.id = "p3",
                 .name = "Perte",
                 .price = 100,
                 .cost = 150,
                 .stock = 11,
                 .category = nullptr}),
    };
    // The export stamps the name with the current date. Taking the time before and after lets the
    // test pass when midnight falls in between, as either date is accepted.
    const common::Instant before = common::now();
    const fs::path file = exportProductsExcel(dir, products);
    const common::Instant after = common::now();
    EXPECT_EQ(file.parent_path(), dir);
    EXPECT_THAT(file.filename().string(),
                testing::AnyOf(safeStamped("produits-", before), safeStamped("produits-", after)));

    const Json sheets = sheetsOf(file);
    // An ASSERT, because the lines below index both sheets.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0]["name"], "Produits");
    EXPECT_EQ(sheets[1]["name"], "Résumé");
    // The margin in percent is taken on the selling price: for the rice (150 - 100) / 150 gives
    // 33.3%, and for the loss (100 - 150) / 100 gives -50.0%. The stock values are 10 x 150 = 1500
    // and 10 x 100 = 1000 for the rice, 11 x 100 = 1100 and 11 x 150 = 1650 for the loss. Summed
    // up in the second sheet, they give 2600 and 2650, hence a potential profit of -50.
    expectRows(sheets[0], {{str("Nom"), str("Catégorie"), str("Code-barres"), str("Prix de Vente"),
                            str("Prix d'Achat"), str("Marge Unitaire"), str("Marge %"),
                            str("Stock"), str("Valeur Stock (Vente)"), str("Valeur Stock (Achat)")},
                           {str("Gratuit"), str("Promo"), str("0061234567890"), num(0), num(0),
                            num(0), str("0.0%"), num(100), num(0), num(0)},
                           {str("Riz 5 kg"), str("Non classé"), kBlank, num(150), num(100), num(50),
                            str("33.3%"), num(10), num(1500), num(1000)},
                           {str("Perte"), str("Non classé"), kBlank, num(100), num(150), num(-50),
                            str("-50.0%"), num(11), num(1100), num(1650)}});
    // A stock of exactly 10 counts as low, 11 does not.
    expectRows(sheets[1], {{str("Métrique"), str("Valeur")},
                           {str("Nombre de produits"), num(3)},
                           {str("Valeur totale (Prix de vente)"), num(2600)},
                           {str("Valeur totale (Prix d'achat)"), num(2650)},
                           {str("Profit potentiel"), num(-50)},
                           {str("Produits en stock faible"), num(1)}});
}

// Who may not see purchase prices, margins or the stock's value exports a sheet without the
// columns and totals made of them.
TEST_F(ExcelExportsTest, ProductsWorkbookLeavesOutWhatTheUserMayNotSee)
{
    const std::vector<Product> products{
        Product({.id = "p2", .name = "Riz 5 kg", .price = 150, .cost = 100, .stock = 10})};
    // Each case takes one right away and leaves the others at their defaults. Without costs the
    // margins go too, since the price minus the margin gives the cost: 150 - 50 = 100. The
    // potential profit is missing in all three cases, as it needs the costs, the margin and the
    // stock's value together.
    const struct
    {
        const char *name;
        SheetRights rights;
        std::vector<std::string> header;
        std::vector<std::string> metrics;
    } cases[] = {
        {"no purchase prices",
         {.costs = false},
         {"Nom", "Catégorie", "Code-barres", "Prix de Vente", "Stock", "Valeur Stock (Vente)"},
         {"Métrique", "Nombre de produits", "Valeur totale (Prix de vente)",
          "Produits en stock faible"}},
        {"no margins",
         {.margins = false},
         {"Nom", "Catégorie", "Code-barres", "Prix de Vente", "Prix d'Achat", "Stock",
          "Valeur Stock (Vente)", "Valeur Stock (Achat)"},
         {"Métrique", "Nombre de produits", "Valeur totale (Prix de vente)",
          "Valeur totale (Prix d'achat)", "Produits en stock faible"}},
        {"no stock value",
         {.stockValue = false},
         {"Nom", "Catégorie", "Code-barres", "Prix de Vente", "Prix d'Achat", "Marge Unitaire",
          "Marge %", "Stock"},
         {"Métrique", "Nombre de produits", "Produits en stock faible"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp.path() / (std::string(c.name) + ".xlsx");
        // Called directly because it takes the rights and the exact file to write.
        writeProductsWorkbook(file, tmp.path(), products, c.rights);
        const Json sheets = sheetsOf(file);
        std::vector<std::string> header;
        for (const Json &cellValue : sheets[0]["rows"][0])
            header.push_back(cellValue.at("s").get<std::string>());
        EXPECT_EQ(header, c.header);
        // The data row must be as wide as the heading; otherwise a hidden column could lose its
        // title but keep its value.
        EXPECT_EQ(sheets[0]["rows"][1].size(), c.header.size());
        // The first column of the summary, with its heading "Métrique" as the first entry.
        std::vector<std::string> metrics;
        for (const Json &row : sheets[1]["rows"])
            metrics.push_back(row[0].at("s").get<std::string>());
        EXPECT_EQ(metrics, c.metrics);
    }
}

// With nothing to list, the data sheets have no rows at all, not even a heading, while the
// summaries keep all their lines at zero. The average basket has to be 0 here too, although there
// are no sales to divide by.
TEST_F(ExcelExportsTest, EmptyListsGiveDataSheetsWithoutAnyRow)
{
    const Json products = sheetsOf(exportProductsExcel(dir, {}));
    expectRows(products[0], {});
    expectRows(products[1], {{str("Métrique"), str("Valeur")},
                             {str("Nombre de produits"), num(0)},
                             {str("Valeur totale (Prix de vente)"), num(0)},
                             {str("Valeur totale (Prix d'achat)"), num(0)},
                             {str("Profit potentiel"), num(0)},
                             {str("Produits en stock faible"), num(0)}});
    const Json sales = sheetsOf(exportSalesExcel(dir, {}, {}));
    EXPECT_EQ(sales[0]["name"], "Ventes");
    expectRows(sales[0], {});
    expectRows(sales[1], {{str("Métrique"), str("Valeur")},
                          {str("Nombre de ventes"), num(0)},
                          {str("Chiffre d'affaires total"), num(0)},
                          {str("Profit total"), num(0)},
                          {str("Panier moyen"), num(0)}});
}

TEST_F(ExcelExportsTest, SalesWorkbookListsTheCustomersWithTheirAmountsAsNumbers)
{
    const std::vector<Sale> sales{makeSale("sale_aaa11111-x", {{"p_riz", "Riz", 2, 1500, 3000}},
                                           "credit", kT1, std::string("Koffi"), nullptr)};
    // The first customer has all fields filled. The second has no phone and no payment, which must
    // give blank cells, a negative balance that keeps its sign, and a limit of 0 that stays the
    // number 0 and not a blank.
    const std::vector<domain::CustomerAccount> customers{
        {domain::Customer({.id = "cus_1",
                           .name = "Koffi",
                           .phone = std::string("0707070707"),
                           .creditLimit = 20000}),
         8000, kT2, false},
        {domain::Customer({.id = "cus_2", .name = "Awa", .creditLimit = 0}), -500, std::nullopt,
         false},
    };
    // The customers come last, so the arguments between them and the products are passed as
    // defaults.
    const Json sheets = sheetsOf(exportSalesExcel(dir, sales, {}, {}, {}, customers));
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[2]["name"], "Clients");
    expectRows(
        sheets[2],
        {{str("Nom"), str("Téléphone"), str("Solde"), str("Plafond"), str("Dernier paiement")},
         {str("Koffi"), str("0707070707"), num(8000), num(20000), str(common::formatDate(kT2))},
         {str("Awa"), kBlank, num(-500), num(0), kBlank}});
    // Without customers the workbook keeps its two sheets.
    EXPECT_EQ(sheetsOf(exportSalesExcel(dir, sales, {})).size(), 2u);
}

TEST_F(ExcelExportsTest, SalesWorkbookComputesProfitFromTheCurrentCosts)
{
    // The same id appears twice, and the first entry has to win. With the duplicate's cost of 999
    // the rice line would earn 3000 - 2 x 999 = 1002 instead of 1000.
    const std::vector<Product> products{
        Product({.id = "p_riz", .name = "Riz", .price = 1500, .cost = 1000}),
        Product({.id = "p_savon", .name = "Savon", .price = 500, .cost = 300}),
        Product({.id = "p_riz", .name = "Doublon", .price = 1, .cost = 999}),
    };
    // The sales also cover the labels: an absent and an empty name both become "Anonyme", and the
    // unknown method "cheque" is shown as "Carte". The last sale has a quantity and a total of
    // zero.
    const std::vector<Sale> sales{
        makeSale("sale_aaa11111-x",
                 {{"p_riz", "Riz", 2, 1500, 3000}, {"p_savon", "S", 4, 500, 2000}}, "cash", kT1,
                 std::string("Awa"), std::string("770001122")),
        // Its product has since been deleted: cost 0.
        makeSale("sale_bbb22222-x", {{"p_gone", "Ancien", 3, 1000, 3000}}, "card", kT2),
        makeSale("sale_ccc33333-x", {{"p_savon", "S", 4, 500, 2000}}, "mobile-money", kT1,
                 std::string(""), nullptr),
        makeSale("sale_ddd44444-x", {{"p_riz", "Riz", 0, 0, 0}}, "cheque", kT1),
    };
    const fs::path file = exportSalesExcel(dir, sales, products);
    EXPECT_EQ(file.parent_path(), dir);
    EXPECT_THAT(file.filename().string(), testing::StartsWith("ventes-"));

    const Json sheets = sheetsOf(file);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0]["name"], "Ventes");
    const std::string d1 = common::formatDate(kT1);
    const std::string d2 = common::formatDate(kT2);
    // Sale numbers are the first eight characters of the id. The number of articles counts lines,
    // not quantities: the first sale has 2, although 2 + 4 units were sold. Its profit is (3000 -
    // 2 x 1000) + (2000 - 4 x 300) = 1800. The deleted product costs nothing, so its 3000 is all
    // profit.
    expectRows(sheets[0], {{str("N° Vente"), str("Date"), str("Heure"), str("Nombre d'articles"),
                            str("Mode de paiement"), str("Client"), str("Téléphone"),
                            str("Total Vente"), str("Profit")},
                           {str("sale_aaa"), str(d1), str("09:07:03"), num(2), str("Espèces"),
                            str("Awa"), str("770001122"), num(5000), num(1000 + 800)},
                           {str("sale_bbb"), str(d2), str("23:59:59"), num(1), str("Carte"),
                            str("Anonyme"), kBlank, num(3000), num(3000)},
                           {str("sale_ccc"), str(d1), str("09:07:03"), num(1), str("Mobile Money"),
                            str("Anonyme"), kBlank, num(2000), num(800)},
                           {str("sale_ddd"), str(d1), str("09:07:03"), num(1), str("Carte"),
                            str("Anonyme"), kBlank, num(0), num(0)}});
    // Revenue is 5000 + 3000 + 2000 + 0 = 10000 and profit 1800 + 3000 + 800 + 0 = 5600. The sale
    // of zero still counts in the average: 10000 / 4 = 2500.
    expectRows(sheets[1], {{str("Métrique"), str("Valeur")},
                           {str("Nombre de ventes"), num(4)},
                           {str("Chiffre d'affaires total"), num(10000)},
                           {str("Profit total"), num(5600)},
                           {str("Panier moyen"), num(2500)}});
}

TEST_F(ExcelExportsTest, SalesWorkbookLeavesOutTheProfitOfWhoMayNotSeeIt)
{
    const std::vector<Product> products{
        Product({.id = "p_riz", .name = "Riz", .price = 1500, .cost = 1000})};
    const std::vector<Sale> sales{
        makeSale("sale_aaa11111-x", {{"p_riz", "Riz", 2, 1500, 3000}}, "cash", kT1)};
    // Losing either right is enough to hide the profit, both as a column and as a total. Both
    // passes write to the same path, so the second has to replace the first workbook.
    for (const SheetRights rights : {SheetRights{.costs = false}, SheetRights{.margins = false}}) {
        const fs::path file = tmp.path() / "ventes.xlsx";
        writeSalesWorkbook(file, tmp.path(), sales, products, rights);
        const Json sheets = sheetsOf(file);
        expectRows(sheets[0],
                   {{str("N° Vente"), str("Date"), str("Heure"), str("Nombre d'articles"),
                     str("Mode de paiement"), str("Client"), str("Téléphone"), str("Total Vente")},
                    {str("sale_aaa"), str(common::formatDate(kT1)), str("09:07:03"), num(1),
                     str("Espèces"), str("Anonyme"), kBlank, num(3000)}});
        expectRows(sheets[1], {{str("Métrique"), str("Valeur")},
                               {str("Nombre de ventes"), num(1)},
                               {str("Chiffre d'affaires total"), num(3000)},
                               {str("Panier moyen"), num(3000)}});
    }
}

TEST_F(ExcelExportsTest, AverageBasketIsUnrounded)
{
    // Totals of 3000, 3000 and 4000 give an average of 3333.33..., which has no exact decimal
    // form, so rounding would show.
    const std::vector<Sale> sales{
        makeSale("s1", {{"p", "P", 1, 3000, 3000}}, "cash", kT1),
        makeSale("s2", {{"p", "P", 1, 3000, 3000}}, "cash", kT1),
        makeSale("s3", {{"p", "P", 1, 4000, 4000}}, "cash", kT1),
    };
    const Json summary = sheetsOf(exportSalesExcel(dir, sales, {}))[1];
    // Checks the label first, so that the value read next is known to come from the right row: the
    // heading is row 0 and the average the fourth metric.
    EXPECT_EQ(summary["rows"][4][0], str("Panier moyen"));
    // Compared more tightly than expectRows does, to within a billionth.
    EXPECT_NEAR(summary["rows"][4][1]["n"].get<double>(), 10000.0 / 3, 1e-9);
}

TEST_F(ExcelExportsTest, SaleDetailsNameLinesAfterTheCurrentProducts)
{
    // The catalogue's name and price both differ from those in the sale. The sheet must show the
    // current name but the price paid then, 1500 and not 1600.
    const std::vector<Product> products{
        Product({.id = "p_riz", .name = "Riz parfumé 5 kg", .price = 1600, .cost = 1000})};
    // The second line's subtotal of 999 deliberately disagrees with 1.5 x 1000, to tell which of
    // the two the sheets use.
    const Sale sale
        = makeSale("sale_3f9c2b7e-1d4a",
                   {{"p_riz", "Riz", 2, 1500, 3000}, {"p_gone", "Ancien", 1.5, 1000, 999}}, "card",
                   kT1, std::string("Awa"), nullptr);
    const fs::path file = exportSaleDetailsExcel(dir, sale, products);
    // The name holds the first eight characters of the id and no date.
    EXPECT_EQ(file, dir / "vente-sale_3f9.xlsx");

    const Json sheets = sheetsOf(file);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0]["name"], "Détails");
    EXPECT_EQ(sheets[1]["name"], "Informations");
    // The line total is worked out again from quantity and price, so the second line shows 1500
    // and not the stored 999. Its product is no longer in the catalogue, and the old name "Ancien"
    // isn't used in its place.
    expectRows(sheets[0], {{str("Produit"), str("Quantité"), str("Prix unitaire"), str("Total")},
                           {str("Riz parfumé 5 kg"), num(2), num(1500), num(3000)},
                           {str("Produit inconnu"), num(1.5), num(1000), num(1500)}});
    // The total here is the sale's own, 3000 + 999 = 3999, written as formatted text and not as a
    // number. The payment method is the raw code "card", unlike the sales list, which shows
    // "Carte".
    expectRows(sheets[1], {{str("Champ"), str("Valeur")},
                           {str("N° Vente"), str("sale_3f9")},
                           {str("Date"), str(common::formatDate(kT1))},
                           {str("Mode de paiement"), str("card")},
                           {str("Client"), str("Awa")},
                           {str("Téléphone"), kBlank},
                           {str("Total"), str(common::formatCurrency(3999))}});
}

TEST_F(ExcelExportsTest, FailureToWriteRaisesAndDeliversNothing)
{
    // A regular file stands where a parent folder is needed, so the folder below it can't be
    // created, whatever rights the user has.
    const fs::path blocker = tmp.path() / "fichier";
    std::ofstream(blocker) << "x";
    EXPECT_THROW(exportProductsExcel(blocker / "dessous", {}), DocumentError);
    // Nothing may be left next to the blocking file, not even a temporary one.
    EXPECT_EQ(test::filesIn(tmp.path()), std::vector<fs::path>{blocker});
}

} // namespace
} // namespace tilva::documents
