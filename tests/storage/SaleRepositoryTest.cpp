/*
 * Checks how sales are stored and read back, on a real database file reached from two sides. The
 * repository writes sales whose columns are then read with plain SQL through raw, and raw plants
 * rows the repository would not write (damaged, marked deleted, or with unknown line members) that
 * the repository must then read. Sales marked deleted need the trigger sales_never_updated dropped
 * first, since it stands in the way of the UPDATE. The last test uses no database and compares
 * parseSaleItems with the general JSON reader.
 */
#include "StorageTestSupport.h"

#include "storage/ReadError.h"
#include "storage/SaleItemsText.h"
#include "storage/SaleRepositoryLocalImpl.h"

#include <algorithm>
#include <cmath>

#include <memory>

namespace tilva::storage::test {

namespace {

using domain::Sale;
using domain::SaleLine;
using ::testing::ElementsAre;

common::Instant at(const char *iso)
{
    return common::parseIso(iso);
}

// The tests share one sample sale and compare lists by their ids, so an expected result names both
// the rows and their order.
class SaleRepositoryTest : public StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The database is made ready before raw opens its file: some tests insert through raw
        // before any repository call, and the sales table must exist by then.
        database().ready();
        raw = std::make_unique<RawDb>(dbFile());
    }

    // The figures agree, as a sale requires: 2 × 1500 = 3000, plus 500.5, makes 3500.5. Other
    // tests count on this total, on the two lines and on cashier_1, so a change here reaches them.
    // The update time equals the creation time, which lets a test see whether a stored time came
    // from the sale or from the clock.
    static Sale sale(const std::string &id, const char *created,
                     const std::string &business = "bus_1", const std::string &method = "cash")
    {
        return Sale({.id = id,
                     .items = {SaleLine{"prod_1", "Riz", 2, 1500, 3000},
                               SaleLine{"prod_2", "Sucre", 1, 500.5, 500.5}},
                     .total = 3500.5,
                     .paymentMethod = method,
                     .customerName = nullptr,
                     .customerPhone = "0700000000",
                     .cashierId = "cashier_1",
                     .mobileMoneyNumber = nullptr,
                     .businessId = business,
                     .createdAt = at(created),
                     .updatedAt = at(created)});
    }

    // Keeps the order of the list, so ElementsAre on the result checks the sorting as well as the
    // content.
    static std::vector<std::string> ids(const std::vector<Sale> &sales)
    {
        std::vector<std::string> out;
        for (const auto &s : sales) {
            out.push_back(s.id());
        }
        return out;
    }

    // The expression is SQL, so one comparison can cover several columns joined with '/'. A NULL
    // operand would turn the whole joined text into NULL, which is why columns that may be empty
    // are asked about with IS NULL. The id is pasted between quotes and must hold none itself.
    std::string column(const std::string &id, const std::string &expression)
    {
        return raw->scalar("SELECT " + expression + " FROM sales WHERE id = '" + id + "'");
    }

    SaleRepositoryLocalImpl repo{database()};
    // Filled in SetUp and not here, because the members are built before the database file has
    // been made ready.
    std::unique_ptr<RawDb> raw;
};

