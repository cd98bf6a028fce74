// The drawer of a till: sessions, movements, the expected cash, the numbered close whose
// report is frozen, and the rules that keep those records as they were written.
#include "UseCaseTestSupport.h"

#include "domain/CashUp.h"
#include "domain/CreateRefundUseCase.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/DomainError.h"
#include "domain/Journal.h"
#include "domain/JournalSources.h"
#include "storage/CashRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/RefundRepositoryLocalImpl.h"

#include <gmock/gmock.h>

namespace tilva::domain::test {
namespace {

// Runs the cash-up and the sales over the same repositories and the same database file, so a sale
// made through sell shows up in the figures that cashUp_ reads. The helpers fill in the product,
// the cashier and the business, and leave to each test only the amounts and motifs it is about.
class CashUpTest : public UseCaseTest
{
protected:
    void SetUp() override
    {
        UseCaseTest::SetUp();
        cash_ = std::make_shared<storage::CashRepositoryLocalImpl>(database());
        cashiers_ = std::make_shared<storage::CashierRepositoryLocalImpl>(database());
        cashUp_ = std::make_unique<CashUp>(cash_, tills_, cashiers_, transactions_);
        // The cash repository handed over last ties sales to the drawer: through it a sale gets
        // the id of the open session.
        create_ = std::make_unique<CreateSaleUseCase>(
            sales_, products_, tills_, movements_, transactions_, nullptr, nullptr, nullptr, cash_);
        rice_ = addProduct("Riz", 500, 300, 1000);
    }

    void TearDown() override
    {
        // Released in the reverse order of SetUp, users before the repositories they share, and
        // all of it before the base fixture, whose database they were built on.
        create_.reset();
        cashUp_.reset();
        cashiers_.reset();
        cash_.reset();
        UseCaseTest::TearDown();
    }

    // The quantity is derived from the amount at 500 a unit: 2500 gives 5 units, 7000 gives 14.
    // Amounts should be multiples of 500 to stay whole units.
    Sale sell(double amount, const std::string &method, const std::string &cashier = "caissier-1")
    {
        return create_->execute({.items = {{.productId = rice_->id(),
                                            .productName = rice_->name(),
                                            .quantity = amount / 500,
                                            .unitPrice = 500,
                                            .subtotal = Json(amount)}},
                                 .paymentMethod = method,
                                 .cashierId = cashier,
                                 .businessId = kBusiness});
    }

    // The amount is given as a positive number for both directions; the type alone says whether it
    // enters or leaves the drawer.
    CashMovement move(std::string_view type, double amount, const std::string &reason,
                      std::optional<std::string> note = std::nullopt)
    {
        return cashUp_->recordMovement({.type = std::string(type),
                                        .amount = amount,
                                        .reason = reason,
                                        .note = std::move(note),
                                        .cashierId = "caissier-1"});
    }

    CashSession openWith(double openingFloat)
    {
        return cashUp_->open(
            {.openingFloat = openingFloat, .cashierId = "caissier-1", .businessId = kBusiness});
    }

    // The session of the fixture as far as these records go: a float of 10 000, two cash
    // sales (the first paid with a note of 5 000), Mobile Money, card, an entry and an exit.
    void recordFixture()
    {
        openWith(10000);
        sell(2500, "cash");
        sell(7000, "cash");
        sell(3000, "mobile-money");
        sell(4000, "card");
        move(kCashIn, 5000, "Apport de monnaie");
        move(kCashOut, 1000, "Achat / dépense", "Sachets");
    }

