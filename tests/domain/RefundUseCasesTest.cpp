// Voids and refunds over the real repositories: quantities capped by what was already given
// back, stock back once per unit, a number per refund, and nothing half-written.
#include "FailingFsync.h"
#include "UseCaseTestSupport.h"

#include "domain/CreateRefundUseCase.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/DomainError.h"
#include "domain/Journal.h"
#include "domain/JournalSources.h"
#include "domain/RefundableSale.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/RefundRepositoryLocalImpl.h"

#include <gmock/gmock.h>

#include <chrono>
#include <optional>
#include <tuple>

namespace tilva::domain::test {
namespace {

using ::testing::HasSubstr;

// Fixture with two products in stock and the requests the tests start from. refundOf and voidOf
// build requests that are accepted on a new sale, so a test changes the one field it is about.
class RefundUseCaseTest : public UseCaseTest
{
protected:
    void SetUp() override
    {
        UseCaseTest::SetUp();
        refunds_ = std::make_shared<storage::RefundRepositoryLocalImpl>(database());
        riz_ = addProduct("Riz 5 kg", 1500, 900, 10);
        huile_ = addProduct("Huile 1 L", 2000, 1200, 5);
    }
    void TearDown() override
    {
        // Put back first, so that a test that stopped while syncs were failing does not spoil the
        // closing or the test after it.
        tilvaFailFsync(0);
        // Released before the base tear-down, because this repository was built on the base
        // fixture's database.
        refunds_.reset();
        UseCaseTest::TearDown();
    }

    // The fixture's sale: 3 × 1 500 + 1 × 2 000 = 6 500 in cash.
    Sale sell()
    {
        // The items are given by position: product, name, quantity, unit price and subtotal. On
        // new stock the sale leaves 7 of the 10 "Riz" and 4 of the 5 "Huile".
        return CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_)
            .execute({.items = {{riz_->id(), riz_->name(), 3, 1500, Json(4500)},
                                {huile_->id(), huile_->name(), 1, 2000, Json(2000)}},
                      .paymentMethod = "cash",
                      .cashierId = "cashier-1",
                      .businessId = kBusiness});
    }

    // A test that must act on another day passes its own clock; the others leave it empty.
    CreateRefundUseCase useCase(CreateRefundUseCase::Clock clock = {})
    {
        return CreateRefundUseCase(sales_, refunds_, tills_, movements_, transactions_,
                                   std::move(clock));
    }

    // No payment method is set, so the use case has to choose it. Each line gives the product, the
    // quantity and whether the units go back to stock.
    CreateRefundInput refundOf(const Sale &sale, std::vector<RefundRequestLine> lines)
    {
        return {.saleId = sale.id(),
                .kind = std::string(kRefundRefund),
                .lines = std::move(lines),
                .reason = "Article défectueux",
                .cashierId = "cashier-1",
                .userHasRight = true};
    }

    // Has no lines: a void takes the whole sale, so there is nothing to choose.
    CreateRefundInput voidOf(const Sale &sale)
    {
        return {.saleId = sale.id(),
                .kind = std::string(kRefundVoid),
                .reason = "Erreur de saisie",
                .cashierId = "cashier-1",
                .userHasRight = true};
    }

    // Gives the refusal's message, or "accepted". An accepted request has really been written, so
    // calling this changes the stock and takes a number. Only a ValidationError counts as a
    // refusal; another exception goes through and fails the test.
    std::string refusal(const CreateRefundInput &input, CreateRefundUseCase::Clock clock = {})
    {
        try {
            useCase(std::move(clock)).execute(input);
        } catch (const ValidationError &error) {
            return error.what();
        }
        return "accepted";
    }

