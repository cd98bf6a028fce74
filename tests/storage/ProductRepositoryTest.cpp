/*
 * Checks how products are stored in SQLite: the repository makes the calls and a raw connection on
 * the same file reads the rows back or breaks them on purpose. Deleting marks a row; lookups and
 * lists leave marked rows out, while the list of changes and upsert still reach them. Saving
 * stamps the current time, whereas an upsert keeps the times the record brings. A row that cannot
 * be turned into a product raises when asked for alone and is skipped in lists. The later tests
 * cover the barcode index and two tills taking stock from one file.
 */
#include "LogCapture.h"
#include "StorageTestSupport.h"

#include "domain/DomainError.h"
#include "storage/ProductRepositoryLocalImpl.h"
#include "storage/ReadError.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace tilva::storage::test {

namespace {

using domain::Product;
using domain::ProductChanges;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const common::Instant kCreated = common::parseIso("2025-03-01T09:30:00.000Z");
// Lies in the past, so a test can tell whether the repository kept this time or put in its own.
const common::Instant kUpdated = common::parseIso("2025-03-02T10:00:00.000Z");

class ProductRepositoryTest : public StorageTest
{
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        database().ready();
        raw = std::make_unique<RawDb>(dbFile());
    }

    // The barcode is "600" followed by the id, so prod_1 gets "600prod_1" and products with
    // different ids never share one. Price and cost stay at 1500 and 1000, which the stock value
    // test relies on.
    static Product product(const std::string &id, const std::string &name, double stock = 5,
                           domain::Field<std::string> category = "Boissons",
                           const std::string &business = "bus_1")
    {
        return Product({.id = id,
                        .name = name,
                        .price = 1500,
                        .cost = 1000,
                        .stock = stock,
                        .category = std::move(category),
                        .barcode = "600" + id,
                        .image = "",
                        .businessId = business,
                        .createdAt = kCreated,
                        .updatedAt = kUpdated});
    }

    static std::vector<std::string> names(const std::vector<Product> &products)
    {
        std::vector<std::string> out;
        for (const auto &p : products) {
            out.push_back(p.name());
        }
        return out;
    }

    // Reads deleted rows as well, and gives "NULL" when no row has the id, which the stock cases
    // rely on.
    std::string column(const std::string &id, const std::string &name)
    {
        return raw->scalar("SELECT " + name + " FROM products WHERE id = '" + id + "'");
    }

    ProductRepositoryLocalImpl repo{database()};
    std::unique_ptr<RawDb> raw;
};

