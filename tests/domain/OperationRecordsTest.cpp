// Sales and stock movements are written once and name who made them, where and when; the
// journal reads them, with the raises of the till's counters a restore leaves behind.
#include "UseCaseTestSupport.h"

#include "domain/CreateSaleUseCase.h"
#include "domain/Journal.h"
#include "domain/JournalSources.h"
#include "domain/UpdateProductUseCase.h"
#include "storage/Backup.h"
#include "storage/CashierRepositoryLocalImpl.h"

#include <gmock/gmock.h>

namespace tilva::domain::test {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// Fixture that adds the users' repository over the same database as the others. Its helpers build
// a new use case or journal at each call, so what passes from one step to the next is in the
// database and not in those objects.
class OperationRecordsTest : public UseCaseTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the repository made next is built on the fixture's
        // database.
        UseCaseTest::SetUp();
        cashiers_ = std::make_shared<storage::CashierRepositoryLocalImpl>(database());
    }

    CreateSaleUseCase sales() { return {sales_, products_, tills_, movements_, transactions_}; }
    UpdateProductUseCase updates()
    {
        return {products_, images_, movements_, tills_, transactions_};
    }

    // Sells at 100 a unit whatever the product's own price, with the subtotal following the
    // quantity: 2 units give 200. The user id is passed on as it is and needs no user row; some
    // tests rely on that.
    Sale sell(const Product &product, double quantity, const std::string &cashier = "cashier-1")
    {
        return sales().execute({.items = {{.productId = product.id(),
                                           .productName = product.name(),
                                           .quantity = quantity,
                                           .unitPrice = 100,
                                           .subtotal = Json(100 * quantity)}},
                                .paymentMethod = "cash",
                                .cashierId = cashier,
                                .businessId = kBusiness});
    }

    // Stores the user row from which the journal takes a name. An id that was not added here still
    // stands on records, but the journal shows no name for it.
    void addUser(const std::string &id, const std::string &name)
    {
        const common::Instant now = common::now();
        cashiers_->upsert({.id = id,
                           .username = name,
                           .role = std::string("cashier"),
                           .businessId = std::string(kBusiness),
                           .createdAt = now,
                           .updatedAt = now});
    }

    // Reads from two sources, the stock adjustments and the raises of counters, so a plain sale
    // gives no line here. Tills and users are passed beside the sources so that ids can be shown
    // as codes and names.
    Journal journal()
    {
        return Journal({stockAdjustmentSource(movements_, products_), counterRaiseSource(tills_)},
                       tills_, cashiers_);
    }

    std::shared_ptr<storage::CashierRepositoryLocalImpl> cashiers_;
};