    std::shared_ptr<storage::RefundRepositoryLocalImpl> refunds_;
    // Optional because the products can be made only in SetUp, once the database is there.
    std::optional<Product> riz_;
    std::optional<Product> huile_;
};

TEST_F(RefundUseCaseTest, ALineOfThreeIsRefundedOnePlusTwoAndNoMore)
{
    const Sale sale = sell();
    // Kept from before the refunds, to be compared with the row once they are made.
    const Json stored = sales_->findById(sale.id())->toJSON();
    struct Step
    {
        double quantity;
        std::string answer;
        double stockAfter;
    };
    // The sale left 7 in stock. One back makes 8, two more make 10, and then nothing remains of
    // the 3 sold, so the third request is refused and the stock stays at 10.
    const std::vector<Step> steps = {
        {1, "accepted", 8},
        {2, "accepted", 10},
        {1, "Quantité maximale remboursable: 0", 10},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.quantity);
        EXPECT_EQ(refusal(refundOf(sale, {{riz_->id(), step.quantity, true}})), step.answer);
        EXPECT_EQ(stockOf(riz_->id()), step.stockAfter);
    }
    const auto held = refunds_->findBySale(sale.id());
    // Two refunds for three requests: the refused one left no record.
    ASSERT_EQ(held.size(), 2u);
    // Refunds have a sequence of their own, with the till's code in front, so they start at 1
    // whatever number the sales have reached.
    EXPECT_EQ(held[0].number(), "C1-AV-000001");
    EXPECT_EQ(held[1].number(), "C1-AV-000002");
    // 1500 for the first unit and 3000 for the two others.
    EXPECT_EQ(held[0].total() + held[1].total(), 4500);
    // The sale's own row never changes.
    EXPECT_EQ(sales_->findById(sale.id())->toJSON(), stored);
    // The line of three is given back in full, but the "Huile" line is not, so the sale counts as
    // refunded in part.
    EXPECT_EQ(RefundableSale(sale, held).badge(), RefundBadge::PartlyRefunded);
}

// The rulebook's fixture: two of the first line back, one restocked and one damaged.
TEST_F(RefundUseCaseTest, ADamagedUnitIsRefundedWithoutComingBackToStock)
{
    const Sale sale = sell();
    // 10 less the 3 sold. The test stops here if that is wrong, as the later figures build on it.
    ASSERT_EQ(stockOf(riz_->id()), 7);
    // The same product stands on two lines of one request, once going back to stock and once not.
    const RecordedRefund done
        = useCase().execute(refundOf(sale, {{riz_->id(), 1, true}, {riz_->id(), 1, false}}));
    // Both units are paid back, 2 × 1500, including the damaged one.
    EXPECT_EQ(done.refund.total(), 3000);
    // The request named no method; the refund is made in cash, as the sale was paid.
    EXPECT_EQ(done.refund.method(), "cash");
    // 7 plus the one good unit.
    EXPECT_EQ(stockOf(riz_->id()), 8);
    // The movement names the refund as its source, and exactly one movement of a single unit is
    // tied to it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE kind = 'refund' AND source_id = '"
                     + done.refund.id() + "' AND delta = 1"),
              1);
    // Of the 3 sold, 2 have been given back, so 1 is left. The damaged unit counts towards the
    // limit although it did not return to stock.
    EXPECT_EQ(refusal(refundOf(sale, {{riz_->id(), 2, true}})),
              "Quantité maximale remboursable: 1");
    EXPECT_EQ(RefundableSale(sale, refunds_->findBySale(sale.id())).badge(),
              RefundBadge::PartlyRefunded);
}

