/*
 * Checks how a sale is recorded and how a refused one leaves the database as it was. The helpers
 * turn products into sale lines and an input, the use case runs over the fixture's repositories,
 * and the tests read sales and stock back through SQL or those repositories. The refusals compare
 * the tables before and after the call, so a half-written sale shows. One test forks two processes
 * over the same database, which needs the parent's connection closed first and separate
 * repositories in each child.
 */
#include "UseCaseTestSupport.h"

#include "domain/CreateSaleUseCase.h"
#include "domain/DomainError.h"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tilva::domain::test {
namespace {

using ::testing::IsEmpty;

class SaleUseCasesTest : public UseCaseTest
{
protected:
    // Builds a new use case on each call over the same repositories, so the sales of one test meet
    // through the stored data and not through an object kept between them.
    CreateSaleUseCase useCase()
    {
        return CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_);
    }

    // The subtotal comes from the caller and is not worked out from price and quantity, so a case
    // can send text, null, a negative number or no value at all. A product without a price gives a
    // unit price of 0.
    static CreateSaleLine line(const Product &product, double quantity, Field<Json> subtotal)
    {
        return {.productId = product.id(),
                .productName = product.name(),
                .quantity = quantity,
                .unitPrice = product.price().valueOr(0.0),
                .subtotal = std::move(subtotal)};
    }

    CreateSaleInput input(std::vector<CreateSaleLine> items)
    {
        return {.items = std::move(items),
                .paymentMethod = "cash",
                .cashierId = "cashier-1",
                .businessId = kBusiness};
    }

    // The message of what the recording threw, with nothing written.
    std::string refusal(const CreateSaleInput &sale)
    {
        const std::int64_t sales = scalar("SELECT COUNT(*) FROM sales");
        // Sorted by id so that the rows pair up by index with those read after the attempt. With
        // updated_at in the row, a write that put the same stock back would still show.
        const auto stocks
            = database().ready().query("SELECT id, stock, updated_at FROM products ORDER BY id");
        std::string message;
        try {
            useCase().execute(sale);
            // ADD_FAILURE and not FAIL: FAIL returns from the function without a value, which does
            // not compile in one that returns a string. The checks below still run, and the
            // message stays empty.
            ADD_FAILURE() << "no error";
        } catch (const std::exception &error) {
            message = error.what();
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales"), sales);
        const auto after
            = database().ready().query("SELECT id, stock, updated_at FROM products ORDER BY id");
        EXPECT_EQ(after.size(), stocks.size());
        // A difference in size is reported above without stopping, so the loop stays within the
        // shorter of the two results.
        for (std::size_t i = 0; i < std::min(after.size(), stocks.size()); ++i) {
            EXPECT_EQ(after[i].toJson(), stocks[i].toJson());
        }
        return message;
    }
};

TEST_F(SaleUseCasesTest, RecordsTheSaleAndTakesTheStockOut)
{
    const Product rice = addProduct("Riz", 1500, 1000, 4);
    const Product oil = addProduct("Huile", 2000, 1200, 10);
    // The first subtotal is text and the second a number. Both are read as amounts: 6000 + 2000
    // gives the total of 8000, and the stored line holds 6000 as a number.
    CreateSaleInput sale = input({line(rice, 4, "6000"), line(oil, 1, 2000)});
    sale.paymentMethod = "mobile-money";
    sale.customerPhone = "+225 07 00 00 00";

    const Sale recorded = useCase().execute(sale);

    EXPECT_TRUE(recorded.id().starts_with("sale_"));
    EXPECT_EQ(recorded.id().size(), 5u + 36u);
    EXPECT_EQ(recorded.total(), Field<double>(8000));
    // The customer's phone is not taken over as the mobile money number, even when the sale is
    // paid that way: the field stays empty here and NULL in the row.
    EXPECT_FALSE(recorded.mobileMoneyNumber().hasValue());
    // Selling the whole stock is allowed: 4 - 4 leaves 0.
    EXPECT_EQ(stockOf(rice.id()), 0);
    EXPECT_EQ(stockOf(oil.id()), 9);

    const auto row = database().ready().query(
        "SELECT items, customer_phone, mobile_money_number, cashier_id, business_id FROM sales");
    ASSERT_EQ(row.size(), 1u);
    // Both sides are parsed before they are compared, so the spacing of the stored text does not
    // matter.
    EXPECT_EQ(Json::parse(row[0]["items"].text()),
              Json::parse(
                  R"([{"productId":")" + rice.id()
                  + R"(","productName":"Riz","quantity":4,"unitPrice":1500,"subtotal":6000},)"
                  + R"({"productId":")" + oil.id()
                  + R"(","productName":"Huile","quantity":1,"unitPrice":2000,"subtotal":2000}])"));
    EXPECT_EQ(row[0]["customer_phone"].text(), "+225 07 00 00 00");
    EXPECT_TRUE(row[0]["mobile_money_number"].isNull());
    EXPECT_EQ(row[0]["cashier_id"].text(), "cashier-1");
    EXPECT_EQ(row[0]["business_id"].text(), kBusiness);

    const std::vector<Sale> listed = sales_->findAll(kBusiness);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id(), recorded.id());
    EXPECT_EQ(listed[0].items(), recorded.items());
}