    std::shared_ptr<storage::CashRepositoryLocalImpl> cash_;
    std::shared_ptr<storage::CashierRepositoryLocalImpl> cashiers_;
    std::unique_ptr<CashUp> cashUp_;
    std::unique_ptr<CreateSaleUseCase> create_;
    // Optional because a product exists only once SetUp has stored it.
    std::optional<Product> rice_;
};

TEST(CashFiguresTest, ExpectedCashOfTheFixtureIsTwentyFiveThousand)
{
    // Every figure of the fixture, voids, refunds, credit and customer payments included.
    CashFigures f;
    f.openingFloat = 10000;
    // The cash line keeps the sale of 500 that is voided below: 2500 + 7000 + 500 = 10000. Voids
    // are taken off in the totals, not here.
    f.sales
        = {{"cash", 3, 10000}, {"mobile-money", 1, 3000}, {"card", 1, 4000}, {"credit", 1, 6000}};
    f.cashSales = 2500 + 7000 + 500;
    f.cashVoids = 500;
    f.voidCount = 1;
    f.voidAmount = 500;
    f.cashRefunds = 1500;
    f.refundCount = 1;
    f.refundAmount = 1500;
    // Customers paying off their accounts in cash add to the drawer without being sales, so they
    // enter expectedCash but not totalSales.
    f.customerPaymentsCash = 1000 + 2000;
    f.entries = 5000;
    f.exits = 1000;
    f.mobileMoneySales = 3000;
    f.cardSales = 4000;
    // 10000 float + 10000 sales − 500 voids − 1500 refunds + 3000 customer payments + 5000 entries
    // − 1000 exits = 25000. The credit sale of 6000 brings no cash and is left out.
    EXPECT_EQ(f.expectedCash(), 25000);
    EXPECT_EQ(f.expectedMobileMoney(), 3000);
    EXPECT_EQ(f.expectedCard(), 4000);
    // The four methods add up to 23000, less the void of 500. Net revenue then takes off the
    // refund of 1500: 22500 − 1500 = 21000.
    EXPECT_EQ(f.totalSales(), 22500);
    EXPECT_EQ(f.netRevenue(), 21000);
    // An opening difference is printed, never counted.
    f.openingDifference = -2000;
    EXPECT_EQ(f.expectedCash(), 25000);
}

TEST_F(CashUpTest, TheFixtureGivesItsFiguresAndEverySaleCarriesItsSession)
{
    recordFixture();
    const CashSummary x = cashUp_->currentReport();
    const CashFigures &f = x.figures;
    // 10 000 + 9 500 + 5 000 − 1 000: the 5 000 handed over for the first sale never enters.
    EXPECT_EQ(f.expectedCash(), 23500);
    EXPECT_EQ(f.expectedMobileMoney(), 3000);
    EXPECT_EQ(f.expectedCard(), 4000);
    // 9500 cash + 3000 Mobile Money + 4000 card; the float and the movements are no sales.
    EXPECT_EQ(f.totalSales(), 16500);
    EXPECT_EQ(f.firstNumber, "C1-000001");
    EXPECT_EQ(f.lastNumber, "C1-000004");
    EXPECT_EQ(f.ticketCount, 4);
    ASSERT_EQ(f.sales.size(), 3u);
    EXPECT_EQ(f.sales[0].method, "cash");
    EXPECT_EQ(f.sales[0].count, 2);
    EXPECT_EQ(f.sales[0].amount, 9500);
    ASSERT_EQ(f.cashiers.size(), 1u);
    EXPECT_EQ(f.cashiers[0].sales, 4);
    EXPECT_EQ(f.cashiers[0].movements, 2);
    // A report on a session still open takes no Z number, and 0 stands for that.
    EXPECT_EQ(x.zNumber, 0);

    // The report above did not close the session, so its id can still be read here.
    const std::string session = cashUp_->openSession()->id;
    for (const Sale &sale : sales_->findAll(kBusiness)) {
        EXPECT_EQ(sale.sessionId().valueOr(std::string()), session) << *sale.number();
    }
}

TEST_F(CashUpTest, ACloseKeepsItsCountVarianceAndMotifFrozen)
{
    recordFixture();
    struct Case
    {
        const char *what;
        double counted;
        std::string reason;
        const char *error;
    };
    // A variance needs a motif; the close is refused for nothing else, and nothing is written
    // by a refused close.
    const Case refused[] = {
        {"no motif for a shortfall", 23000, "", "Indiquez le motif de l'écart"},
        {"a motif of two letters", 24000, " ab ", "Indiquez le motif de l'écart"},
    };
    // The drawer should hold 23500, so the cases miss it by 500 on either side: a surplus needs a
    // motif as much as a shortfall. The second motif is long enough only with its blanks, which do
    // not count.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        try {
            cashUp_->close({.countedCash = c.counted, .varianceReason = c.reason});
            ADD_FAILURE() << "closed";
        } catch (const ValidationError &error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_TRUE(cashUp_->openSession());
        // The counter has no row before the first close that succeeds, so a refusal has not used
        // up a number.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM till_counters WHERE sequence = 'z'"), 0);
    }
    EXPECT_THROW(cashUp_->close({.varianceReason = "x"}), ValidationError);
    EXPECT_THROW(cashUp_->close({.countedCash = 100, .withdrawn = 200}), ValidationError);