TEST_F(RefundUseCaseTest, AVoidGivesBackTheWholeSaleOnceAndOnlyBeforeAnyRefund)
{
    const Sale voided = sell();
    const RecordedRefund done = useCase().execute(voidOf(voided));
    EXPECT_EQ(done.refund.kind(), "void");
    // The full total of the sale, 4500 + 2000, from a request without lines.
    EXPECT_EQ(done.refund.total(), 6500);
    EXPECT_EQ(stockOf(riz_->id()), 10);
    EXPECT_EQ(stockOf(huile_->id()), 5);
    EXPECT_EQ(RefundableSale(voided, refunds_->findBySale(voided.id())).badge(),
              RefundBadge::Voided);

    // A second sale with one line given back, for the case of a void that comes after a refund.
    const Sale refunded = sell();
    useCase().execute(refundOf(refunded, {{huile_->id(), 1, true}}));
    // Thirty hours is more than a day, so the date is a later one at whatever hour the test runs.
    const auto tomorrow = [] { return common::now() + std::chrono::hours(30); };
    struct Case
    {
        const char *name;
        CreateRefundInput input;
        CreateRefundUseCase::Clock clock;
        std::string answer;
    };
    // The table itself makes a third sale, for the void on a later day. A voided sale has nothing
    // left, which a second void and a refund by line report in different words. After a partial
    // refund the sale can no longer be voided, and the message points to a refund instead.
    const std::vector<Case> cases = {
        {"second void", voidOf(voided), {}, "Rien à rembourser"},
        {"refund of a voided sale",
         refundOf(voided, {{riz_->id(), 1, true}}),
         {},
         "Quantité maximale remboursable: 0"},
        {"void after a refund",
         voidOf(refunded),
         {},
         "Cette vente a déjà été remboursée en partie : faites un remboursement"},
        {"void on a later day", voidOf(sell()), tomorrow,
         "Seules les ventes de la caisse ouverte peuvent être annulées : faites un "
         "remboursement"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.input, c.clock), c.answer);
    }
    // Three sales took 9 units and the void gave 3 back: 10 − 9 + 3 = 4. The four refused requests
    // moved nothing.
    EXPECT_EQ(stockOf(riz_->id()), 4);
    // Three sales took 3 units; the void and the refund gave back one each: 5 − 3 + 2 = 4.
    EXPECT_EQ(stockOf(huile_->id()), 4);
}

TEST_F(RefundUseCaseTest, WhatIsRefusedWritesNothingAndTakesNoNumber)
{
    const Sale sale = sell();
    CreateRefundInput other = refundOf(sale, {{riz_->id(), 1, true}});
    // This motif asks for a note, and none is given.
    other.reason = "Autre";
    CreateRefundInput shortNote = other;
    // A copy that still has the motif "Autre". Without the spaces around it the note has two
    // letters, and is refused like a missing one.
    shortNote.note = std::string("  ok ");
    CreateRefundInput noRight = refundOf(sale, {{riz_->id(), 1, true}});
    noRight.userHasRight = false;
    CreateRefundInput voidMotif = refundOf(sale, {{riz_->id(), 1, true}});
    // This motif is not accepted for a request of the refund kind, and the answer is the one that
    // asks for a motif.
    voidMotif.reason = "Vente en double";
    CreateRefundInput badMethod = refundOf(sale, {{riz_->id(), 1, true}});
    badMethod.method = std::string("cheque");
    // Has both an unknown sale and no lines. The answer expected is about the sale, so the sale is
    // looked up before the lines are judged.
    CreateRefundInput unknown = refundOf(sale, {});
    unknown.saleId = "sale_inconnue";
    // A quantity of 0 is answered like a request without lines, and 4 goes past the 3 that were
    // sold.
    const std::vector<std::pair<CreateRefundInput, std::string>> cases = {
        {other, "Indiquez une note pour ce motif"},
        {shortNote, "Indiquez une note pour ce motif"},
        {noRight, "Autorisation administrateur requise"},
        {voidMotif, "Indiquez le motif"},
        {badMethod, "Mode de remboursement invalide"},
        {unknown, "Vente introuvable"},
        {refundOf(sale, {}), "Rien à rembourser"},
        {refundOf(sale, {{riz_->id(), 0, true}}), "Rien à rembourser"},
        {refundOf(sale, {{riz_->id(), 4, true}}), "Quantité maximale remboursable: 3"},
    };
    for (const auto &[input, answer] : cases) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(refusal(input), answer);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM refunds"), 0);
    // Still the 7 the sale left.
    EXPECT_EQ(stockOf(riz_->id()), 7);

    // A deleted product put back in stock fails after the refund and its number were written:
    // the transaction takes them back.
    CreateRefundInput both = refundOf(sale, {{huile_->id(), 1, true}, {riz_->id(), 1, true}});
    // "Riz" is the second line of the request, so a valid line stands before the one that fails
    // and must not stay behind on its own.
    database().execute("UPDATE products SET is_deleted = TRUE WHERE id = ?", {riz_->id()});
    EXPECT_EQ(refusal(both), "Article introuvable: Riz 5 kg");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM refunds"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE kind = 'refund'"), 0);
    // Still the 4 the sale left: the valid line's unit did not stay in stock.
    EXPECT_EQ(stockOf(huile_->id()), 4);

    other.note = std::string("Le client a payé deux fois");
    // "Riz" is deleted by now, so the request that must succeed gives back the other product.
    other.lines = {{huile_->id(), 1, true}};
    // The first number is still free: neither the refusals nor the attempt that was rolled back
    // used one up.
    EXPECT_EQ(useCase().execute(other).refund.number(), "C1-AV-000001");
}