TEST_F(ProductRepositoryTest, SaveWritesTheRowAndAnswersTheStoredRecord)
{
    const auto before = common::now();
    const Product saved = repo.save(product("prod_1", "Riz 5 kg"));
    // The record's creation time is kept, but its update time is replaced by the time of saving.
    EXPECT_EQ(saved.createdAt(), kCreated);
    ASSERT_TRUE(saved.updatedAt().hasValue());
    EXPECT_GE(*saved.updatedAt(), before);
    EXPECT_EQ(saved.isDeleted(), false);

    EXPECT_EQ(column("prod_1", "created_at"), "2025-03-01T09:30:00.000Z");
    // The answer and the row must carry the same instant, so save cannot read the clock once for
    // each.
    EXPECT_EQ(column("prod_1", "updated_at"), common::toIso(*saved.updatedAt()));
    // Flags and whole amounts are stored as numbers, never as the texts "false" or "1500.0".
    EXPECT_EQ(column("prod_1", "typeof(is_deleted) || ':' || is_deleted"), "integer:0");
    // The record holds the stock as a double, yet 5 is stored as an integer, while price and cost
    // come back as reals, 1500.0 and 1000.0. The last slash is followed by the empty image.
    EXPECT_EQ(column("prod_1", "typeof(stock) || ':' || stock"), "integer:5");
    EXPECT_EQ(column("prod_1", "price || '/' || cost || '/' || business_id || '/' || image"),
              "1500.0/1000.0/bus_1/");

    const auto found = repo.findById("prod_1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->toJSON(), saved.toJSON());
    EXPECT_EQ(found->price(), 1500.0);
    EXPECT_EQ(found->category(), "Boissons");
}

TEST_F(ProductRepositoryTest, SaveOfAnIdAlreadyStoredIsLoggedAndRaised)
{
    repo.save(product("prod_1", "Riz"));
    // The row stays in the table after this, so its id is still taken. Save only inserts, and the
    // second one breaks the unique constraint instead of reviving the product.
    repo.remove("prod_1");
    captureLog(common::LogLevel::Error);
    EXPECT_THROW(repo.save(product("prod_1", "Autre riz")), DatabaseError);
    EXPECT_EQ(countLines("[ERROR] Erreur sauvegarde produit SQLite: UNIQUE constraint failed"), 1);
}

TEST_F(ProductRepositoryTest, FindAllOrdersByteWiseWithinItsBusinessAndSkipsDeleted)
{
    // Byte order puts the capitals A and B (0x41, 0x42) before the small a and z (0x61, 0x7a), and
    // É last, as its UTF-8 form starts with 0xC3.
    for (const auto &[id, name] :
         std::vector<std::pair<std::string, std::string>>{{"p1", "abricot"},
                                                          {"p2", "Éclair"},
                                                          {"p3", "Banane"},
                                                          {"p4", "zeste"},
                                                          {"p5", "Ananas"}}) {
        repo.save(product(id, name));
    }
    // Both "Aaa" names would sort ahead of "Ananas", so a row that slipped through the filters
    // would show at the head of the list.
    repo.save(product("p6", "Aaa supprimé"));
    repo.remove("p6");
    repo.save(product("p7", "Aaa ailleurs", 5, "Boissons", "bus_2"));

    EXPECT_THAT(names(repo.findAll("bus_1")),
                ElementsAre("Ananas", "Banane", "abricot", "zeste", "Éclair"));
    EXPECT_THAT(names(repo.findAll("bus_2")), ElementsAre("Aaa ailleurs"));
    EXPECT_TRUE(repo.findAll("bus_3").empty());
    // The count follows the list: seven rows are stored, less the deleted one and the one of the
    // other business.
    EXPECT_EQ(repo.count("bus_1"), 5);
    EXPECT_EQ(repo.count("bus_3"), 0);
}

// Only live products of the asked business come back; unknown, repeated and odd ids (quotes,
// brackets, invalid UTF-8) neither fail the read nor match anything else.
TEST_F(ProductRepositoryTest, FindByIdsAnswersTheLiveProductsOfTheBusinessAmongTheIds)
{
    repo.save(product("p1", "Riz"));
    repo.save(product("p2", "Sucre"));
    repo.save(product("p3", "Supprimé"));
    repo.remove("p3");
    repo.save(product("p4", "Ailleurs", 5, "Boissons", "bus_2"));
    // The quote and the bracket are the characters that end a string and an array in JSON, so an
    // id like this would break a list of ids put together without escaping.
    repo.save(product("p\"5]", "Guillemet"));

    // Of the eight ids, p3 is deleted, p4 belongs to the other business, one is unknown, one is
    // not valid UTF-8 and p1 comes twice. Three products remain.
    auto found = names(repo.findByIds(
        {"p1", "p3", "p4", "inconnu", "p1", "p\"5]", std::string("p\xff", 2), "p2"}, "bus_1"));
    // Sorted here so that the test does not rest on the order of the answer.
    std::sort(found.begin(), found.end());
    EXPECT_THAT(found, ElementsAre("Guillemet", "Riz", "Sucre"));
    EXPECT_THAT(names(repo.findByIds({"p4"}, "bus_2")), ElementsAre("Ailleurs"));
    // An empty list of ids gives no products, not all those of the business.
    EXPECT_TRUE(repo.findByIds({}, "bus_1").empty());
}

TEST_F(ProductRepositoryTest, LowStockIncludesTenAndCategoriesLeaveOutNullAndEmpty)
{
    repo.save(product("p1", "Onze", 11, "Boissons"));
    // One category is null and the next an empty string; both must stay out of the list of
    // categories.
    repo.save(product("p2", "Dix", 10, nullptr));
    repo.save(product("p3", "Neuf", 9, ""));
    repo.save(product("p4", "Zéro", 0, "Alimentation"));
    repo.save(product("p5", "Cinq", 5, "Boissons"));

    const auto low = repo.getLowStockProducts("bus_1");
    // Lowest stock first: 0, 5, 9, 10. The product with 11 is left out.
    EXPECT_THAT(names(low), ElementsAre("Zéro", "Cinq", "Neuf", "Dix"));
    // Listed by the query's stock <= 10, yet not low by the record's own stock < 10.
    EXPECT_FALSE(low.back().isLowStock());
    EXPECT_TRUE(low[2].isLowStock());
    // A null category comes back as null and is not turned into an empty string.
    EXPECT_EQ(low.back().category().state(), domain::Field<std::string>::State::Null);

    // Sorted and without repeats: two products share "Boissons".
    EXPECT_THAT(repo.getCategories("bus_1"), ElementsAre("Alimentation", "Boissons"));
    EXPECT_THAT(names(repo.findByCategory("Boissons", "bus_1")), ElementsAre("Cinq", "Onze"));
    // 1500 × (11 + 10 + 9 + 0 + 5)
    EXPECT_DOUBLE_EQ(repo.getTotalStockValue("bus_1"), 52500);
    // A business without products totals 0. The total above is reckoned at price; at cost the same
    // 35 units would give 35000.
    EXPECT_DOUBLE_EQ(repo.getTotalStockValue("bus_2"), 0);
}

TEST_F(ProductRepositoryTest, RemoveMarksDeletedAndAnswersTrueEvenForAnUnknownId)
{
    repo.save(product("prod_1", "Riz"));
    // ISO times of this fixed form sort as text in the order of time, so the strings can be
    // compared directly below.
    const auto before = common::toIso(common::now());
    EXPECT_TRUE(repo.remove("prod_1"));
    // True does not mean that a row was found; a caller who needs to know must look the product
    // up.
    EXPECT_TRUE(repo.remove("prod_inconnu"));
    EXPECT_EQ(column("prod_1", "typeof(is_deleted) || ':' || is_deleted"), "integer:1");
    // Removal renews the update time, which is what brings the deletion into the list of changes.
    EXPECT_GE(column("prod_1", "updated_at"), before);
    EXPECT_FALSE(repo.findById("prod_1"));
    // The row is marked, not erased.
    EXPECT_EQ(raw->scalar("SELECT COUNT(*) FROM products"), "1");
}

TEST_F(ProductRepositoryTest, UpdateWritesGivenFieldsKeepsAbsentOnesAndNullsNullOnes)
{
    repo.save(product("prod_1", "Riz", 5, "Boissons"));
    // A field can be given, null or absent. Price, stock and image are given; category is null and
    // must clear the column; name, cost and barcode are absent and must keep their values.
    const auto updated = repo.update(
        "prod_1",
        ProductChanges{.price = 2000, .stock = 7, .category = nullptr, .image = "data:x"});
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->name(), "Riz");
    EXPECT_EQ(updated->price(), 2000.0);
    EXPECT_EQ(updated->stock(), 7.0);
    EXPECT_EQ(updated->cost(), 1000.0);
    EXPECT_TRUE(updated->category().isNull());
    EXPECT_EQ(updated->barcode(), "600prod_1");
    EXPECT_EQ(updated->image(), "data:x");
    EXPECT_EQ(updated->businessId(), "bus_1");
    EXPECT_EQ(updated->createdAt(), kCreated);
    EXPECT_EQ(column("prod_1", "category IS NULL"), "1");
    EXPECT_EQ(column("prod_1", "is_deleted"), "0");
}

