// A product's stock is the sum of its movements: every sale, correction and pulled movement
// adds one, and the stock column always agrees with the sum.
#include "UseCaseTestSupport.h"

#include "domain/CreateSaleUseCase.h"
#include "domain/UpdateProductUseCase.h"
#include "storage/Schema.h"

#include <gmock/gmock.h>

#include <regex>
#include <set>
#include <string>

namespace tilva::domain::test {
namespace {

// Runs the real use cases and repositories on a temporary database. The helpers build sales and
// movements, and cachesApart() closes most tests as the check that the stock column still equals
// the sum of the movements.
class StockMovementsTest : public UseCaseTest
{
protected:
    // Builds a new use case at each call over the fixture's shared repositories, so what carries
    // over from one sale to the next is what the database holds.
    CreateSaleUseCase sales()
    {
        return CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_);
    }

    // The unit price is fixed at 100 and the subtotal follows from it: a quantity of 3 gives 300.
    // The quantity is therefore the one figure a test has to choose.
    static CreateSaleLine line(const Product &product, double quantity)
    {
        return {.productId = product.id(),
                .productName = product.name(),
                .quantity = quantity,
                .unitPrice = 100,
                .subtotal = Json(100 * quantity)};
    }

    CreateSaleInput sale(std::vector<CreateSaleLine> lines)
    {
        return {.items = std::move(lines),
                .paymentMethod = "cash",
                .cashierId = "cashier-1",
                .businessId = kBusiness};
    }

    // Every product whose stock column differs from the sum of its movements.
    std::int64_t cachesApart()
    {
        // Products without a movement are left out by the EXISTS: they have no sum to compare
        // with, and their column stands alone. A result of 0 means that each product with
        // movements agrees with its sum.
        return scalar("SELECT COUNT(*) FROM products p WHERE EXISTS (SELECT 1 FROM "
                      "stock_movements m WHERE m.product_id = p.id) AND p.stock != (SELECT "
                      "SUM(delta) FROM stock_movements m WHERE m.product_id = p.id)");
    }

