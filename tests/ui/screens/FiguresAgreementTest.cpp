/*
 * Compares sales totals reached by separate paths: the dashboard loader, the statistics service,
 * the history summary and the text read back from a drawn PDF report. One demonstration shop is
 * made for the whole suite by a child process, and each test opens its own database and services
 * over that folder. Within each period the dashboard's figures are the reference that the others
 * are held to.
 */
#include "DocumentReaders.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "common/Time.h"
#include "documents/PdfExports.h"
#include "domain/SalesStatistics.h"
#include "storage/DatabaseService.h"
#include "storage/DatabaseServiceFactory.h"
#include "ui/screens/dashboard/DashboardLoad.h"
#include "ui/screens/dashboard/DashboardPeriod.h"
#include "ui/screens/history/HistoryPeriod.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tilva::ui {
namespace {

using documents::test::PdfReading;
using documents::test::TempDir;

// A shop made by the real program's demonstration command, read back over its data folder.
class FiguresAgreementTest : public ::testing::Test
{
protected:
    // Runs once before the tests of the suite. The path is quoted for the shell, and "env -u"
    // keeps a TILVA_DATA_DIR set by the caller from reaching the program.
    static void SetUpTestSuite()
    {
        folder_ = new TempDir;
        const documents::test::CommandResult made = documents::test::runCommand(
            "env -u TILVA_DATA_DIR " + documents::test::shellQuote(TILVA_EXE) + " --demo-shop "
            + documents::test::shellQuote(folder_->path().string()));
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override
    {
        // The database is opened first because the services are built over a reference to it.
        database_ = storage::DatabaseServiceFactory::open(folder_->path());
        app::Workspace workspace;
        workspace.dataDir = folder_->path();
        services_.emplace(workspace, *database_);
        // The id is taken from the sales themselves. Exactly one row means that the shop has sales
        // and that they all belong to one business; with no row, front() below would be invalid.
        const storage::DbRows shops
            = database_->ready().query("SELECT DISTINCT business_id FROM sales");
        ASSERT_EQ(shops.size(), 1u);
        businessId_ = shops.front()["business_id"].text();
    }

    void TearDown() override
    {
        // The services go before the database they refer to, the reverse of SetUp.
        services_.reset();
        database_.reset();
    }

    // Static because the suite's hooks are static and GoogleTest builds a new fixture object for
    // each test.
    static TempDir *folder_;
    std::unique_ptr<storage::DatabaseService> database_;
    std::optional<app::Shop> services_;
    std::string businessId_;
};

TempDir *FiguresAgreementTest::folder_ = nullptr;

// For each period, the home's figures, the dashboard's, the history heading's and the report's
// count and revenue are the same: they are worked out by one set of rules.
TEST_F(FiguresAgreementTest, EveryScreenGivesTheSameTotals)
{
    struct Case
    {
        const char *name;
        Period dashboard;
        // Empty where no history period is paired with the dashboard's; the heading is then summed
        // over the dashboard's own bounds.
        std::optional<HistoryPeriod> history;
    };
    const Case cases[] = {
        {"today", Period::Today, HistoryPeriod::Today},
        {"yesterday", Period::Yesterday, std::nullopt},
        {"seven days", Period::SevenDays, HistoryPeriod::Week},
        {"thirty days", Period::ThirtyDays, std::nullopt},
        {"month", Period::Month, std::nullopt},
    };
    // Read once and passed to every calculation, so that a run crossing midnight cannot give two
    // paths different days.
    const common::Instant now = common::now();
    domain::SalesStatistics &statistics = *services_->salesStatistics();
    const TempDir reports;
    // Adds up the transactions of all the cases. The periods overlap, so a sale made today counts
    // several times, under today, seven days, thirty days and month.
    std::int64_t counted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TimeRange period = periodRange(c.dashboard, now, {});

        const domain::PeriodStats dashboard
            = loadDashboard(*services_->productRepository(), *services_->saleRepository(),
                            businessId_, period)
                  .figures;
        // The home screen shows today's figures, and values the last seven days with them.
        domain::PeriodStats home
            = statistics.calculateStatsForPeriod(period.start, period.end, businessId_);
        if (c.dashboard == Period::Today) {
            home = statistics.today(businessId_, now);
        } else if (c.dashboard == Period::SevenDays) {
            // One call returns the day and the week together; only the week's three values are
            // kept, in the order sales, profit, transactions.
            const domain::DayWeekStats both = statistics.calculateStats(businessId_, now);
            home = {both.weekSales, both.weekProfit, both.weekTransactions};
        }
        EXPECT_EQ(home.transactions, dashboard.transactions);
        EXPECT_DOUBLE_EQ(home.sales, dashboard.sales);
        // Revenue must agree to within floating-point rounding, while profit is allowed a small
        // fixed difference.
        EXPECT_NEAR(home.profit, dashboard.profit, 1e-6);

        PeriodBounds bounds{period.start, period.end};
        if (c.history) {
            // From here the history screen's own bounds are used. Both ends must equal the
            // dashboard's, so a shifted limit is caught even if no sale falls in the gap.
            bounds = periodBounds(*c.history, now);
            EXPECT_EQ(bounds.start, period.start);
            EXPECT_EQ(bounds.end, period.end);
        }
        const domain::SaleSummary heading
            = statistics.summarize(businessId_, bounds.start, bounds.end);
        EXPECT_EQ(heading.count, dashboard.transactions);
        EXPECT_DOUBLE_EQ(heading.total, dashboard.sales);

        // Named after the case, as in "seven days.pdf", so each period has its own file.
        const std::filesystem::path file = reports.path() / (std::string(c.name) + ".pdf");
        documents::drawSalesReport(
            services_->saleRepository()->findByDateRange(period.start, period.end, businessId_),
            period.start, period.end, std::nullopt)
            .writeTo(file);
        const PdfReading report(file);
        // The figures are sought as printed text: 42 transactions must appear as "Nombre de
        // ventes: 42", and the revenue in the form that formatCurrency gives it.
        EXPECT_TRUE(report.find("Nombre de ventes: " + std::to_string(dashboard.transactions)));
        EXPECT_TRUE(report.find("Chiffre d'affaires: " + common::formatCurrency(dashboard.sales)));
        counted += dashboard.transactions;
    }
    // Ninety days of trade: the longer periods hold sales whatever the hour of the run.
    EXPECT_GT(counted, 300);
}

} // namespace
} // namespace tilva::ui