TEST_F(ProductRepositoryTest, UpdateOfADeletedOrUnknownIdAnswersNoneAndWritesNothing)
{
    repo.save(product("prod_1", "Riz"));
    repo.remove("prod_1");
    // Taken after the removal, which renews the update time itself, so a later difference could
    // come only from the updates.
    const std::string stamp = column("prod_1", "updated_at");
    EXPECT_FALSE(repo.update("prod_1", {.name = "Nouveau"}));
    EXPECT_FALSE(repo.update("prod_inconnu", {.name = "Nouveau"}));
    EXPECT_EQ(column("prod_1", "name || '/' || updated_at"), "Riz/" + stamp);
}

// The repository does not validate the changes, but it reads the row back in the same
// transaction: a row left unreadable fails that read, which undoes the write.
TEST_F(ProductRepositoryTest, AnUpdateLeavingAnUnreadableRowRaisesAndTheBrokenRowIsLeftOutOfLists)
{
    repo.save(product("prod_1", "Riz"));
    repo.save(product("prod_2", "Sucre"));
    // Kept to show afterwards that the refused price was undone.
    const std::string price = column("prod_1", "price");
    captureLog(common::LogLevel::Error);
    // The -5 is written first and then read back; a negative price cannot be read as a product, so
    // the error ends the transaction and the old price returns.
    EXPECT_THROW(repo.update("prod_1", {.price = -5}), ReadError);
    EXPECT_EQ(column("prod_1", "price"), price);
    // The failure is logged once, by the read, and not a second time under the update's own
    // message.
    EXPECT_EQ(countLines("[ERROR] Erreur récupération produit Le prix ne peut pas être négatif"),
              1);
    EXPECT_EQ(countLines("[ERROR] Erreur mise à jour produit"), 0);

    // Written past the repository, so nothing undoes it and the broken row stays for the reads
    // below.
    raw->exec("UPDATE products SET price = -5 WHERE id = 'prod_1'");
    EXPECT_THAT(names(repo.findAll("bus_1")), ElementsAre("Sucre"));
    EXPECT_EQ(countLines("[ERROR] Ligne illisible ignorée (table products, id prod_1) Le prix ne "
                         "peut pas être négatif"),
              1);
    // A single lookup raises where the lists skip the row, and the list of changes skips it too.
    EXPECT_THROW(repo.findById("prod_1"), ReadError);
    EXPECT_THAT(names(repo.findChanges(common::fromMillis(0), "bus_1")), ElementsAre("Sucre"));
}