TEST_F(RefundUseCaseTest, AnAdministratorAuthorisesAUserWithoutTheRight)
{
    const Sale sale = sell();
    CreateRefundInput input = refundOf(sale, {{riz_->id(), 1, true}});
    // Without the right the request would be refused, as the test above shows; the administrator's
    // id on the next line is what lets it through.
    input.userHasRight = false;
    input.approvedBy = std::string("admin-1");
    // Not the sale's method: money paid in cash may be given back another way when the request
    // says so.
    input.method = std::string("mobile-money");
    const Refund refund = useCase().execute(input).refund;
    // The administrator is kept beside the user who made the refund and does not replace them.
    EXPECT_EQ(refund.fields().approvedBy, Field<std::string>(std::string("admin-1")));
    EXPECT_EQ(refund.fields().cashierId, Field<std::string>(std::string("cashier-1")));
    EXPECT_EQ(refund.method(), "mobile-money");
    const auto stored = refunds_->findByNumber("C1-AV-000001");
    ASSERT_TRUE(stored);
    // The answer of execute and the stored record are the same, so a caller may use the answer
    // without reading it back.
    EXPECT_EQ(stored->toJSON(), refund.toJSON());
    EXPECT_EQ(Refund::fromJSON(refund.toJSON()).toJSON(), refund.toJSON());

    // The journal names both: the user who gave the money back and the administrator.
    const auto cashiers = std::make_shared<storage::CashierRepositoryLocalImpl>(database());
    const common::Instant now = common::now();
    // The journal finds names by id, so both people need a row.
    for (const auto &[id, name, role] :
         {std::tuple{"cashier-1", "awa", "cashier"}, std::tuple{"admin-1", "moussa", "admin"}}) {
        cashiers->upsert({.id = id,
                          .username = std::string(name),
                          .role = std::string(role),
                          .businessId = std::string(kBusiness),
                          .createdAt = now,
                          .updatedAt = now});
    }
    // Refunds are the only source here, so the single entry must come from the one made above.
    const std::vector<JournalEntry> told
        = Journal({refundSource(refunds_)}, tills_, cashiers).read({.businessId = kBusiness});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, "Remboursement");
    EXPECT_EQ(told[0].detail, "C1-AV-000001");
    EXPECT_EQ(told[0].userName, "awa");
    EXPECT_EQ(told[0].approverName, "moussa");
    // One unit, 1500, given as a positive amount.
    EXPECT_EQ(told[0].amount, refund.total());
    EXPECT_EQ(told[0].reason, "Article défectueux");
    EXPECT_EQ(told[0].tillCode, "C1");

    // What a newer till adds to the record or its lines is handed on as it came, so that a copy
    // sent back is the body first written; and it is stored so.
    Json newer = refund.toJSON();
    // Two fields this program does not use, one inside a line and one on the record itself, since
    // both levels must keep what they do not know.
    newer["lines"][0]["discount"] = 100;
    newer["operatorReference"] = "MP240301.1234";
    // A stored refund cannot be changed, so the altered body goes in under an id of its own.
    newer["id"] = "ref_newer";
    refunds_->upsert(Refund::fromJSON(newer));
    // Compared as text, which covers the added fields as well as the known ones.
    EXPECT_EQ(refunds_->findById("ref_newer")->toJSON().dump(), newer.dump());
    // Stored refunds are kept as written, whoever opens the file.
    EXPECT_THROW(database().execute("UPDATE refunds SET total = 0"), std::exception);
    EXPECT_THROW(database().execute("DELETE FROM refunds"), std::exception);
    // The first refund is the same as before, after the other record was stored and the two
    // statements were refused.
    EXPECT_EQ(refunds_->findByNumber("C1-AV-000001")->toJSON(), refund.toJSON());
}