TEST_F(SaleRepositoryTest, SaveInsertsWithTheTimeOfTheSaveAndAnswersTheSaleUnchanged)
{
    const Sale given = sale("sale_1", "2025-03-01T09:30:00.000Z");
    // Kept as ISO text to be compared with the stored text: with a fixed width and one time zone,
    // the order of the texts is the order of the times.
    const auto before = common::toIso(common::now());
    const Sale answered = repo.save(given);
    EXPECT_EQ(answered.toJSON(), given.toJSON());
    EXPECT_EQ(answered.updatedAt(), at("2025-03-01T09:30:00.000Z"));
    // The stored time is that of the save, while the sale handed back still shows its own time of
    // March 2025.
    EXPECT_GE(column("sale_1", "updated_at"), before);
    EXPECT_EQ(column("sale_1", "created_at"), "2025-03-01T09:30:00.000Z");
    // The text is compared byte for byte: member order, no spaces, and whole numbers without a
    // decimal part (1500, but 500.5).
    EXPECT_EQ(column("sale_1", "items"),
              R"([{"productId":"prod_1","productName":"Riz","quantity":2,"unitPrice":1500,)"
              R"("subtotal":3000},{"productId":"prod_2","productName":"Sucre","quantity":1,)"
              R"("unitPrice":500.5,"subtotal":500.5}])");
    // typeof shows that the mark is stored as the integer 0; a text '0' would look the same in the
    // joined result.
    EXPECT_EQ(column("sale_1", "typeof(is_deleted) || ':' || is_deleted || '/' || total || '/' || "
                               "(customer_name IS NULL) || '/' || customer_phone"),
              "integer:0/3500.5/1/0700000000");

    const auto found = repo.findById("sale_1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->items(), given.items());
    EXPECT_EQ(found->paymentMethod(), "cash");
    EXPECT_TRUE(found->customerName().isNull());
    EXPECT_TRUE(found->mobileMoneyNumber().isNull());
    EXPECT_EQ(found->createdAt(), given.createdAt());
}

// A sale is written once: a second save of its id is refused, and a pulled copy of a held sale,
// live or deleted by an older version, leaves it as it was first stored.
TEST_F(SaleRepositoryTest, AHeldSaleIsNeverChangedBySaveOrUpsert)
{
    repo.save(sale("sale_1", "2025-03-01T09:30:00.000Z"));
    repo.save(sale("sale_2", "2025-03-01T09:30:00.000Z"));
    // A row an older version marked deleted, written past the guard.
    raw->exec("DROP TRIGGER sales_never_updated");
    raw->exec("UPDATE sales SET is_deleted = 1 WHERE id = 'sale_2'");
    // Read from the row before the attempts, since updated_at holds the time of the save and
    // cannot be written here as a constant.
    const std::string held = column("sale_1", "payment_method || '/' || updated_at");

    // The two writes refuse in different ways: save raises, while upsert returns quietly and
    // leaves the row alone. The attempts carry another payment method, so an overwrite would show
    // as "card".
    EXPECT_THROW(repo.save(sale("sale_1", "2025-04-01T00:00:00.000Z", "bus_1", "card")),
                 std::exception);
    EXPECT_NO_THROW(repo.upsert(sale("sale_1", "2025-04-01T00:00:00.000Z", "bus_1", "card")));
    EXPECT_EQ(column("sale_1", "payment_method || '/' || updated_at"), held);
    // Pulling a live copy does not bring the deleted row back either: its mark stays 1 and its
    // method stays "cash".
    EXPECT_NO_THROW(
        repo.upsert(sale("sale_2", "2025-05-01T00:00:00.000Z", "bus_1", "mobile-money")));
    EXPECT_EQ(column("sale_2", "payment_method || '/' || is_deleted"), "cash/1");
    EXPECT_EQ(raw->scalar("SELECT COUNT(*) FROM sales"), "2");
}

TEST_F(SaleRepositoryTest, UpsertInsertsWithTheSalesOwnTimesAndNotDeleted)
{
    // The two times differ, so a swap of the columns would show, and so would the clock's time
    // that save puts into updated_at. The sale comes in marked deleted and without a payment
    // method; the row must hold 0 and NULL.
    Sale remote = Sale({.id = "sale_r",
                        .items = {SaleLine{"prod_1", "Riz", 1, 100, 100}},
                        .total = 100,
                        .businessId = "bus_1",
                        .createdAt = at("2025-02-01T00:00:00.000Z"),
                        .updatedAt = at("2025-02-03T00:00:00.000Z"),
                        .isDeleted = true});
    repo.upsert(remote);
    EXPECT_EQ(column("sale_r", "created_at || '/' || updated_at || '/' || is_deleted || '/' || "
                               "(payment_method IS NULL)"),
              "2025-02-01T00:00:00.000Z/2025-02-03T00:00:00.000Z/0/1");
    // No stored method reads as "cash".
    EXPECT_EQ(repo.findById("sale_r")->paymentMethod(), "cash");
}

TEST_F(SaleRepositoryTest, ListsAreNewestFirstWithinTheirBusinessAndDateRangeIncludesBothEnds)
{
    // For the range from 2 March to 3 March at midnight, s2 lies on the start and s3 on the end,
    // both included; s4 is one millisecond too late and s1 a day too early. s5 and s6 fall inside
    // the range but are left out, one for its business and the other for its deletion mark. The
    // ids do not follow the times, as s5 and s6 are older than s3.
    repo.save(sale("s1", "2025-03-01T00:00:00.000Z"));
    repo.save(sale("s2", "2025-03-02T00:00:00.000Z", "bus_1", "card"));
    repo.save(sale("s3", "2025-03-03T00:00:00.000Z"));
    repo.save(sale("s4", "2025-03-03T00:00:00.001Z"));
    repo.save(sale("s5", "2025-03-02T12:00:00.000Z", "bus_2"));
    repo.save(sale("s6", "2025-03-02T13:00:00.000Z"));
    // Deleted by an older version, past the guard.
    raw->exec("DROP TRIGGER sales_never_updated");
    raw->exec("UPDATE sales SET is_deleted = 1 WHERE id = 's6'");

    EXPECT_THAT(ids(repo.findAll("bus_1")), ElementsAre("s4", "s3", "s2", "s1"));
    EXPECT_THAT(ids(repo.findByDateRange(at("2025-03-02T00:00:00.000Z"),
                                         at("2025-03-03T00:00:00.000Z"), "bus_1")),
                ElementsAre("s3", "s2"));
    EXPECT_THAT(ids(repo.findByPaymentMethod("card", "bus_1")), ElementsAre("s2"));
    EXPECT_THAT(ids(repo.findByCashier("cashier_1", "bus_1")), ElementsAre("s4", "s3", "s2", "s1"));
    EXPECT_TRUE(repo.findByCashier("cashier_2", "bus_1").empty());
    // The four are s1 to s4: the count leaves out the deleted s6 and the other business as the
    // lists do.
    EXPECT_EQ(repo.count("bus_1"), 4);
}

TEST_F(SaleRepositoryTest, FiguresUseTheRangeOnlyWhenBothEndsAreGiven)
{
    repo.save(sale("s1", "2025-03-01T00:00:00.000Z"));
    repo.save(sale("s2", "2025-03-05T00:00:00.000Z"));
    repo.save(sale("s3", "2025-03-09T00:00:00.000Z"));
    const auto start = at("2025-03-05T00:00:00.000Z");
    const auto end = at("2025-03-09T00:00:00.000Z");

    // Revenue and count are checked together, as both must apply the same rule to the range.
    struct Case
    {
        std::optional<common::Instant> start, end;
        double revenue;
        std::int64_t count;
    };
    // A lone end is ignored, giving all three sales: 3 × 3500.5 = 10501.5. With both ends s2 and
    // s3 remain, on the bounds themselves: 7001. The last case starts after the newest sale and
    // still gives three, which shows that the lone start is not applied at all.
    for (const Case &c :
         {Case{std::nullopt, std::nullopt, 3 * 3500.5, 3}, Case{start, std::nullopt, 3 * 3500.5, 3},
          Case{std::nullopt, end, 3 * 3500.5, 3}, Case{start, end, 2 * 3500.5, 2},
          Case{end + std::chrono::milliseconds(1), std::nullopt, 3 * 3500.5, 3}}) {
        EXPECT_DOUBLE_EQ(repo.getTotalRevenue("bus_1", c.start, c.end), c.revenue);
        EXPECT_EQ(repo.getCount("bus_1", c.start, c.end), c.count);
    }
    EXPECT_DOUBLE_EQ(repo.getTotalRevenue("bus_2", std::nullopt, std::nullopt), 0);
    // Here both ends are given, one millisecond after the newest sale and later, so the range does
    // apply and finds nothing; that answers 0 and not an error.
    EXPECT_EQ(
        repo.getCount("bus_1", end + std::chrono::milliseconds(1), end + std::chrono::hours(1)), 0);
}

TEST_F(SaleRepositoryTest, FindChangesFrom1970ListsDeletedOnesOldestChangeFirst)
{
    // upsert is used because it keeps the sale's own update time, by which the changes are sorted;
    // save would store the time of the save in all three rows.
    repo.upsert(sale("s1", "2025-03-05T00:00:00.000Z"));
    repo.upsert(sale("s2", "2025-03-01T00:00:00.000Z"));
    repo.upsert(sale("s3", "2025-03-03T00:00:00.000Z", "bus_2"));
    // Deleted by an older version, past the guard.
    raw->exec("DROP TRIGGER sales_never_updated");
    // The mark alone is changed, so s2 keeps its update time of 1 March and comes before s1, the
    // reverse of the order in which they were stored.
    raw->exec("UPDATE sales SET is_deleted = 1 WHERE id = 's2'");

    const auto changes = repo.findChanges(common::fromMillis(0), "bus_1");
    EXPECT_THAT(ids(changes), ElementsAre("s2", "s1"));
    EXPECT_EQ(changes[0].isDeleted(), true);
    EXPECT_EQ(changes[1].isDeleted(), false);
}

TEST_F(SaleRepositoryTest, ADamagedRowIsLeftOutWithOneLogLineAndTheOthersAreListed)
{
    repo.save(sale("s1", "2025-03-01T00:00:00.000Z"));
    repo.save(sale("s5", "2025-03-05T00:00:00.000Z"));
    struct Damage
    {
        const char *id;
        const char *items;
        double total;
        const char *error;
    };
    // One row for each way a sale can fail to be rebuilt: no lines, text that is not JSON, and a
    // total of 6 against lines that add up to 5. The last text in a row is what the log line must
    // contain.
    const Damage damaged[] = {
        {"bad_empty", "[]", 0, "Une vente doit contenir au moins un article"},
        {"bad_json", "[{\"productId\":", 10, "parse error"},
        {"bad_total",
         R"([{"productId":"p","productName":"x","quantity":1,"unitPrice":5,"subtotal":5}])", 6,
         "Le total ne correspond pas à la somme des articles"},
    };
    for (const Damage &d : damaged) {
        // Inserted with SQL because the repository takes Sale objects, which these rows cannot
        // become. The values are pasted between quotes, so the texts in the table must hold no
        // single quote.
        raw->exec(std::string("INSERT INTO sales (id, total, items, business_id, created_at, "
                              "updated_at, is_deleted) VALUES ('")
                  + d.id + "', " + std::to_string(d.total) + ", '" + d.items
                  + "', 'bus_1', '2025-03-03T00:00:00.000Z', '2025-03-03T00:00:00.000Z', 0)");
    }
    // The capture begins after the rows are in place, and findAll runs once before the count,
    // hence one line per damaged row.
    captureLog(common::LogLevel::Error);
    EXPECT_THAT(ids(repo.findAll("bus_1")), ElementsAre("s5", "s1"));
    for (const Damage &d : damaged) {
        SCOPED_TRACE(d.id);
        const std::string prefix
            = std::string("[ERROR] Ligne illisible ignorée (table sales, id ") + d.id + ")";
        EXPECT_EQ(countLines(prefix), 1);
        bool named = false;
        for (const auto &line : logLines()) {
            // rfind with position 0 matches at the start of the line only, so the reason must
            // stand in the very line that names this table and id.
            named = named || (line.rfind(prefix, 0) == 0 && line.find(d.error) != line.npos);
        }
        EXPECT_TRUE(named);
        // A list can leave a row out, but a lookup by id has no others to give: it raises, so that
        // a damaged sale is not taken for an unknown one.
        EXPECT_THROW(repo.findById(d.id), ReadError);
    }
    // One line for each of the three lookups by id in the loop above.
    EXPECT_EQ(countLines("[ERROR] Erreur récupération vente "), 3);
    EXPECT_THAT(ids(repo.findByDateRange(at("2025-03-01T00:00:00.000Z"),
                                         at("2025-03-05T00:00:00.000Z"), "bus_1")),
                ElementsAre("s5", "s1"));
    // A damaged sale is still counted where only the rows are counted.
    EXPECT_EQ(repo.count("bus_1"), 5);
}

// The reads of fewer columns (the figures', the keys') check what the whole reading checks: a
// row it leaves out, whichever column is damaged, they leave out too, and they keep the others.
TEST_F(SaleRepositoryTest, ReadsOfFewerColumnsLeaveOutTheRowsTheWholeReadLeavesOut)
{
    repo.save(sale("s1", "2025-03-01T00:00:00.000Z"));
    repo.save(sale("s5", "2025-03-05T00:00:00.000Z"));
    const char *goodLines
        = R"([{"productId":"p","productName":"x","quantity":1,"unitPrice":5,"subtotal":5}])";
    // Like the table of the test before, with the update time added as a column that can be
    // damaged.
    struct Damage
    {
        const char *id;
        const char *items;
        double total;
        const char *updatedAt;
    };
    // The lines and the total of bad_update agree (5 and 5), so its unreadable time is the one
    // reason to leave it out. A reading that skipped that column would wrongly keep the row.
    const Damage damaged[] = {
        {"bad_empty", "[]", 0, "2025-03-03T00:00:00.000Z"},
        {"bad_json", "[{\"productId\":", 10, "2025-03-03T00:00:00.000Z"},
        {"bad_total", goodLines, 6, "2025-03-03T00:00:00.000Z"},
        {"bad_update", goodLines, 5, "hier"},
    };
    for (const Damage &d : damaged) {
        raw->exec(std::string("INSERT INTO sales (id, total, items, business_id, created_at, "
                              "updated_at, is_deleted, cashier_id) VALUES ('")
                  + d.id + "', " + std::to_string(d.total) + ", '" + d.items
                  + "', 'bus_1', '2025-03-03T00:00:00.000Z', '" + d.updatedAt + "', 0, 'c1')");
    }
    captureLog(common::LogLevel::Error);
    const auto from = at("2025-03-01T00:00:00.000Z");
    const auto to = at("2025-03-05T00:00:00.000Z");
    EXPECT_THAT(ids(repo.findByDateRange(from, to, "bus_1")), ElementsAre("s5", "s1"));
    // The reduced sales must still carry what is checked below: total, creation time and lines
    // with their product ids.
    const auto light = repo.findByDateRangeForFigures(from, to, "bus_1");
    EXPECT_THAT(ids(light), ElementsAre("s5", "s1"));
    EXPECT_EQ(light[0].total(), 3500.5);
    EXPECT_EQ(light[0].createdAt(), to);
    EXPECT_EQ(light[0].items().size(), 2u);
    EXPECT_EQ(light[0].items()[1].productId, "prod_2");

    domain::SaleSummary summary;
    // One call fills the summary and gives the keys, and both must pass over the damaged rows: 2
    // sales and 2 × 3500.5 = 7001. The empty fourth argument is the place of the function that the
    // hint test passes.
    const auto keys = repo.findKeys("bus_1", from, to, {}, &summary, {}, 10);
    std::vector<std::int64_t> keyed;
    for (const domain::SaleKey &k : keys) {
        keyed.push_back(k.key);
        EXPECT_EQ(k.lines, 2);
    }
    std::vector<std::string> found;
    // The keys lead back to the full sales, newest first like the lists, which ties the two steps
    // of a keyed read together.
    for (const domain::KeyedSale &k : repo.findByKeys(keyed)) {
        found.push_back(k.sale.id());
    }
    EXPECT_THAT(found, ElementsAre("s5", "s1"));
    EXPECT_EQ(summary.count, 2);
    EXPECT_EQ(summary.total, 2 * 3500.5);
}

// A hint lets the scan leave unread the sales that do not hold it, but never one whose lines
// hold a character that lower-cases into a letter of the hint.
TEST_F(SaleRepositoryTest, AHintedScanOffersTheLettersThatLowerCaseIntoAscii)
{
    // Stores a sale with a single line, so that its product name decides whether a hint matches;
    // the sample sale lends just its creation time.
    const auto named = [&](const std::string &id, const std::string &name) {
        Sale s = sale(id, "2025-03-01T00:00:00.000Z");
        repo.save(Sale({.id = id,
                        .items = {SaleLine{"prod_1", name, 1, 100, 100}},
                        .total = 100,
                        .paymentMethod = "cash",
                        .businessId = "bus_1",
                        .createdAt = s.createdAt(),
                        .updatedAt = s.createdAt()}));
    };
    named("s1", "Poids 5\u212A");
    named("s2", "Sel \u0130ode");
    named("s3", "Riz");
    // "riz" holds an i, which the dotted capital lower-cases into.
    const struct
    {
        const char *hint;
        std::vector<std::string> offered;
    } cases[] = {
        {"5k", {"s1"}}, {"5K", {"s1"}}, {"sel i", {"s2"}}, {"riz", {"s2", "s3"}}, {"v", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hint);
        std::vector<std::string> offered;
        // Being offered is not yet a match: "riz" brings s2 although its name has no r or z,
        // because the hint may let through too much but must not lose a sale. The function records
        // what it is offered and accepts it.
        repo.findKeys(
            "bus_1", std::nullopt, std::nullopt,
            [&](std::string_view id, const std::vector<std::string_view> &) {
                offered.emplace_back(id);
                return true;
            },
            nullptr, c.hint);
        // The order and number of offers are left open: repeats are dropped, and std::unique
        // removes neighbours only, so the sort has to come first.
        std::sort(offered.begin(), offered.end());
        offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
        EXPECT_EQ(offered, c.offered);
    }
}

TEST_F(SaleRepositoryTest, StoredLinesKeepTheirFiveMembersAsNumbersAndTheOthersAsTheyCame)
{
    // The row is odd in several columns at once: the quantity is the text "3", the creation time
    // is NULL and the deletion mark is 2. The figures still agree once the text is read as a
    // number, 3 × 10 = 30, so the sale can be built.
    raw->exec(R"(INSERT INTO sales (id, total, items, payment_method, business_id, created_at,
        updated_at, is_deleted) VALUES ('s1', 30, '[{"productId":"p1","productName":"Thé",
        "quantity":"3","unitPrice":10,"subtotal":30,"extra":true}]', '', 'bus_1', NULL,
        '2025-01-01T00:00:00.000Z', 2))");
    const auto before = common::now();
    // findChanges is the read that also gives deleted sales, which this row counts as: a mark of 2
    // reads as true.
    const auto sales = repo.findChanges(common::fromMillis(0), "bus_1");
    ASSERT_EQ(sales.size(), 1u);
    const Sale &s = sales.front();
    EXPECT_THAT(s.items(),
                ElementsAre(SaleLine{"p1", "Thé", 3, 10, 30, Json::parse(R"({"extra":true})")}));
    EXPECT_EQ(s.paymentMethod(), "cash");
    // A missing creation time is filled with the time of the reading, so it cannot be earlier than
    // the moment taken before it.
    EXPECT_GE(*s.createdAt(), before);
    EXPECT_EQ(s.isDeleted(), true);
}

