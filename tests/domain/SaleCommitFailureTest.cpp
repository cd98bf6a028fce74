// A disk that refuses to make a commit durable: what the cashier is told about the sale must
// be what the database holds, now and once it is opened again.
#include "FailingFsync.h"
#include "UseCaseTestSupport.h"

#include "domain/CreateSaleUseCase.h"

#include <gmock/gmock.h>

namespace tilva::domain::test {
namespace {

class SaleCommitFailureTest : public UseCaseTest
{
protected:
    void TearDown() override
    {
        tilvaFailFsync(0);
        UseCaseTest::TearDown();
    }

    CreateSaleInput twoOf(const Product &product)
    {
        return {.items = {{.productId = product.id(),
                           .productName = product.name(),
                           .quantity = 2,
                           .unitPrice = 1500,
                           .subtotal = Json(3000)}},
                .paymentMethod = "cash",
                .cashierId = "cashier-1",
                .businessId = kBusiness};
    }
};

// Whether the disk recovers right after the commit, a little later, or never, the answer and
// the reopened database agree; how many syncs each step takes is SQLite's business.
TEST_F(SaleCommitFailureTest, WhatTheCashierIsToldIsWhatTheDatabaseHolds)
{
    enum class Told { Failed, Recorded, RecordedDiskFailing };
    std::vector<Told> answers;
    // fsync() calls that fail from the commit on; -1: all of them.
    for (const int failingSyncs : {1, 2, 3, 4, 5, -1}) {
        SCOPED_TRACE(failingSyncs);
        captureLog(common::LogLevel::Warn);
        const Product riz = addProduct("Riz 5 kg", 1500, 900, 10);
        // One sale first, so that the log already holds frames when the disk starts failing.
        CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_).execute(twoOf(riz));
        const std::int64_t salesBefore = scalar("SELECT COUNT(*) FROM sales");

        tilvaFailFsync(failingSyncs);
        Told told = Told::Failed;
        try {
            const RecordedSale recorded
                = CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_)
                      .recordSale(twoOf(riz));
            told = recorded.diskErrors ? Told::RecordedDiskFailing : Told::Recorded;
            // Listed at once, as the history will show it.
            EXPECT_TRUE(sales_->findById(recorded.sale.id()));
        } catch (const std::exception &error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("disk I/O error"));
        }
        if (told == Told::Recorded) {
            EXPECT_THAT(logLines(), ::testing::Contains(::testing::HasSubstr(
                                        "enregistrée malgré l'erreur de sa validation")));
        }
        answers.push_back(told);

        // What the next start of the till will find: it stops on the same disk, which
        // recovers only later.
        database().close();
        tilvaFailFsync(0);
        const bool stored = told != Told::Failed;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales"), salesBefore + (stored ? 1 : 0));
        EXPECT_EQ(stockOf(riz.id()), stored ? 6 : 8);
    }
    EXPECT_EQ(answers.front(), Told::Failed);
    EXPECT_EQ(answers.back(), Told::RecordedDiskFailing);
    EXPECT_THAT(answers, ::testing::Contains(Told::Recorded));
}

} // namespace
} // namespace tilva::domain::test