// Each writer names the user, the till and the time: the sale, its movements, the opening a
// first movement makes, and the correction of the product dialog.
TEST_F(OperationRecordsTest, EveryRecordNamesWhoWhereAndWhen)
{
    const Product rice = addProduct("Riz", 100, 60, 10);
    // This instant and the one taken after the two writes bracket the times the records may carry.
    const common::Instant before = common::now();
    const Sale sold = sell(rice, 2, "cashier-awa");
    // The sale took the stock from 10 to 8, so setting it to 5 is a real change and makes an
    // adjustment. Another user does it, to show that the movement names its own writer and not the
    // seller.
    ASSERT_TRUE(updates().execute(rice.id(), {.name = "Riz", .stock = 5.0}, "admin-moussa"));
    const common::Instant after = common::now();
    const std::string till = tills_->local().id();

    const std::optional<Sale> stored = sales_->findById(sold.id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->cashierId(), Field<std::string>("cashier-awa"));
    EXPECT_EQ(stored->tillId(), Field<std::string>(till));
    EXPECT_GE(*stored->createdAt(), before);
    EXPECT_LE(*stored->createdAt(), after);

    std::vector<std::string> seen;
    for (const StockMovement &movement : movements_->findByProduct(rice.id())) {
        const StockMovementInit &m = movement.fields();
        // A movement without a user would show as "-", so the failure message tells which kind
        // lacks one.
        seen.push_back(m.kind + " " + m.cashierId.valueOr(std::string("-")));
        EXPECT_EQ(m.tillId, Field<std::string>(till)) << m.kind;
        // The lower bound leaves one millisecond of slack, the upper one none.
        EXPECT_GE(m.createdAt, before - 1ms) << m.kind;
        EXPECT_LE(m.createdAt, after) << m.kind;
    }
    // The order of the movements is not part of the rule. The opening bears the seller's name
    // because the sale was the product's first movement.
    EXPECT_THAT(seen, ::testing::UnorderedElementsAre("opening cashier-awa", "sale cashier-awa",
                                                      "adjustment admin-moussa"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE till_id IS NULL"), 0);
    // Times are stored as ISO-8601 UTC text with milliseconds.
    const std::string iso = " NOT GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]T[0-2][0-9]:"
                            "[0-5][0-9]:[0-5][0-9].[0-9][0-9][0-9]Z'";
    // The fragment starts with NOT GLOB, so the query counts the rows whose time does not have the
    // expected shape, and zero means that no row departs from it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales WHERE created_at" + iso), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE created_at" + iso), 0);
}

// Through the database itself, by this program or any other: a sale, a movement and a raise of
// a counter are neither changed nor deleted. The pull's newer opening still replaces the older.
TEST_F(OperationRecordsTest, TheDatabaseRefusesToChangeOrDeleteARecord)
{
    const Product rice = addProduct("Riz", 100, 60, 10);
    const Sale sold = sell(rice, 2);
    // A copy of the sale under another id, with number 9 while this till has given number 1,
    // stands for a pulled sale. Storing it raises the counter, which gives the statements on
    // counter_raises below a row to act on.
    sales_->upsert(Sale([&] {
        SaleInit pulled = sold.init();
        pulled.id = "sale_pulled";
        pulled.number = "C1-000009";
        return pulled;
    }()));
    // The id of an opening is derived from the product's id, so an opening coming from another
    // till has the same id and meets this one.
    const std::string opening = openingMovementId(rice.id());
    // Joins the columns the statements below try to change into one text, so a single comparison
    // shows a changed value or a missing row in the three tables. Each table must hold a row: in
    // SQL, joining with NULL gives NULL.
    const std::string held = "SELECT (SELECT group_concat(id || total || cashier_id) FROM sales) "
                             "|| (SELECT group_concat(id || delta || kind || updated_at) FROM "
                             "stock_movements) || (SELECT group_concat(from_value || to_value) "
                             "FROM counter_raises)";
    const std::string was = database().ready().query(held).at(0)[0].text();
    // The statements aim at rows that exist. An update or a delete that matches no row would run
    // without an error and prove nothing.
    const std::pair<const char *, storage::DbParams> refused[] = {
        {"UPDATE sales SET total = 1 WHERE id = ?", {sold.id()}},
        {"UPDATE sales SET is_deleted = TRUE", {}},
        {"DELETE FROM sales WHERE id = ?", {sold.id()}},
        {"UPDATE stock_movements SET delta = 0 WHERE kind = 'sale'", {}},
        {"UPDATE stock_movements SET kind = 'adjustment' WHERE id = ?", {opening}},
        // An opening is replaced only by a newer one.
        {"UPDATE stock_movements SET delta = 0 WHERE id = ?", {opening}},
        {"DELETE FROM stock_movements", {}},
        {"UPDATE counter_raises SET to_value = 1", {}},
        {"DELETE FROM counter_raises", {}},
    };
    for (const auto &[sql, params] : refused) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(database().execute(sql, params), std::exception);
    }
    // Compared after the whole list, so a statement that threw but still left a change behind
    // would be seen.
    EXPECT_EQ(database().ready().query(held).at(0)[0].text(), was);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM counter_raises"), 1);

    // One hour ahead makes this opening newer than the one held, which is what lets it take the
    // place of the older.
    const common::Instant later = common::now() + 1h;
    movements_->upsert(StockMovement({.id = opening,
                                      .businessId = kBusiness,
                                      .productId = rice.id(),
                                      .delta = 30,
                                      .kind = std::string(kMovementOpening),
                                      .tillId = std::string("till-other"),
                                      .createdAt = later,
                                      .updatedAt = later}));
    // The new opening of 30 less the 2 sold gives 28. The opening of 10 no longer counts, and the
    // sale stored as pulled took nothing from the stock, as it came without a movement.
    EXPECT_EQ(stockOf(rice.id()), 28);
}

// A restore of an older backup, then the pull of the sales made after it: the counter rises,
// once, and that raise is a record of its own. Numbers below the counter and other tills'
// sales raise nothing the journal lists.
TEST_F(OperationRecordsTest, ARestoreAndAPullRecordTheRaiseOfTheCounter)
{
    const Product rice = addProduct("Riz", 100, 60, 100);
    // These sales take numbers 1 to 3, so the backup below holds a counter at 3.
    for (int i = 0; i < 3; ++i) {
        sell(rice, 1);
    }
    // The folder is copied with the database closed; the next sale opens it again.
    database().close();
    const std::filesystem::path older = storage::backup::backupDataFolder(dir_);
    std::vector<Sale> sent;
    // Sales 4 and 5 are made after the backup. They are kept in memory because the restore removes
    // them from the database, as if they remained only with the other side of the synchronisation.
    for (int i = 0; i < 2; ++i) {
        sent.push_back(sell(rice, 1));
    }
    // Closed again, since the restore puts other files in the place of those in use.
    database().close();
    storage::backup::restore(dir_, older);
    // Selling moves the counter without recording a raise. After the restore it stands at 3 again
    // and no raise is held yet.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM counter_raises"), 0);

    const common::Instant pulledFrom = common::now();
    // Each sale is stored twice, as a repeated pull would do. The first time lifts the counter,
    // from 3 to 4 and then from 4 to 5; the second finds it already there and must record nothing.
    for (const Sale &sale : sent) {
        sales_->upsert(sale);
        sales_->upsert(sale);
    }
    SaleInit other = sent.back().init();
    // Another id is needed, or this would be the same sale coming back a third time.
    other.id = "sale_other_till";
    other.tillId = "till-other";
    other.number = "C2-000040";
    sales_->upsert(Sale(std::move(other)));
    // Numbers 4 and 5 came back with the pull, so the next is 6. Without the raise, number 4 would
    // be given a second time; if the other till's 40 counted here, the next would be 41.
    EXPECT_EQ(sell(rice, 1).number(), Field<std::string>("C1-000006"));

    std::vector<std::string> raises;
    // With neither a start nor an end, the raises of the whole history are read.
    for (const CounterRaise &raise : tills_->findRaises(std::nullopt, std::nullopt)) {
        raises.push_back(raise.tillId + " " + raise.sequence + " " + std::to_string(raise.from)
                         + "→" + std::to_string(raise.to));
        EXPECT_GE(raise.createdAt, pulledFrom);
    }
    const std::string till = tills_->local().id();
    // Two raises for four stores of this till's sales, the later one first.
    EXPECT_THAT(raises, ElementsAre(till + " sale 4→5", till + " sale 3→4"));
}

// The journal lists every source's entries newest first, names the till and the user, and
// keeps to the range and the business.
TEST_F(OperationRecordsTest, TheJournalReadsTheRecordsNewestFirstWithTheirNames)
{
    const Product rice = addProduct("Riz", 100, 60, 10);
    const Product oil = addProduct("Huile", 100, 60, 4);
    const Product elsewhere = addProduct("Savon", 100, 60, 4, "", "bus_other");
    // The only user stored: "cashier-gone", used below, has no row.
    addUser("cashier-awa", "awa");
    const std::string till = tills_->local().id();
    // The adjustments are dated back from one instant, so their order does not hang on how fast
    // the test runs.
    const common::Instant now = common::now();
    // The first three rows go from older to newer and the last is the oldest of all, so an answer
    // in the order of writing would fail. One row belongs to another business, one has a user
    // without a row and one a till that is not known.
    const struct
    {
        const Product &product;
        double delta;
        const char *reason;
        const char *cashier;
        std::string till;
        common::Instant at;
    } adjustments[] = {
        {rice, -3, "Correction", "cashier-awa", till, now - 3min},
        {oil, 2.5, "Correction", "cashier-gone", till, now - 2min},
        {elsewhere, 1, "Correction", "cashier-awa", till, now - 1min},
        {rice, 2, "Inventaire", "cashier-awa", "till-unknown", now - 72h},
    };
    for (const auto &a : adjustments) {
        movements_->record(StockMovement({.id = newMovementId(),
                                          .businessId = a.product.businessId().valueOr(""),
                                          .productId = a.product.id(),
                                          .delta = a.delta,
                                          .kind = std::string(kMovementAdjustment),
                                          .reason = std::string(a.reason),
                                          .cashierId = std::string(a.cashier),
                                          .tillId = a.till,
                                          .createdAt = a.at,
                                          .updatedAt = a.at}));
    }
    // No sale was made in this test, so the counter goes from 0 to 12. The raise is dated at the
    // call, later than the adjustments, and must therefore come first.
    tills_->raiseCounter(till, kSaleSequence, 12);

    // Puts an entry on one line as till, user, title, detail and reason. A name that was not found
    // leaves nothing between the bars, which makes its absence part of the comparison.
    const auto lines = [](const std::vector<JournalEntry> &entries) {
        std::vector<std::string> out;
        for (const JournalEntry &e : entries) {
            out.push_back(e.tillCode + "|" + e.userName + "|" + e.title + "|" + e.detail + "|"
                          + e.reason);
        }
        return out;
    };
    // A raise is nobody's act, so the place of the user is empty.
    const std::string raise = "C1||Compteur relevé|Tickets : de 0 à 12|Numéros déjà donnés, "
                              "retrouvés à la synchronisation après une restauration";
    // No start and no end, so the business alone limits what is read.
    const std::vector<JournalEntry> all = journal().read({.businessId = kBusiness});
    // Four of the five records come back, as "Savon" belongs to the other business. Quantities
    // carry their sign and a decimal comma, 2.5 being shown as "+2,5". A missing user or till
    // leaves its name empty but does not drop the entry.
    EXPECT_THAT(lines(all), ElementsAre(raise, "C1||Ajustement de stock|Huile : +2,5|Correction",
                                        "C1|awa|Ajustement de stock|Riz : -3|Correction",
                                        "|awa|Ajustement de stock|Riz : +2|Inventaire"));
    // Stops the test here if entries are missing, since the lines below reach into the list by
    // position.
    ASSERT_EQ(all.size(), 4u);
    // The id stays on the entry even when no name was found for it.
    EXPECT_EQ(all[1].cashierId, "cashier-gone");
    EXPECT_EQ(all[2].at, now - 3min);
    // A stock adjustment moves no money, so the entry has no amount, which is not the same as an
    // amount of zero.
    EXPECT_FALSE(all[2].amount);

    // Taken after the raise was written, so that the end of the range takes it in.
    const common::Instant later = common::now();
    // The last hour holds the raise and the adjustments of "Huile" and "Riz"; the one of 72 hours
    // ago is out of the range.
    EXPECT_EQ(journal().read({.businessId = kBusiness, .start = now - 1h, .end = later}).size(),
              3u);
    // A range that ends in the past keeps only the adjustment of 72 hours ago, so the end is
    // applied as well as the start.
    EXPECT_THAT(
        lines(journal().read({.businessId = kBusiness, .start = now - 96h, .end = now - 48h})),
        ElementsAre("|awa|Ajustement de stock|Riz : +2|Inventaire"));
}

} // namespace
} // namespace tilva::domain::test