// A newer till writes members this one does not know into the lines; every read keeps them,
// in their order, and a write hands them on.
TEST_F(SaleRepositoryTest, LineMembersOfANewerTillSurviveEveryReadAndWrite)
{
    // Written in the form the repository itself writes, without spaces and with the five known
    // members first, because the copy's column is compared with this same text at the end.
    const std::string items
        = R"([{"productId":"p1","productName":"Riz","quantity":2,"unitPrice":1500,)"
          R"("subtotal":3000,"remise":{"taux":5,"motif":["fidélité"]},"lot":"A12"},)"
          R"({"productId":"p2","productName":"Sucre","quantity":1,"unitPrice":500,)"
          R"("subtotal":500,"offert":false}])";
    raw->exec("INSERT INTO sales (id, total, items, payment_method, business_id, created_at, "
              "updated_at, is_deleted) VALUES ('s1', 3500, '"
              + items
              + "', 'cash', 'bus_1', '2025-03-01T00:00:00.000Z', "
                "'2025-03-01T00:00:00.000Z', 0)");
    // Holds what is left of each line once the five known members are taken out; members inside
    // "remise" stay nested.
    const std::vector<Json> others = {Json::parse(R"({"remise":{"taux":5,"motif":["fidélité"]},)"
                                                  R"("lot":"A12"})"),
                                      Json::parse(R"({"offert":false})")};
    const auto othersOf = [](const Sale &sale) {
        std::vector<Json> found;
        for (const SaleLine &line : sale.items()) {
            found.push_back(line.others);
        }
        return found;
    };
    const auto first = repo.findFirst("bus_1", std::nullopt, std::nullopt, 10);
    ASSERT_EQ(first.size(), 1u);
    // Four ways of reading the same row; findByKeys gets the key that findFirst returned. On an
    // empty result at(0) throws, which fails the test instead of reading past the end.
    const std::vector<Sale> read = {*repo.findById("s1"), repo.findAll("bus_1").at(0),
                                    first[0].sale, repo.findByKeys({first[0].key}).at(0).sale};
    for (const Sale &sale : read) {
        EXPECT_EQ(othersOf(sale), others);
    }
    // The copy needs a new id, since a second save of s1 would be refused. All else, unknown
    // members included, passes through init() into the new sale.
    domain::SaleInit copy = read[0].init();
    copy.id = "s2";
    repo.save(Sale(std::move(copy)));
    EXPECT_EQ(column("s2", "items"), items);
}