TEST_F(ProductRepositoryTest, SearchTreatsPercentAsAWildcardOverNameBarcodeAndCategory)
{
    repo.save(product("p1", "Savon 50 g"));
    // Built by hand because the helper would derive the barcode from the id, and this one has to
    // contain 50.
    repo.save(Product({.id = "p2", .name = "Riz", .barcode = "1250", .businessId = "bus_1"}));
    repo.save(product("p3", "Huile", 5, "Promo 50"));
    repo.save(product("p4", "Sucre"));
    // One hit for each searched column: "Savon 50 g" by name, "Riz" by its barcode 1250 and
    // "Huile" by its category "Promo 50". Taken literally, "50%" would match none of them. The
    // answer is sorted by name.
    EXPECT_THAT(names(repo.search("50%", "bus_1")), ElementsAre("Huile", "Riz", "Savon 50 g"));
    // The case of plain letters is ignored.
    EXPECT_THAT(names(repo.search("SAVON", "bus_1")), ElementsAre("Savon 50 g"));
    EXPECT_TRUE(repo.search("savon", "bus_2").empty());
}

TEST_F(ProductRepositoryTest, ASearchTermOfAnyLengthGivesARealAnswer)
{
    // Two-byte letters after a one-byte one: a cut by bytes would split the 200th character.
    std::string name = "a";
    // Gives 301 characters in 601 bytes. A cut after 200 bytes would keep the "a", 99 whole
    // letters and half of the next.
    for (int i = 0; i < 300; ++i) {
        name += "é";
    }
    repo.save(product("p1", name));
    repo.save(product("p2", "Sucre"));
    std::string pasted = "a";
    // This makes 1,000,001 bytes, far over the 50,000 that SQLite allows a LIKE pattern by
    // default.
    for (int i = 0; i < 500000; ++i) {
        pasted += "é";
    }
    // Started after the saves, so a line in it can come only from the searches.
    tilva::testing::LogCapture log;
    // The stored name is much shorter than the pasted term and still matches, so only a leading
    // part of the term is compared.
    EXPECT_THAT(names(repo.search(pasted, "bus_1")), ElementsAre(name));
    EXPECT_TRUE(repo.search(std::string(1 << 20, 'x'), "bus_1").empty());
    // Found nothing, rather than failed.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ProductRepositoryTest, FindChangesFrom1970ListsDeletedOnesOldestChangeFirst)
{
    // Stored through upsert because save would replace these update times with the current one,
    // and the order tested here depends on them.
    repo.upsert(Product({.id = "p1",
                         .name = "Récent",
                         .businessId = "bus_1",
                         .createdAt = kCreated,
                         .updatedAt = common::parseIso("2025-05-01T00:00:00.000Z")}));
    repo.upsert(Product({.id = "p2",
                         .name = "Ancien supprimé",
                         .businessId = "bus_1",
                         .createdAt = kCreated,
                         .updatedAt = common::parseIso("2025-04-01T00:00:00.000Z"),
                         .isDeleted = true}));
    repo.upsert(Product({.id = "p3", .name = "Ailleurs", .businessId = "bus_2"}));

    // Oldest change first, so the deleted product of April comes before the live one of May.
    const auto changes = repo.findChanges(common::fromMillis(0), "bus_1");
    EXPECT_THAT(names(changes), ElementsAre("Ancien supprimé", "Récent"));
    EXPECT_EQ(changes[0].isDeleted(), true);
    // The starting instant is excluded: the product changed exactly then is not listed again.
    EXPECT_THAT(names(repo.findChanges(common::parseIso("2025-04-01T00:00:00.000Z"), "bus_1")),
                ElementsAre("Récent"));
}

TEST_F(ProductRepositoryTest, UpsertUpdatesAnyRowWithItsIdOrInsertsWithTheRecordsOwnTimes)
{
    repo.save(product("prod_1", "Riz"));
    // Upsert must find the row by its id although it is marked deleted; an insert would break the
    // unique constraint.
    repo.remove("prod_1");
    const common::Instant remote = common::parseIso("2025-06-01T08:00:00.000Z");

    Product received({.id = "prod_1",
                      .name = "Riz parfumé",
                      .price = 1800,
                      .stock = 3,
                      .category = nullptr,
                      .businessId = "bus_9",
                      .createdAt = remote,
                      .updatedAt = remote,
                      .isDeleted = false});
    // The answer is the record as received, with its own creation time, although the row keeps the
    // older one, as the next check shows.
    EXPECT_EQ(repo.upsert(received).toJSON(), received.toJSON());
    // The record overwrites the name, the business, the update time and the deletion mark, so the
    // product is live again. The creation time is still that of the first save, and the null
    // category clears the column.
    EXPECT_EQ(column("prod_1", "name || '/' || business_id || '/' || updated_at || '/' || "
                               "is_deleted || '/' || created_at || '/' || (category IS NULL)"),
              "Riz parfumé/bus_9/2025-06-01T08:00:00.000Z/0/2025-03-01T09:30:00.000Z/1");

    // A deletion received for a product not held here is stored as a marked row, with the times it
    // came with.
    Product gone({.id = "prod_2",
                  .name = "Sel",
                  .businessId = "bus_9",
                  .createdAt = kCreated,
                  .updatedAt = kUpdated,
                  .isDeleted = true});
    repo.upsert(gone);
    EXPECT_EQ(column("prod_2", "typeof(is_deleted) || ':' || is_deleted || '/' || created_at || "
                               "'/' || updated_at"),
              "integer:1/2025-03-01T09:30:00.000Z/2025-03-02T10:00:00.000Z");
    // Two rows: the first upsert updated one, the second inserted one.
    EXPECT_EQ(raw->scalar("SELECT COUNT(*) FROM products"), "2");
}

TEST_F(ProductRepositoryTest, BarcodeLookupAndStockUpdate)
{
    repo.save(product("prod_1", "Riz"));
    ASSERT_TRUE(repo.findByBarcode("600prod_1", "bus_1"));
    // A barcode counts within its own business only.
    EXPECT_FALSE(repo.findByBarcode("600prod_1", "bus_2"));
    EXPECT_FALSE(repo.findByBarcode("inconnu", "bus_1"));

    // Sets the stock to this value and does not add to it: 5 becomes 42, not 47.
    repo.updateStock("prod_1", 42);
    EXPECT_EQ(column("prod_1", "typeof(stock) || ':' || stock"), "integer:42");
    EXPECT_EQ(repo.findById("prod_1")->stock(), 42.0);
}

// A scan must not read the whole table: the planner answers it through the business and barcode
// index, among many products of two businesses.
TEST_F(ProductRepositoryTest, BarcodeLookupReadsThroughItsIndex)
{
    // Odd numbers go to bus_1 and even ones to bus_2, so prod_7 belongs to bus_1.
    for (int i = 0; i < 200; ++i) {
        repo.save(product("prod_" + std::to_string(i), "Produit " + std::to_string(i), 5,
                          "Boissons", i % 2 ? "bus_1" : "bus_2"));
    }
    DatabaseService &db = database().ready();
    std::string plan;
    // The repository's own statement is put behind EXPLAIN QUERY PLAN, so the plan belongs to the
    // SQL that a lookup runs. The barcode is bound first, then the business.
    for (const DbRow &row :
         db.query(std::string("EXPLAIN QUERY PLAN ") + ProductRepositoryLocalImpl::kFindByBarcode,
                  {"600prod_7", "bus_1"})) {
        plan += row["detail"].text() + "\n";
    }
    // Both columns must appear as equalities: an index used for the business alone would still go
    // through all its products.
    EXPECT_THAT(plan, HasSubstr("USING INDEX idx_products_business_barcode (business_id=? AND "
                                "barcode=?)"));
    EXPECT_EQ(repo.findByBarcode("600prod_7", "bus_1")->id(), "prod_7");
    EXPECT_FALSE(repo.findByBarcode("600prod_7", "bus_2"));
}

TEST_F(ProductRepositoryTest, TakingFromStockNeverGoesBelowZero)
{
    struct Case
    {
        const char *what;
        const char *id;
        double quantity;
        bool taken;
        const char *stockAfter;
    };
    // The cases run in order and share their products. For prod_1 the stock goes from 5 to 3, then
    // to 0, and the third request is refused at 0. The fraction leaves 4.5, so the column holds a
    // real where it held an integer.
    const Case cases[] = {
        {"part of it", "prod_1", 2, true, "integer:3"},
        {"all of it", "prod_1", 3, true, "integer:0"},
        {"more than is left", "prod_1", 1, false, "integer:0"},
        {"a fraction", "prod_2", 0.5, true, "real:4.5"},
        {"a deleted product", "prod_gone", 1, false, "integer:5"},
        {"an unknown id", "prod_none", 1, false, "NULL"},
    };
    repo.save(product("prod_1", "Riz"));
    repo.save(product("prod_2", "Sucre"));
    repo.save(product("prod_gone", "Ancien"));
    repo.remove("prod_gone");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Read before the call, to be compared when nothing is taken.
        const std::string stamped = column(c.id, "updated_at");
        EXPECT_EQ(repo.takeFromStock(c.id, c.quantity), c.taken);
        EXPECT_EQ(column(c.id, "typeof(stock) || ':' || stock"), c.stockAfter);
        if (!c.taken) {
            // A refusal leaves the update time alone, so the product does not turn up as changed.
            EXPECT_EQ(column(c.id, "updated_at"), stamped);
        }
    }
}