    const ClosedSession closed = cashUp_->close({.countedCash = 23000,
                                                 .withdrawn = 13000,
                                                 .varianceReason = "Erreur de rendu",
                                                 .cashierId = "caissier-1"});
    EXPECT_EQ(closed.session.zNumber, 1);
    // 23000 counted − 23500 expected = −500; a negative variance is a shortfall, told as "Manque".
    // The float kept for the next session is what was counted less what was withdrawn: 23000 −
    // 13000 = 10000.
    EXPECT_EQ(closed.summary.variance(), -500);
    EXPECT_EQ(varianceWord(closed.summary.variance()), "Manque");
    EXPECT_EQ(closed.summary.keptFloat, 10000);
    EXPECT_FALSE(cashUp_->openSession());

    // Later records in the next session leave the first report as it was closed.
    openWith(10000);
    // Gives the till new figures: this session would expect 11500. A report worked out again from
    // current records, instead of read from the stored summary, could no longer be trusted to
    // match.
    sell(1500, "cash");
    const auto stored = cash_->findByZ(tills_->local().id(), 1);
    ASSERT_TRUE(stored);
    const CashSummary again = CashUp::summaryOf(*stored);
    // Compared in their JSON form, so each field that is stored takes part.
    EXPECT_EQ(summaryToJson(again), summaryToJson(closed.summary));
    EXPECT_EQ(again.figures.expectedCash(), 23500);
    EXPECT_EQ(again.countedCash, 23000);
    EXPECT_EQ(again.varianceReason, "Erreur de rendu");
    EXPECT_EQ(stored->countedCash, 23000);
}

TEST_F(CashUpTest, AnExactCountNeedsNoMotifAndTheNextSessionStartsFromItsOwnFloat)
{
    recordFixture();
    // The motif is blank, which passes only because the count is exact, and it is stored as no
    // motif rather than as two spaces.
    const ClosedSession first
        = cashUp_->close({.countedCash = 23500, .withdrawn = 13500, .varianceReason = "  "});
    EXPECT_EQ(varianceWord(first.summary.variance()), "Aucun écart");
    EXPECT_EQ(first.session.varianceReason, std::nullopt);
    EXPECT_EQ(cashUp_->keptFloat(), 10000);

    // A float typed below the kept one: the difference is printed, the cash starts from it.
    const CashSession second = openWith(8000);
    // 8000 typed − 10000 kept = −2000.
    EXPECT_EQ(second.openingDifference, -2000);
    // One session at a time: the second is already open.
    EXPECT_THROW(openWith(8000), ValidationError);
    sell(1000, "cash");
    const CashSummary x = cashUp_->currentReport();
    // 8000 + 1000. Starting from the kept float would have given 11000.
    EXPECT_EQ(x.figures.expectedCash(), 9000);
    // Ticket numbers run on across sessions, the first having used four, while the count of
    // tickets starts again.
    EXPECT_EQ(x.figures.firstNumber, "C1-000005");
    EXPECT_EQ(x.figures.ticketCount, 1);
    const ClosedSession closed = cashUp_->close({.countedCash = 9000});
    EXPECT_EQ(closed.session.zNumber, 2);
}

TEST_F(CashUpTest, MovementsKeepTheirRules)
{
    struct Case
    {
        const char *what;
        std::string_view type;
        double amount;
        std::string reason;
        std::optional<std::string> note;
        const char *error;
    };
    // Each row breaks one rule and gives the message it must raise. Amounts are whole francs above
    // zero, a motif belongs to one direction, the "Autre" motifs demand a note, and a note that is
    // given must not be too short even where the motif does not demand one.
    const Case cases[] = {
        {"no amount", kCashIn, 0, "Apport de monnaie", {}, "Le montant doit être supérieur à 0"},
        {"a negative amount",
         kCashOut,
         -500,
         "Achat / dépense",
         {},
         "Le montant doit être supérieur à 0"},
        {"part of a franc",
         kCashIn,
         10.5,
         "Apport de monnaie",
         {},
         "Le montant doit être supérieur à 0"},
        {"an exit's motif on an entry",
         kCashIn,
         500,
         "Achat / dépense",
         {},
         "Motif de mouvement inconnu"},
        {"another entry without its note",
         kCashIn,
         500,
         "Autre entrée",
         {},
         "Indiquez une note pour ce motif"},
        {"another exit with a blank note", kCashOut, 500, "Autre sortie", "   ",
         "Indiquez une note pour ce motif"},
        {"a note too short", kCashOut, 500, "Achat / dépense", "ab",
         "Indiquez une note pour ce motif"},
    };
    // Opened first so that the refusals come from the values and not from the lack of a session,
    // which is refused as well.
    openWith(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            move(c.type, c.amount, c.reason, c.note);
            ADD_FAILURE() << "recorded";
        } catch (const ValidationError &error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_movements"), 0);
    // The blanks around the note are dropped before it is stored.
    const CashMovement out = move(kCashOut, 500, "Autre sortie", " Taxi ");
    EXPECT_EQ(out.note, "Taxi");
    // An exit beyond the drawer is recorded: the expected cash goes below zero.
    EXPECT_EQ(cashUp_->currentReport().figures.expectedCash(), -500);

    // Zero counted against −500 expected is a variance of +500, so even an empty drawer needs its
    // motif here.
    cashUp_->close({.countedCash = 0, .varianceReason = "Taxi payé de la poche"});
    // No session is open any more, so there is nothing for the movement to belong to.
    EXPECT_THROW(move(kCashIn, 500, "Apport de monnaie"), ValidationError);
}

TEST_F(CashUpTest, TheRecordsOfAClosedSessionAreNeverChanged)
{
    openWith(5000);
    move(kCashIn, 500, "Apport de monnaie");
    const ClosedSession closed = cashUp_->close({.countedCash = 5500});
    // A correction is a record of its own beside the session: the corrected count of 6000 goes
    // there, and the session keeps its 5500, as the last line checks.
    cashUp_->correct(closed.session.id, 6000, "Billet retrouvé", "admin-1");
    // The same correction with a motif of two letters is refused, so only one is found below.
    EXPECT_THROW(cashUp_->correct(closed.session.id, 6000, "ok", "admin-1"), ValidationError);
    storage::DatabaseService &db = database().ready();
    // Sent straight to the database, past CashUp and its checks: the refusal has to come from the
    // database itself, so that no other code path can rewrite a closed session, its movements or
    // its corrections.
    const char *writes[] = {
        "UPDATE cash_sessions SET counted_cash = 1",
        "UPDATE cash_sessions SET status = 'open'",
        "DELETE FROM cash_sessions",
        "UPDATE cash_movements SET amount = 1",
        "DELETE FROM cash_movements",
        "UPDATE cash_corrections SET counted_cash = 1",
        "DELETE FROM cash_corrections",
    };
    for (const char *sql : writes) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db.execute(sql), std::exception);
    }
    EXPECT_EQ(cash_->correctionsOf(closed.session.id).size(), 1u);
    EXPECT_EQ(cash_->findById(closed.session.id)->countedCash, 5500);
}