TEST_F(SaleUseCasesTest, RefusalsWriteNothing)
{
    const Product rice = addProduct("Riz", 1500, 1000, 5);
    const Product gone = addProduct("Ancien", 100, 50, 5);
    // The copy in hand keeps its id and name after the removal, so a line can still be built for a
    // product that is no longer live.
    products_->remove(gone.id());

    struct Case
    {
        const char *what;
        CreateSaleInput sale;
        const char *message;
    };
    // A zero subtotal is refused for the total it gives, not as a bad line, hence the message
    // about the total. In the deleted product case the first line is good and must not be taken
    // out either. Two lines of 3 each fit a stock of 5 alone, but together they ask for 6.
    const Case cases[] = {
        {"no lines", input({}), "Le total de la vente est invalide"},
        {"only a zero subtotal", input({line(rice, 1, 0)}), "Le total de la vente est invalide"},
        {"no subtotal", input({line(rice, 1, Field<Json>())}), "Sous-total invalide pour Riz"},
        {"negative subtotal", input({line(rice, 1, -1)}), "Sous-total invalide pour Riz"},
        {"unreadable subtotal", input({line(rice, 1, "abc")}), "Sous-total invalide pour Riz"},
        {"deleted product", input({line(rice, 1, 1500), line(gone, 1, 100)}),
         "Product Ancien not found"},
        {"too many", input({line(rice, 6, 9000)}), "Insufficient stock for Riz"},
        {"two lines over the stock together", input({line(rice, 3, 4500), line(rice, 3, 4500)}),
         "Insufficient stock for Riz"},
        {"quantity 0", input({line(rice, 0, 1500)}), "La quantité doit être positive"},
        {"negative quantity", input({line(rice, -2, 1500)}), "La quantité doit être positive"},
    };
    // The cases share one product, which works only because each refusal leaves its stock at 5 for
    // the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.sale), c.message);
    }
    EXPECT_EQ(stockOf(rice.id()), 5);
}