    // A movement as another till would have recorded it. The id is chosen by the caller, so a test
    // can send the same movement twice or aim at an existing opening; the instant serves as both
    // creation and update time, and the update time decides between two copies.
    StockMovement pulled(const std::string &id, const Product &product, double delta,
                         std::string_view kind, common::Instant at)
    {
        return StockMovement({.id = id,
                              .businessId = kBusiness,
                              .productId = product.id(),
                              .delta = delta,
                              .kind = std::string(kind),
                              .tillId = std::string("till-other"),
                              .createdAt = at,
                              .updatedAt = at});
    }
};

// Ids are UUIDs of version 7, unique, and those made in a later millisecond sort after.
TEST(MovementIdTest, IdsAreUniqueTimeOrderedUuids)
{
    // The fixed 7 is the UUID version digit, and the class [89ab] holds the four values the
    // standard variant bits allow.
    const std::regex form(
        "mvt_[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    std::string earlierMax;
    for (int round = 0; round < 3; ++round) {
        // The clock moves past the millisecond of every id made before.
        const common::Instant started = common::now();
        // Waits in a loop until the clock shows another instant; otherwise a round could begin in
        // the millisecond where the last one ended, and the order between the two would not be
        // guaranteed.
        while (common::now() == started) {
        }
        std::set<std::string> made;
        // Many of these 500 ids share a millisecond. Their order inside a round is not checked,
        // only that none repeats, in this round or an earlier one.
        for (int i = 0; i < 500; ++i) {
            const std::string id = newMovementId();
            EXPECT_TRUE(std::regex_match(id, form)) << id;
            EXPECT_TRUE(seen.insert(id).second) << id;
            made.insert(id);
        }
        // The set is sorted, so comparing the largest id of the last round with the smallest of
        // this one covers every pair between them. In the first round the empty text sorts before
        // any id.
        EXPECT_LT(earlierMax, *made.begin());
        earlierMax = *made.rbegin();
    }
}

TEST_F(StockMovementsTest, ASaleWritesOneMovementPerLineAndARefusedSaleNone)
{
    // Rice is sold on two separate lines: 10 - 3 - 2 leaves 5, and oil goes from 2 to 1. The two
    // rice lines must stay two movements and not be merged into one of -5.
    const Product rice = addProduct("Riz", 100, 60, 10);
    const Product oil = addProduct("Huile", 100, 60, 2);
    const Sale sold = sales().execute(sale({line(rice, 3), line(oil, 1), line(rice, 2)}));

    std::vector<std::string> seen;
    // Each movement becomes one text of kind, delta and source, such as "opening 10 -", so the
    // whole list is compared at once. The cast to int loses nothing here because the quantities
    // are whole.
    for (const StockMovement &m : movements_->findByProduct(rice.id())) {
        const StockMovementInit &f = m.fields();
        seen.push_back(f.kind + " " + std::to_string(static_cast<int>(f.delta)) + " "
                       + f.sourceId.valueOr(std::string("-")));
        if (f.kind == "sale") {
            EXPECT_EQ(f.tillId, Field<std::string>(tills_->local().id()));
            EXPECT_EQ(f.cashierId, Field<std::string>("cashier-1"));
        }
    }
    // The product opened with the stock it held before its first movement.
    EXPECT_THAT(seen, ::testing::UnorderedElementsAre("opening 10 -", "sale -3 " + sold.id(),
                                                      "sale -2 " + sold.id()));
    EXPECT_EQ(stockOf(rice.id()), 5);
    EXPECT_EQ(stockOf(oil.id()), 1);

    // Above the stock of one line: neither the sale nor any of its movements is written.
    const std::int64_t before = scalar("SELECT COUNT(*) FROM stock_movements");
    // The rice line would fit, but oil has 1 left and 2 are asked for. A sale written in part
    // would show as rice at 4 or as an extra movement.
    EXPECT_THROW(sales().execute(sale({line(rice, 1), line(oil, 2)})), std::runtime_error);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements"), before);
    EXPECT_EQ(stockOf(rice.id()), 5);
    EXPECT_EQ(cachesApart(), 0);
}

TEST_F(StockMovementsTest, TheStockFieldOfTheProductDialogWritesACorrection)
{
    const Product rice = addProduct("Riz", 100, 60, 10);
    UpdateProductUseCase update(products_, images_, movements_, tills_, transactions_);
    // The dialog gives the stock wanted, not the change, so each delta counts from the step
    // before: 10 to 7 is -3, 7 to 7 is 0, 7 to 12 is +5.
    const struct
    {
        double typed;
        double expectedDelta;
    } steps[] = {{7, -3}, {7, 0}, {12, 5}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.typed);
        const std::size_t before = movements_->findByProduct(rice.id()).size();
        const auto updated = update.execute(rice.id(), {.name = "Riz long", .stock = step.typed});
        ASSERT_TRUE(updated);
        EXPECT_EQ(updated->stock(), Field<double>(step.typed));
        const auto movements = movements_->findByProduct(rice.id());
        // Saving the dialog with the stock unchanged must leave the history as it was, without a
        // movement of 0.
        if (step.expectedDelta == 0) {
            EXPECT_EQ(movements.size(), before);
            continue;
        }
        // Reads the last element, so this relies on findByProduct listing the newest movement at
        // the end.
        const StockMovementInit &last = movements.back().fields();
        EXPECT_EQ(last.kind, "adjustment");
        EXPECT_EQ(last.delta, step.expectedDelta);
        EXPECT_EQ(last.reason, Field<std::string>("Correction"));
    }
    EXPECT_EQ(products_->findById(rice.id())->name(), "Riz long");
    EXPECT_EQ(cachesApart(), 0);
}

TEST_F(StockMovementsTest, PulledMovementsAddUpAndANegativeSumIsKept)
{
    const Product rice = addProduct("Riz", 100, 60, 1);
    // This sale also creates the opening movement: +1 and -1 bring the stock to 0 before anything
    // is pulled.
    sales().execute(sale({line(rice, 1)}));
    const common::Instant now = common::now();
    // The opening's id is derived from the product's id, so openings from several tills meet on
    // one row and replace each other instead of adding up.
    const std::string opening = openingMovementId(rice.id());

    // Another till sold the last unit too, offline; its movement arrives twice.
    movements_->upsert(pulled("mvt_other_sale", rice, -1, kMovementSale, now));
    // The same id counts once: 1 - 1 - 1 gives -1, where counting the copy again would give -2.
    // The sum is not raised to 0 either.
    movements_->upsert(pulled("mvt_other_sale", rice, -1, kMovementSale, now));
    EXPECT_EQ(stockOf(rice.id()), -1);
    // An older opening from elsewhere changes nothing; a newer one is everyone's.
    movements_->upsert(pulled(opening, rice, 40, kMovementOpening, now - std::chrono::hours(1)));
    // Had the older opening of 40 been taken, the stock would be 40 - 2 = 38.
    EXPECT_EQ(stockOf(rice.id()), -1);
    movements_->upsert(pulled(opening, rice, 12, kMovementOpening, now + std::chrono::hours(1)));
    // The newer opening replaces the 1 and both sales still count: 12 - 1 - 1 = 10.
    EXPECT_EQ(stockOf(rice.id()), 10);
    // The stock the product record carries is for tills without movements.
    ProductInit record = products_->findById(rice.id())->init();
    record.stock = 99;
    // The record is made the newest on purpose, so its 99 is not passed over merely for being old:
    // the sum wins over the stock of even a newer record.
    record.updatedAt = now + std::chrono::hours(2);
    products_->upsert(Product(std::move(record)));
    EXPECT_EQ(stockOf(rice.id()), 10);
    EXPECT_EQ(cachesApart(), 0);
}

TEST_F(StockMovementsTest, TheUpgradeOpensEveryProductWithTheStockItHeld)
{
    // A database of the version before movements, holding two products.
    {
        // This service lives only inside the block, so it is gone before the fixture's own
        // service, which opens at its first query, reads the folder and runs the upgrade.
        storage::DatabaseService old(dir_);
        // With these rows gone, the next opening takes the migrations from 7 on as not yet applied
        // and runs them again.
        old.ready().execute("DELETE FROM schema_migrations WHERE version >= 7");
        old.ready().execute("DROP TABLE stock_movements");
        old.ready().execute(
            "INSERT INTO products (id, name, price, stock, business_id) VALUES "
            "('prod_a', 'Savon', 250, 12, 'bus_1700000000000'), ('prod_b', 'Sel', 100, 0, NULL)");
    }
    // Two openings for two products: the one with a stock of 0 and no business receives its
    // opening too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements"), 2);
    EXPECT_EQ(scalar("SELECT delta FROM stock_movements WHERE id = 'mvt_open_prod_a' AND kind = "
                     "'opening' AND product_id = 'prod_a'"),
              12);
    // The opening created by the upgrade is recorded under this database's own till.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE id = 'mvt_open_prod_b' AND "
                     "till_id = (SELECT id FROM tills WHERE is_local)"),
              1);
    EXPECT_EQ(cachesApart(), 0);
}

} // namespace
} // namespace tilva::domain::test