// A disk that refuses to make the commit durable: the refund, its number and its movements are
// there together or not at all, as the reopened database shows.
TEST_F(RefundUseCaseTest, ARefundKilledAtItsCommitLeavesNothingHalfWritten)
{
    // A hundred units, so that the sales of the four rounds cannot run out of stock.
    const Product sucre = addProduct("Sucre 1 kg", 800, 500, 100);
    // The test does not say which of these settings lets the commit through. It compares what the
    // caller was told with what is stored, and that must hold either way.
    for (const int failingSyncs : {1, 2, 3, -1}) {
        SCOPED_TRACE(failingSyncs);
        // Made while syncs still work, so that only the refund meets the failure.
        const Sale sale = CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_)
                              .execute({.items = {{sucre.id(), sucre.name(), 2, 800, Json(1600)}},
                                        .paymentMethod = "cash",
                                        .businessId = kBusiness});
        // The rounds share one database, so this round's refund is found as a difference from this
        // count.
        const std::int64_t before = scalar("SELECT COUNT(*) FROM refunds");
        tilvaFailFsync(failingSyncs);
        // Becomes true only when execute returns, that is, when the caller was told the refund is
        // made.
        bool told = false;
        try {
            useCase().execute(refundOf(sale, {{sucre.id(), 1, true}}));
            told = true;
        } catch (const std::exception &error) {
            EXPECT_THAT(error.what(), HasSubstr("disk I/O error"));
        }
        // Closed while the syncs still fail, and only then put back to normal. The next query
        // opens the database again, so it reads what the file holds and not what the earlier
        // connection had in memory.
        database().close();
        tilvaFailFsync(0);
        const std::int64_t stored = scalar("SELECT COUNT(*) FROM refunds") - before;
        // Holds in both directions: a refund that was announced is stored, and one that ended in
        // an error is not.
        EXPECT_EQ(stored, told ? 1 : 0);
        // Each refund here puts one unit back, so there must be as many movements as refunds.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE kind = 'refund'"),
                  scalar("SELECT COUNT(*) FROM refunds"));
        // Numbers start at 1 and leave no gap, so the last number given equals the count of
        // refunds. COALESCE gives 0 while no refund has yet made a counter row.
        EXPECT_EQ(scalar("SELECT COALESCE(MAX(last), 0) FROM till_counters WHERE sequence = "
                         "'refund'"),
                  scalar("SELECT COUNT(*) FROM refunds"));
        // Each round sells 2, and a stored refund brings 1 back. After the first round the stock
        // is 99 if the refund was kept and 98 if it was not.
        EXPECT_EQ(stockOf(sucre.id()), 100 - 2 * scalar("SELECT COUNT(*) FROM sales")
                                           + scalar("SELECT COUNT(*) FROM refunds"));
    }
}

} // namespace
} // namespace tilva::domain::test