// A product that cannot be read is not an unknown product: the sale tells the failed read,
// logged once, and writes nothing.
TEST_F(SaleUseCasesTest, AFailedReadOfAProductIsToldAsSuchAndWritesNothing)
{
    struct Case
    {
        const char *what;
        // Breaks the reading of the product "Riz", or of every product.
        std::vector<std::string> damage;
        // What the read logs as its cause.
        const char *cause;
        // Where the stock is still kept, and how the table is made whole again.
        const char *table;
        // Run in order after the checks, so that the next case starts from an empty products table
        // that can be written again.
        std::vector<std::string> repair;
    };
    // The first case writes a negative price straight into the row, past the rules of Product, so
    // the read fails when the product is built. The second puts a view in the table's place: abs()
    // of the smallest 64-bit integer has no positive counterpart, so the database itself fails the
    // statement.
    const Case cases[] = {
        {"a row that breaks a rule",
         {"UPDATE products SET price = -1 WHERE name = 'Riz'"},
         "Le prix ne peut pas être négatif",
         "products",
         {"DELETE FROM products"}},
        {"a statement that fails",
         {"ALTER TABLE products RENAME TO products_kept",
          "CREATE VIEW products AS SELECT *, abs(-9223372036854775807 - 1) AS broken FROM "
          "products_kept"},
         "integer overflow",
         "products_kept",
         {"DROP VIEW products", "ALTER TABLE products_kept RENAME TO products",
          "DELETE FROM products"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both products are added before the damage, as they go into the table that it breaks. The
        // oil comes first in the sale, so a line ahead of the unreadable one is there to be left
        // alone.
        const Product oil = addProduct("Huile", 2000, 1200, 5);
        const Product rice = addProduct("Riz", 1500, 1000, 5);
        for (const std::string &sql : c.damage) {
            database().ready().execute(sql);
        }
        captureLog(common::LogLevel::Error);
        try {
            useCase().execute(input({line(oil, 1, 2000), line(rice, 1, 1500)}));
            ADD_FAILURE() << "no error";
        } catch (const std::exception &error) {
            EXPECT_STREQ(error.what(), "Erreur récupération produit");
        }
        // ElementsAre with a single matcher also fixes the number of lines: a second logged error
        // would fail the test.
        EXPECT_THAT(logLines(), ::testing::ElementsAre(::testing::AllOf(
                                    ::testing::StartsWith("[ERROR] Erreur récupération produit "),
                                    ::testing::HasSubstr(c.cause))));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales"), 0);
        // Read from the table that still holds the rows, since in the second case products is a
        // view that cannot be relied on.
        EXPECT_EQ(
            scalar(std::string("SELECT stock FROM ") + c.table + " WHERE id = '" + oil.id() + "'"),
            5);
        for (const std::string &sql : c.repair) {
            database().ready().execute(sql);
        }
    }
}

// Bad input raises ValidationError, while a lack of stock raises a plain runtime_error outside the
// DomainError family, so callers can tell the two apart by type.
TEST_F(SaleUseCasesTest, ErrorKinds)
{
    const Product rice = addProduct("Riz", 1500, 1000, 1);
    EXPECT_THROW(useCase().execute(input({line(rice, 1, Field<Json>())})), ValidationError);
    EXPECT_THROW(useCase().execute(input({line(rice, 0, 1)})), ValidationError);
    try {
        useCase().execute(input({line(rice, 2, 3000)}));
        FAIL() << "no error";
    } catch (const DomainError &) {
        // This clause stands before the one for runtime_error so that a DomainError ends here and
        // cannot pass for the plain error.
        FAIL() << "a plain error was expected";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Insufficient stock for Riz");
    }
    try {
        // Both the quantity and the subtotal are wrong. The context names the quantity, which
        // shows that it is checked first.
        useCase().execute(input({line(rice, 0, Field<Json>())}));
        FAIL() << "no error";
    } catch (const ValidationError &error) {
        EXPECT_EQ(error.context(), Json::parse(R"({"quantity":0})"));
    }
}

TEST_F(SaleUseCasesTest, ZeroSubtotalLinePassesBesideAPositiveOne)
{
    const Product rice = addProduct("Riz", 1500, 1000, 5);
    const Product gift = addProduct("Sachet", 0, 0, 5);
    // A null subtotal counts as 0 and passes because the other line makes the total positive. A
    // field with no value is refused instead, as in RefusalsWriteNothing.
    const Sale sale = useCase().execute(input({line(rice, 2, 3000), line(gift, 1, nullptr)}));
    EXPECT_EQ(sale.total(), Field<double>(3000));
    EXPECT_EQ(sale.items().at(1).subtotal, 0);
    EXPECT_EQ(stockOf(gift.id()), 4);
}

// Two lines of one product within its stock take out both quantities.
TEST_F(SaleUseCasesTest, TwoLinesOfOneProductWithinTheStock)
{
    const Product rice = addProduct("Riz", 1500, 1000, 5);
    // The second line has to be checked against what the first leaves: 5 - 2 = 3, just enough for
    // its 3 units.
    useCase().execute(input({line(rice, 2, 3000), line(rice, 3, 4500)}));
    EXPECT_EQ(stockOf(rice.id()), 0);
}

// A failure after the sale row is written (here the second take-out, refused by the database)
// undoes the sale and the take-outs already made.
TEST_F(SaleUseCasesTest, FailureAfterTheSaleRowRollsEverythingBack)
{
    const Product rice = addProduct("Riz", 1500, 1000, 5);
    const Product oil = addProduct("Huile", 2000, 1200, 5);
    // The trigger fires for the oil only. The rice comes first in the sale, so its 2 units are
    // already out when RAISE(ABORT) fails the oil's update, and the stock of 5 below proves that
    // they came back.
    database().ready().execute(
        "CREATE TRIGGER refuse_oil BEFORE UPDATE OF stock ON products WHEN OLD.id = '" + oil.id()
        + "' BEGIN SELECT RAISE(ABORT, 'stock verrouillé'); END");

    const std::string message = refusal(input({line(rice, 2, 3000), line(oil, 1, 2000)}));
    EXPECT_THAT(message, ::testing::HasSubstr("stock verrouillé"));
    EXPECT_EQ(stockOf(rice.id()), 5);
    EXPECT_THAT(sales_->findAll(kBusiness), IsEmpty());

    database().ready().execute("DROP TRIGGER refuse_oil");
    // The same sale passes once the trigger is gone, so the failed attempt left nothing behind
    // that blocks a later one.
    useCase().execute(input({line(rice, 2, 3000), line(oil, 1, 2000)}));
    EXPECT_EQ(stockOf(rice.id()), 3);
    EXPECT_EQ(stockOf(oil.id()), 4);
}

// Two processes over one file sell the last unit at the same moment: one sale, one refusal.
TEST_F(SaleUseCasesTest, TwoProcessesRacingForTheLastUnit)
{
    // The values serve both as the exit codes of the children and as indexes into outcomes.
    enum Outcome { Sold = 0, Refused = 1, Other = 2 };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round has its own product with a single unit, so an earlier round's sale cannot
        // decide this one.
        const Product rice = addProduct("Riz " + std::to_string(round), 1500, 1000, 1);
        // No connection may cross the fork: each child opens the file itself.
        database().close();

        // The pipe is a starting gate: nothing is written to it, and the children wait in read
        // until the last write end is closed.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t children[2];
        for (pid_t &child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // A child must drop its own copy of the write end, or its read would never reach
                // the end of the file.
                close(gate[1]);
                char byte;
                [[maybe_unused]] const auto n = read(gate[0], &byte, 1);
                int outcome = Other;
                try {
                    storage::DatabaseService own(dir_);
                    auto products = std::make_shared<storage::ProductRepositoryLocalImpl>(own);
                    auto sales = std::make_shared<storage::SaleRepositoryLocalImpl>(own);
                    CreateSaleUseCase create(
                        sales, products, std::make_shared<storage::TillRepositoryLocalImpl>(own),
                        std::make_shared<storage::StockMovementRepositoryLocalImpl>(own),
                        std::make_shared<storage::DatabaseTransactionRunner>(own));
                    create.execute(input({line(rice, 1, 1500)}));
                    outcome = Sold;
                } catch (const std::exception &error) {
                    // Only the message about missing stock is a proper refusal. Another error,
                    // such as a locked database, becomes Other and fails the counts below.
                    outcome = std::string(error.what()) == "Insufficient stock for " + rice.name()
                                  ? Refused
                                  : Other;
                }
                // _exit leaves without the destructors, exit handlers and fixture teardown
                // inherited from the parent, which still needs its test data.
                _exit(outcome);
            }
        }
        close(gate[0]);
        close(gate[1]); // both children start now
        int outcomes[3] = {0, 0, 0};
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            // A code above 2 lands in the last slot and does not run past the array.
            ++outcomes[std::min(WEXITSTATUS(status), 2)];
        }
        EXPECT_EQ(outcomes[Sold], 1);
        EXPECT_EQ(outcomes[Refused], 1);
        EXPECT_EQ(stockOf(rice.id()), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales WHERE items LIKE '%" + rice.id() + "%'"), 1);
    }
}

TEST_F(SaleUseCasesTest, ListingByRangeOrAll)
{
    const Product rice = addProduct("Riz", 1500, 1000, 10);
    const Sale first = useCase().execute(input({line(rice, 1, 1500)}));
    const Sale second = useCase().execute(input({line(rice, 1, 1500)}));
    EXPECT_EQ(sales_->findAll(kBusiness).size(), 2u);
    // Both ends of the range count, so a range of one instant finds the first sale. The second is
    // found too when both were recorded at the same instant, hence the two possible sizes.
    EXPECT_EQ(sales_->findByDateRange(*first.createdAt(), *first.createdAt(), kBusiness).size(),
              first.createdAt() == second.createdAt() ? 2u : 1u);
    EXPECT_THAT(sales_->findAll("bus_other"), IsEmpty());
}

} // namespace
} // namespace tilva::domain::test
