// A disk that refuses to make a commit durable: what the cashier is told about the sale must
// be what the database holds, now and once it is opened again.
#include "FailingFsync.h"
#include "UseCaseTestSupport.h"

#include "domain/CreateSaleUseCase.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <string>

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

    // Two of each product: a sale of two lines, so two movements.
    static CreateSaleInput twoOf(const Product &rice, const Product &oil)
    {
        CreateSaleInput input{
            .paymentMethod = "cash", .cashierId = "cashier-1", .businessId = kBusiness};
        for (const Product *product : {&rice, &oil}) {
            input.items.push_back({.productId = product->id(),
                                   .productName = product->name(),
                                   .quantity = 2,
                                   .unitPrice = 1500,
                                   .subtotal = Json(3000)});
        }
        return input;
    }

    static std::string numberOf(std::int64_t n)
    {
        char number[32];
        std::snprintf(number, sizeof number, "C1-%06lld", static_cast<long long>(n));
        return number;
    }

    CreateSaleUseCase useCase()
    {
        return CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_);
    }

    // Whole sales only: numbers 1 to n once each and the counter at n, each sale with its two
    // movements and no movement without its sale, every stock the sum of its movements.
    void expectWholeSales(std::int64_t n)
    {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales"), n);
        EXPECT_EQ(scalar("SELECT COUNT(DISTINCT number) FROM sales"), n);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales WHERE number < 'C1-000001' OR number > '"
                         + numberOf(n) + "'"),
                  0);
        EXPECT_EQ(scalar("SELECT COALESCE(MAX(last), 0) FROM till_counters"), n);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales s WHERE (SELECT COUNT(*) FROM "
                         "stock_movements m WHERE m.source_id = s.id AND m.kind = 'sale') != 2"),
                  0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE kind = 'sale' AND "
                         "source_id NOT IN (SELECT id FROM sales)"),
                  0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM products p WHERE p.stock != (SELECT "
                         "COALESCE(SUM(delta), p.stock) FROM stock_movements m WHERE "
                         "m.product_id = p.id)"),
                  0);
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
        const Product oil = addProduct("Huile 1 L", 1500, 900, 10);
        // One sale first, so that the log already holds frames when the disk starts failing.
        useCase().execute(twoOf(riz, oil));
        const std::int64_t salesBefore = scalar("SELECT COUNT(*) FROM sales");

        tilvaFailFsync(failingSyncs);
        Told told = Told::Failed;
        std::string toldNumber;
        try {
            const RecordedSale recorded = useCase().recordSale(twoOf(riz, oil));
            told = recorded.diskErrors ? Told::RecordedDiskFailing : Told::Recorded;
            toldNumber = recorded.sale.number().valueOr(std::string());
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
        // recovers only later. The sale is there with its number and movements, or none of
        // them is.
        database().close();
        tilvaFailFsync(0);
        const std::int64_t stored = told != Told::Failed ? 1 : 0;
        expectWholeSales(salesBefore + stored);
        EXPECT_EQ(stockOf(riz.id()), stored ? 6 : 8);
        EXPECT_EQ(stockOf(oil.id()), stored ? 6 : 8);
        if (stored) {
            EXPECT_EQ(toldNumber, numberOf(salesBefore + 1));
        }

        // The next sale takes the number after the last one kept, never one already used.
        const Sale next = useCase().execute(twoOf(riz, oil));
        EXPECT_EQ(next.number().valueOr(std::string()), numberOf(salesBefore + stored + 1));
        expectWholeSales(salesBefore + stored + 1);
    }
    EXPECT_EQ(answers.front(), Told::Failed);
    EXPECT_EQ(answers.back(), Told::RecordedDiskFailing);
    EXPECT_THAT(answers, ::testing::Contains(Told::Recorded));
}

} // namespace
} // namespace tilva::domain::test