// Two tills over one file take the last unit at once, without any read before: the check and
// the take-out are one statement, so one of them gets it and the stock stays at zero.
TEST_F(ProductRepositoryTest, TwoTillsTakingTheLastUnitLeaveNoneBelowZero)
{
    // A race may not show at the first try, so it is repeated with a fresh product holding one
    // unit each time.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string id = "prod_" + std::to_string(round);
        repo.save(product(id, "Riz", 1));
        // A second service over the same folder has a connection of its own, as another till
        // would.
        DatabaseService other(dataDir());
        ProductRepositoryLocalImpl otherRepo(other);
        // Opened before the threads start, so that the race is between the two take-outs and not
        // with the opening.
        other.ready();
        std::atomic<bool> go = false;
        // Each thread writes its own element, and both are read only after the joins, so no lock
        // is needed.
        bool taken[2] = {false, false};
        std::thread first([&] {
            go.wait(false);
            taken[0] = repo.takeFromStock(id, 1);
        });
        std::thread second([&] {
            go.wait(false);
            taken[1] = otherRepo.takeFromStock(id, 1);
        });
        // A thread already waiting is woken by the notification; one that comes later sees true
        // and does not wait.
        go = true;
        go.notify_all();
        first.join();
        second.join();
        // Exactly one till got the unit: two successes would mean that it was sold twice, two
        // failures that it was lost.
        EXPECT_NE(taken[0], taken[1]);
        EXPECT_EQ(column(id, "stock"), "0");
    }
}

