// A day with a sale and its partial refund: the home screen, the dashboard, the history heading,
// the report PDF and the sales workbook all count the refund on its own date and agree to the
// franc.
#include "DocumentReaders.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "common/Time.h"
#include "documents/ExcelExports.h"
#include "documents/PdfExports.h"
#include "domain/LocalDay.h"
#include "domain/TimeRange.h"
#include "ui/screens/dashboard/DashboardLoad.h"

#include <gtest/gtest.h>

#include <string>

namespace tilva::ui {
namespace {

using documents::test::PdfReading;
using documents::test::TempDir;

constexpr const char *kBusiness = "bus_1700000000000";

// Gets the workbook as JSON from a Python script run through the shell, hence the quoting of the
// two paths. A failing script throws with its own output, which tells more in the test log than a
// JSON parse error would.
Json readWorkbook(const std::filesystem::path &file)
{
    const documents::test::CommandResult read = documents::test::runCommand(
        std::string(TILVA_TEST_PYTHON) + " " + documents::test::shellQuote(TILVA_XLSX_READER) + " "
        + documents::test::shellQuote(file.string()));
    if (read.exitCode != 0)
        throw std::runtime_error("openpyxl: " + read.output);
    return Json::parse(read.output);
}

// The pointer goes into `book`, so it holds only while `book` lives unchanged. A missing sheet
// gives nullptr, which the callers assert on before they read the rows.
const Json *sheetNamed(const Json &book, const std::string &name)
{
    for (const Json &sheet : book.at("sheets")) {
        if (sheet.at("name") == name)
            return &sheet;
    }
    return nullptr;
}

TEST(RefundFiguresTest, ADayWithASaleAndItsPartialRefundAgreesEverywhere)
{
    // Declared before the shop, so destroyed after it: the shop does not outlive its data folder.
    const TempDir folder;
    app::Workspace workspace;
    workspace.dataDir = folder.path();
    app::Shop shop(workspace);
    const domain::Product riz
        = shop.createProductUseCase()->execute({.name = std::string("Riz 5 kg"),
                                                .price = 1500.0,
                                                .cost = 1000.0,
                                                .stock = 10.0,
                                                .businessId = std::string(kBusiness)});
    const domain::Product huile
        = shop.createProductUseCase()->execute({.name = std::string("Huile 1 L"),
                                                .price = 2000.0,
                                                .cost = 1500.0,
                                                .stock = 5.0,
                                                .businessId = std::string(kBusiness)});
    // 3 x 1 500 + 1 x 2 000 = 6 500 sold. Each unit of either product earns 500, so the margin is
    // 4 x 500 = 2 000.
    const domain::Sale sale = shop.createSaleUseCase()->execute(
        {.items = {{riz.id(), riz.name(), 3, 1500, Json(4500)},
                   {huile.id(), huile.name(), 1, 2000, Json(2000)}},
         .paymentMethod = "cash",
         .cashierId = "admin-1",
         .businessId = kBusiness});
    // Two of the three bags come back, 2 x 1 500 = 3 000; one bag and the oil stay sold, which
    // makes the refund partial.
    const domain::Refund refund = shop.createRefundUseCase()
                                      ->execute({.saleId = sale.id(),
                                                 .kind = std::string(domain::kRefundRefund),
                                                 .lines = {{riz.id(), 2, true}},
                                                 .reason = "Erreur d'article",
                                                 .cashierId = "admin-1",
                                                 .userHasRight = true})
                                      .refund;
    // Asserted rather than expected: the net and the profit below are worked out from this 3 000.
    ASSERT_EQ(refund.total(), 3000);
    const double net = 3500;
    // The sale's margin 2 000, less the two units' 1 000.
    const double profit = 1000;

    const common::Instant now = common::now();
    domain::SalesStatistics &statistics = *shop.salesStatistics();
    const domain::PeriodStats home = statistics.today(kBusiness, now);
    EXPECT_EQ(home.sales, net);
    EXPECT_EQ(home.profit, profit);
    // The refund takes money off the day but does not count as a transaction of its own.
    EXPECT_EQ(home.transactions, 1);
    const domain::DayWeekStats week = statistics.calculateStats(kBusiness, now);
    EXPECT_EQ(week.todaySales, net);
    EXPECT_EQ(week.weekSales, net);

    const domain::TimeRange today = domain::TimeRange::today(now);
    // Handed the repositories rather than `statistics`, so its agreement with the home figures
    // compares two ways into the same records.
    const DashboardData loaded = loadDashboard(*shop.productRepository(), *shop.saleRepository(),
                                               kBusiness, today, shop.refundRepository().get());
    const domain::PeriodStats &dashboard = loaded.figures;
    // The points are summed because the test does not fix which of them the sale and the refund
    // fall on; only the total is known.
    double charted = 0;
    double chartedProfit = 0;
    for (const ChartPoint &point : loaded.chart) {
        charted += point.sales;
        chartedProfit += point.profit;
    }
    EXPECT_EQ(charted, net);
    EXPECT_EQ(chartedProfit, profit);
    EXPECT_EQ(dashboard, home);
    // Equality alone would also hold if both sides left the refund out of this field, so the
    // amount is pinned as well.
    EXPECT_EQ(dashboard.refunds, 3000);

    const domain::SaleSummary heading = statistics.summarize(kBusiness, today.start, today.end);
    EXPECT_EQ(heading.total, net);
    EXPECT_EQ(heading.count, 1);

    // Yesterday knows nothing of either.
    const domain::Day day = domain::localDay(now);
    // Yesterday's range ends one millisecond before today's midnight, so it cannot touch the
    // records made just now.
    const common::Instant midnight = domain::localMidnight(day);
    EXPECT_EQ(statistics
                  .summarize(kBusiness, midnight - std::chrono::hours(24),
                             midnight - std::chrono::milliseconds(1))
                  .total,
              0);

    const std::vector<domain::Sale> sales
        = shop.saleRepository()->findByDateRange(today.start, today.end, kBusiness);
    const std::vector<domain::Refund> refunds
        = shop.refundRepository()->findByDateRange(kBusiness, today.start, today.end);
    const TempDir out;
    const std::filesystem::path pdf = out.path() / "rapport.pdf";
    documents::drawSalesReport(sales, today.start, today.end, std::nullopt, refunds).writeTo(pdf);
    const PdfReading report(pdf);
    // The report keeps the gross 6 500 and gives the refund as a negative line: 6 500 - 3 000 = 3
    // 500 net. The expected amounts go through formatCurrency, so no separator is spelled out
    // here.
    EXPECT_TRUE(report.find("Chiffre d'affaires: " + common::formatCurrency(6500)));
    EXPECT_TRUE(report.find("Remboursements: " + common::formatCurrency(-3000)));
    EXPECT_TRUE(report.find("Chiffre d'affaires net: " + common::formatCurrency(net)));

    const std::filesystem::path xlsx = out.path() / "ventes.xlsx";
    documents::writeSalesWorkbook(xlsx, out.path(), sales,
                                  shop.productRepository()->findAll(kBusiness), {}, refunds);
    const Json book = readWorkbook(xlsx);
    const Json *given = sheetNamed(book, "Remboursements");
    ASSERT_NE(given, nullptr) << book.dump();
    const Json &rows = given->at("rows");
    ASSERT_EQ(rows.size(), 2u);
    // The reader's JSON holds a cell's text under "s" and its number under "n", so the key asked
    // for also checks the kind of cell written.
    EXPECT_EQ(rows[1][0].at("s"), refund.number());
    EXPECT_EQ(rows[1][1].at("s"), common::formatDate(refund.createdAt()));
    EXPECT_EQ(rows[1][2].at("s"), *sale.number());
    // The refund request named no payment method; the cash shown here matches that of the sale.
    EXPECT_EQ(rows[1][3].at("s"), "Espèces");
    EXPECT_EQ(rows[1][4].at("n"), 3000);
    const Json *summary = sheetNamed(book, "Résumé");
    ASSERT_NE(summary, nullptr);
    // Without this flag a summary lacking the net row would pass, since the loop would compare
    // nothing.
    bool sawNet = false;
    for (const Json &row : summary->at("rows")) {
        if (row[0].at("s") == "Chiffre d'affaires net") {
            EXPECT_EQ(row[1].at("n"), net);
            sawNet = true;
        }
    }
    EXPECT_TRUE(sawNet);
}

} // namespace
} // namespace tilva::ui