TEST_F(CashUpTest, APulledZOfThisTillIsNeverNumberedAgain)
{
    // A restore of a backup taken before Z n° 12: the pull brings n° 12 back.
    CashSession pulled{
        .id = "ses_pulled",
        .businessId = kBusiness,
        .tillId = tills_->local().id(),
        .status = std::string(kSessionClosed),
        .openedAt = common::now(),
        .closedAt = common::now(),
        .zNumber = 12,
        .countedCash = 0,
        .keptFloat = 0,
        .summary = summaryToJson(CashSummary{}),
        .createdAt = common::now(),
        .updatedAt = common::now(),
    };
    // Stored directly, as no close on this database made it; its tillId is that of the local till,
    // which makes its number count for the next close.
    cash_->upsertSession(pulled);
    openWith(0);
    // No close was ever made here, so counting local closes would give 1. The number has to follow
    // the highest one known for the till: 12 + 1.
    EXPECT_EQ(cashUp_->close({.countedCash = 0}).session.zNumber, 13);
}

TEST_F(CashUpTest, TheJournalTellsMovementsClosesAndReprints)
{
    // The records hold only the id "caissier-1"; the journal needs this account to show the name
    // "binta".
    cashiers_->upsert(Cashier{.id = "caissier-1",
                              .username = "binta",
                              .role = "cashier",
                              .businessId = kBusiness,
                              .createdAt = common::now(),
                              .updatedAt = common::now()});
    openWith(10000);
    move(kCashOut, 2000, "Retrait du gérant", "Pour le loyer");
    // 10000 − 2000 = 8000 expected, 7500 counted: the variance of −500 is the amount the journal
    // shows for the close.
    const ClosedSession closed = cashUp_->close(
        {.countedCash = 7500, .varianceReason = "Erreur de rendu", .cashierId = "caissier-1"});
    // Printing the report again adds an entry to the journal and leaves the closed session alone.
    cashUp_->recordReprint(closed.session, "caissier-1");

    const Journal journal({cashMovementSource(cash_), zCloseSource(cash_), zReprintSource(cash_)},
                          tills_, cashiers_);
    std::vector<std::string> lines;
    // Flattened to one text per entry so that a mismatch shows all its parts. An entry without an
    // amount, such as the reprint, leaves that place empty rather than showing 0. The entries are
    // compared in any order, since they may fall in the same instant.
    for (const JournalEntry &e : journal.read({.businessId = kBusiness})) {
        lines.push_back(e.title + " | " + e.detail + " | " + e.userName + " | " + e.tillCode + " | "
                        + (e.amount ? std::to_string(static_cast<int>(*e.amount)) : "") + " | "
                        + e.reason);
    }
    EXPECT_THAT(lines,
                ::testing::UnorderedElementsAre(
                    "Sortie d'espèces | Retrait du gérant | binta | C1 | -2000 | Pour le loyer",
                    "Clôture de caisse | Z n° 1 · Manque | binta | C1 | -500 | Erreur de rendu",
                    "Réimpression du Z | Z n° 1 (DUPLICATA) | binta | C1 |  | "));
    // Another business's records stay out of its journal.
    EXPECT_THAT(journal.read({.businessId = "bus_other"}), ::testing::IsEmpty());
}