TEST_F(ProductRepositoryTest, StoredRowsMapWithTheirNullsAndDefaults)
{
    // Written directly to get what save would not write: a creation time without "T" or zone, and
    // no update time.
    raw->exec("INSERT INTO products (id, name, price, stock, cost, category, barcode, image, "
              "business_id, created_at, updated_at, is_deleted) VALUES ('p1', 'Brut', 5, 2, 0, "
              "NULL, NULL, NULL, 'bus_1', '2025-03-01 09:30:00', NULL, 0)");
    // Taken before the lookup, because a missing update time is filled in at the moment of
    // reading.
    const auto before = common::now();
    const auto found = repo.findById("p1");
    ASSERT_TRUE(found);
    // Nulls stay null and do not become empty strings, so a later write can keep the difference.
    EXPECT_TRUE(found->category().isNull());
    EXPECT_TRUE(found->barcode().isNull());
    EXPECT_TRUE(found->image().isNull());
    EXPECT_EQ(found->price(), 5.0);
    // The column default's form reads as local time; a missing time reads as now.
    EXPECT_EQ(found->createdAt(), common::fromLocal(2025, 3, 1, 9, 30));
    // Unlike a cashier's, whose missing update time stays null.
    EXPECT_GE(*found->updatedAt(), before);
    EXPECT_EQ(found->isDeleted(), false);
}

} // namespace

} // namespace tilva::storage::test
