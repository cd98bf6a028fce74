// The till's numbers: gapless per till, kept or lost with their sale, never given twice, even
// after a restore of an older backup.
#include "UseCaseTestSupport.h"

#include "domain/CreateSaleUseCase.h"
#include "domain/DomainError.h"
#include "domain/UpdateTillUseCase.h"
#include "storage/Backup.h"

#include <gmock/gmock.h>

namespace tilva::domain::test {
namespace {

using ::testing::ElementsAre;

// Runs each pair both ways, from code and counter to text and from the text back to the counter.
TEST(TillNumberTest, NumbersAreWrittenAndReadBack)
{
    // The counter is padded to six digits, but six is a minimum: 1234567 is written in full, not
    // cut.
    const struct
    {
        const char *code;
        std::int64_t n;
        const char *number;
    } cases[] = {
        {"C1", 1, "C1-000001"},
        {"C1", 153, "C1-000153"},
        {"AB12", 999999, "AB12-999999"},
        {"C2", 1234567, "C2-1234567"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(saleNumber(c.code, c.n), c.number);
        EXPECT_EQ(numberSequence(c.number), c.n);
    }
    // Texts without a readable number give 0, which is no valid counter since numbering starts at
    // 1. The last one has a proper form, but its twenty digits do not fit in 64 bits.
    for (const char *unread : {"", "C1", "C1-", "C1-00a1", "000153", "C1-99999999999999999999"}) {
        SCOPED_TRACE(unread);
        EXPECT_EQ(numberSequence(unread), 0);
    }
    // A further part between the code and the digits does not hinder the reading.
    EXPECT_EQ(numberSequence("C1-AV-000007"), 7);
}

TEST(TillNumberTest, ATillHasALabelAndACodeOfOneToFourCapitalsOrDigits)
{
    // A null error marks a till that must be accepted; otherwise the exact message is expected.
    // The accented capital in the last case is refused as well: only A to Z and digits count.
    const struct
    {
        const char *label;
        const char *code;
        const char *error;
    } cases[] = {
        {"Caisse 1", "C1", nullptr},
        {"Comptoir", "ABCD", nullptr},
        {"Entrée", "7", nullptr},
        {"  ", "C1", "Le nom de la caisse est requis"},
        {"Caisse 1", "", "Le code de la caisse doit compter 1 à 4 lettres capitales ou chiffres"},
        {"Caisse 1", "c1", "Le code de la caisse doit compter 1 à 4 lettres capitales ou chiffres"},
        {"Caisse 1", "ABCDE",
         "Le code de la caisse doit compter 1 à 4 lettres capitales ou chiffres"},
        {"Caisse 1", "C-1",
         "Le code de la caisse doit compter 1 à 4 lettres capitales ou chiffres"},
        {"Caisse 1", "É1", "Le code de la caisse doit compter 1 à 4 lettres capitales ou chiffres"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.label) + " / " + c.code);
        // The constructor itself validates. Reaching the line after it means the till was
        // accepted, which is a failure if the case names an error.
        try {
            Till({.id = "till-1", .label = c.label, .code = c.code});
            EXPECT_EQ(c.error, nullptr);
        } catch (const ValidationError &error) {
            // Stops the test when a till that should be valid is refused, before its missing
            // message is compared.
            ASSERT_NE(c.error, nullptr);
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

class TillNumbersTest : public UseCaseTest
{
protected:
    // A new use case for each sale keeps no counter between calls, so the numbers have to come
    // from the stored till.
    CreateSaleUseCase useCase()
    {
        return CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_);
    }

    // One line at a unit price of 500. The quantity can be raised to go beyond the stock and
    // provoke a refusal.
    CreateSaleInput oneOf(const Product &product, double quantity = 1)
    {
        return {.items = {{.productId = product.id(),
                           .productName = product.name(),
                           .quantity = quantity,
                           .unitPrice = 500,
                           .subtotal = Json(500 * quantity)}},
                .paymentMethod = "cash",
                .cashierId = "cashier-1",
                .businessId = kBusiness};
    }

    // The numbers of the business's sales, oldest first, with "-" for a sale that has none.
    std::vector<std::string> storedNumbers()
    {
        std::vector<std::string> numbers;
        for (const Sale &sale : sales_->findAll(kBusiness)) {
            // Inserting at the front turns the order of findAll round, as it lists the latest sale
            // first.
            numbers.insert(numbers.begin(), sale.number().valueOr(std::string("-")));
        }
        return numbers;
    }
};

TEST_F(TillNumbersTest, SalesTakeTheNextNumberAndARefusedSaleUsesNone)
{
    // The stock of 3 is just enough for the three sales that succeed below.
    const Product bread = addProduct("Pain", 500, 300, 3);
    const Till till = tills_->local();
    EXPECT_EQ(till.code(), "C1");
    EXPECT_EQ(till.label(), "Caisse 1");

    const Sale first = useCase().execute(oneOf(bread));
    EXPECT_EQ(first.number(), Field<std::string>("C1-000001"));
    EXPECT_EQ(first.tillId(), Field<std::string>(till.id()));
    // After the first sale 2 are left, so 5 are refused. The next sale being C1-000002 shows that
    // the refusal gave its number back.
    EXPECT_THROW(useCase().execute(oneOf(bread, 5)), std::runtime_error);
    useCase().execute(oneOf(bread));
    EXPECT_EQ(storedNumbers(), (std::vector<std::string>{"C1-000001", "C1-000002"}));
    // The first sale told which business the till works for.
    EXPECT_EQ(tills_->local().businessId(), kBusiness);

    // A new code numbers on from the same counter: the number belongs to the till, not the code.
    UpdateTillUseCase(tills_).execute("Comptoir", "CP", kBusiness);
    // Two numbers were used under C1, so the first sale under CP is the third and does not start
    // again at 000001.
    EXPECT_EQ(useCase().execute(oneOf(bread)).number(), Field<std::string>("CP-000003"));
}

TEST_F(TillNumbersTest, ARestoredOlderBackupNeverGivesAPulledNumberAgain)
{
    const Product bread = addProduct("Pain", 500, 300, 100);
    for (int i = 0; i < 3; ++i) {
        useCase().execute(oneOf(bread));
    }
    // Closed so that the backup is taken from a database at rest; the next sale opens it again.
    database().close();
    const std::filesystem::path older = storage::backup::backupDataFolder(dir_);

    // Two more sales reach the server; then the disk dies and the older backup comes back.
    std::vector<Sale> sent;
    // These take C1-000004 and C1-000005, numbers the backup knows nothing about. The sales are
    // kept in memory to play the server's part later.
    for (int i = 0; i < 2; ++i) {
        sent.push_back(useCase().execute(oneOf(bread)));
    }
    // The restore puts another database in place of this one, so the connection has to be closed
    // first. The queries that follow then open the restored file.
    database().close();
    storage::backup::restore(dir_, older);
    EXPECT_EQ(storedNumbers().size(), 3u);

    // The pull brings this till's own later sales back before anything is recorded.
    for (const Sale &sale : sent) {
        // Storing a pulled sale of this till also raises its counter to the number the sale
        // carries.
        sales_->upsert(sale);
    }
    // The restored counter stood at 3 and alone would give C1-000004 again. The pulled sales moved
    // it to 5, so the next number is 6.
    EXPECT_EQ(useCase().execute(oneOf(bread)).number(), Field<std::string>("C1-000006"));
    // A pulled sale numbered below the counter takes nothing back.
    SaleInit old = sent.front().init();
    // Under a new id this is a further sale to the repository, not an update of the one it was
    // copied from.
    old.id = "sale_pulled_old";
    old.number = "C1-000002";
    sales_->upsert(Sale(std::move(old)));
    // The counter stood at 6 and only ever moves up, so the pulled number 2 leaves 7 as the next.
    EXPECT_EQ(useCase().execute(oneOf(bread)).number(), Field<std::string>("C1-000007"));
}

TEST_F(TillNumbersTest, TheCodeIsUniqueAmongTheTillsOfTheBusiness)
{
    // One instant for both tills, so the copy dated an hour earlier further down is older by its
    // update time alone.
    const common::Instant now = common::now();
    tills_->upsert(Till({.id = "till-other",
                         .businessId = kBusiness,
                         .label = "Caisse 2",
                         .code = "C2",
                         .createdAt = now,
                         .updatedAt = now}));
    tills_->upsert(Till({.id = "till-elsewhere",
                         .businessId = "bus_other",
                         .label = "Caisse 3",
                         .code = "C3",
                         .createdAt = now,
                         .updatedAt = now}));
    UpdateTillUseCase update(tills_);
    try {
        update.execute("Caisse 2 bis", "C2", kBusiness);
        // Reached only when no error was thrown; without it the test would pass silently if the
        // code were accepted.
        ADD_FAILURE() << "a code already used was taken";
    } catch (const ValidationError &error) {
        EXPECT_STREQ(error.what(), "Le code C2 est déjà celui d'une autre caisse");
    }
    // The refused update must leave the till as it was, with its first code.
    EXPECT_EQ(tills_->local().code(), "C1");

    // Another business's code is free; blanks around the texts are dropped.
    const Till renamed = update.execute("  Comptoir  ", " C3 ", kBusiness);
    EXPECT_EQ(renamed.label(), "Comptoir");
    EXPECT_EQ(tills_->local().code(), "C3");
    // An older copy of a pulled till never replaces the newer one held.
    tills_->upsert(Till({.id = "till-other",
                         .businessId = kBusiness,
                         .label = "Ancien nom",
                         .code = "C9",
                         .createdAt = now,
                         .updatedAt = now - std::chrono::hours(1)}));
    // Were the older copy taken, C9 would appear here in place of C2.
    std::vector<std::string> codes;
    for (const Till &till : tills_->findByBusiness(kBusiness)) {
        codes.push_back(till.code());
    }
    // The order counts in this check. C3 appears once, for the local till: the other till with
    // that code belongs to bus_other and is not listed.
    EXPECT_THAT(codes, ElementsAre("C2", "C3"));
}

} // namespace
} // namespace tilva::domain::test