// A sale is voided only while its own session is open on the till that made it; once the
// session is closed, or in the next session, it is refunded instead.
TEST_F(CashUpTest, AVoidBelongsToTheSessionOfItsSale)
{
    const auto refunds = std::make_shared<storage::RefundRepositoryLocalImpl>(database());
    CreateRefundUseCase corrections(sales_, refunds, tills_, movements_, transactions_, {}, cash_);
    // The right to void is always given, so a refusal can come only from the session of the sale.
    const auto voidOf = [](const Sale &sale) {
        return CreateRefundInput{.saleId = sale.id(),
                                 .kind = std::string(kRefundVoid),
                                 .reason = "Erreur de saisie",
                                 .cashierId = "caissier-1",
                                 .userHasRight = true};
    };
    // Gives the message of the refusal or "accepted", so one comparison covers both outcomes. An
    // accepted call does record the void, which changes the cash expected afterwards.
    const auto refusal = [&](const Sale &sale) -> std::string {
        try {
            corrections.execute(voidOf(sale));
        } catch (const ValidationError &error) {
            return error.what();
        }
        return "accepted";
    };
    const std::string later = "Seules les ventes de la caisse ouverte peuvent être annulées : "
                              "faites un remboursement";
    openWith(10000);
    const Sale first = sell(1000, "cash");
    const Sale second = sell(1500, "cash");
    ASSERT_TRUE(first.sessionId().hasValue());
    EXPECT_EQ(refusal(first), "accepted");
    // 10000 + 1000 + 1500 − 1000 for the voided sale = 11500, so the count is exact.
    cashUp_->close(
        {.countedCash = 11500, .varianceReason = "Annulation rendue", .cashierId = "caissier-1"});
    EXPECT_EQ(refusal(second), later);
    openWith(11500);
    // A session is open again, but it is not the one the sale was made in: an open drawer alone is
    // not enough.
    EXPECT_EQ(refusal(second), later);
    // Shows that this session does allow voids, so the refusal above was about the older sale.
    EXPECT_EQ(refusal(sell(500, "cash")), "accepted");
}

} // namespace
} // namespace tilva::domain::test