// The lines are read by a quick reader for the form the system writes and by the full JSON
// reader for anything else; both must read every text the same way.
TEST(SaleItemsTextTest, EveryTextReadsAsTheJsonReaderReadsIt)
{
    // Valid but awkward texts: spaces between tokens, a member given twice, escaped characters, a
    // byte order mark, elements that are not objects, and -0. 9007199254740993 is 2^53 + 1, which
    // a double cannot hold, so both readers must round alike; 1e-99999999999999999999 is too small
    // for a double.
    const char *texts[] = {
        R"([{"productId":"p1","productName":"Riz","quantity":2,"unitPrice":1500,"subtotal":3000}])",
        R"( [ { "productId" : "p1" , "quantity" : 1.5e2 , "extra" : "x", "n": -0 } ,{}] )",
        R"([{"productId":"p\"1","productName":"Thé","quantity":"3","unitPrice":true,"subtotal":null}])",
        R"([{"productId":7,"productName":"Café","quantity":-0,"unitPrice":0.1,"subtotal":1E-3}])",
        R"([{"productId":"a","productId":"b","quantity":1,"quantity":2}])",
        R"([{"quantity":12345678901234567890,"unitPrice":1e300,"subtotal":9007199254740993}])",
        R"([{"productName":"Lait","extra":{"a":[1,2]},"quantity":[1]}, 5, "x", null])",
        R"([{"productName":"x\u00e9\n","quantity":1}])",
        "\xEF\xBB\xBF[{\"productId\":\"p1\",\"quantity\":1}]",
        R"([{"productId":"p1","quantity":-0,"subtotal":1e-99999999999999999999}])",
        R"({"productId":"p1"})",
        "[]",
    };
    // Plain == is not enough in two cases: NaN differs from itself, and 0 equals -0. The sign is
    // therefore compared as well.
    const auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        // The expected lines come from the general reader, so the table needs no results of its
        // own. A text that holds an object instead of an array leaves the list empty, and
        // parseSaleItems must then give no lines too.
        std::vector<SaleLine> expected;
        const Json parsed = Json::parse(text);
        if (parsed.is_array()) {
            for (const Json &element : parsed) {
                expected.push_back(SaleLine::fromJSON(element));
            }
        }
        const std::vector<SaleLine> lines = parseSaleItems(text);
        // Stops the test on a difference in length, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].productId, expected[i].productId);
            EXPECT_EQ(lines[i].productName, expected[i].productName);
            EXPECT_TRUE(same(lines[i].quantity, expected[i].quantity)) << lines[i].quantity;
            EXPECT_TRUE(same(lines[i].unitPrice, expected[i].unitPrice)) << lines[i].unitPrice;
            EXPECT_TRUE(same(lines[i].subtotal, expected[i].subtotal)) << lines[i].subtotal;
        }
    }
    // Texts the quick reader must not accept on its own: an unclosed array, a leading zero, a
    // comma before the bracket, a point without digits, a raw tab in a string, text after the
    // array, a number too large for a double, and a cut UTF-8 character. The error must be the
    // JSON library's own type.
    for (const char *broken : {"[{\"productId\":\"p1\"", "[{\"quantity\":01}]", "[1,]",
                               "[{\"quantity\":1.}]", "[{\"productId\":\"a\tb\"}]", "[] x",
                               "[{\"quantity\":1e400}]", "[{\"productName\":\"\xC3\"}]"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(parseSaleItems(broken), Json::exception);
    }
    EXPECT_TRUE(parseSaleItems("").empty());
}

} // namespace

} // namespace tilva::storage::test
