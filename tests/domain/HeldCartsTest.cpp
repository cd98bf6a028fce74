#include "UseCaseTestSupport.h"

#include "domain/CashUp.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/DomainError.h"
#include "domain/Journal.h"
#include "domain/JournalSources.h"
#include "storage/CashRepositoryLocalImpl.h"
#include "storage/CashierRepositoryLocalImpl.h"
#include "storage/HeldCartRepositoryLocalImpl.h"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <set>

namespace tilva::domain::test {
namespace {

class HeldCartsTest : public UseCaseTest
{
protected:
    void SetUp() override
    {
        UseCaseTest::SetUp();
        held_ = std::make_shared<storage::HeldCartRepositoryLocalImpl>(database());
    }

    CreateSaleUseCase useCase()
    {
        return CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_, held_);
    }

    static SaleLine line(const Product &product, double quantity)
    {
        const double price = product.price().valueOr(0.0);
        return {.productId = product.id(),
                .productName = product.name(),
                .quantity = quantity,
                .unitPrice = price,
                .subtotal = price * quantity};
    }

    static CreateSaleInput saleOf(const HeldCart &cart, const std::string &heldId)
    {
        CreateSaleInput input{.paymentMethod = "cash",
                              .cashierId = cart.userId,
                              .businessId = kBusiness,
                              .heldTicketId = heldId,
                              .clearsCurrentCart = true};
        for (const SaleLine &l : cart.items)
            input.items.push_back({.productId = l.productId,
                                   .productName = l.productName,
                                   .quantity = l.quantity,
                                   .unitPrice = l.unitPrice,
                                   .subtotal = Json(l.subtotal)});
        return input;
    }

    std::shared_ptr<storage::HeldCartRepositoryLocalImpl> held_;
};

// The cart a writer makes at its n-th write: n % 7 + 1 lines, each of quantity n, so that a
// cart read back tells which write it is and whether it is whole.
std::vector<SaleLine> linesOfWrite(std::int32_t n)
{
    std::vector<SaleLine> lines;
    for (int i = 0; i <= n % 7; ++i)
        lines.push_back({.productId = "prod_" + std::to_string(i),
                         .productName = "Produit " + std::to_string(i),
                         .quantity = static_cast<double>(n),
                         .unitPrice = 100,
                         .subtotal = 100.0 * n});
    return lines;
}

// The write a stored cart is, or -1 when it is not one whole write.
std::int32_t writeOf(const std::vector<SaleLine> &lines)
{
    if (lines.empty())
        return -1;
    const auto n = static_cast<std::int32_t>(lines.front().quantity);
    return lines == linesOfWrite(n) ? n : -1;
}

// A process holding tickets and writing its cart in progress through the repository is killed
// at random points: after each start, the cart is the last write it finished or the one under
// way, whole; every ticket it finished holding is listed with its lines, none half-written.
TEST_F(HeldCartsTest, HeldTicketsAndTheCartInProgressSurviveKillsWholeOrAsOfTheirLastWrite)
{
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> writesBeforeKill(1, 4);
    std::int32_t acknowledged = 0;
    std::set<std::string> heldNames;
    constexpr int kKills = 200;
    for (int round = 0; round < kKills; ++round) {
        // No connection may cross the fork: the child opens the file itself.
        database().close();
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            storage::DatabaseService own(dir_);
            storage::HeldCartRepositoryLocalImpl carts(own);
            // On from the newest write kept, whichever kind it was.
            const auto found = carts.current("cashier-1");
            std::int32_t n = found ? writeOf(found->items) : 0;
            for (const HeldCart &ticket : carts.listHeld("cashier-1"))
                n = std::max(n, writeOf(ticket.items));
            for (;;) {
                ++n;
                // Every third write holds the cart as a ticket, the others change the cart.
                if (n % 3 == 0)
                    carts.holdCurrent({.businessId = kBusiness,
                                       .userId = "cashier-1",
                                       .name = "Ticket " + std::to_string(n),
                                       .items = linesOfWrite(n)},
                                      "cashier-1");
                else
                    carts.saveCurrent({.businessId = kBusiness,
                                       .userId = "cashier-1",
                                       .kind = std::string(HeldCart::kCurrent),
                                       .items = linesOfWrite(n)});
                [[maybe_unused]] const auto written = write(done[1], &n, sizeof n);
            }
        }
        close(done[1]);
        for (int left = writesBeforeKill(random); left > 0; --left) {
            std::int32_t n = 0;
            ASSERT_EQ(read(done[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
            acknowledged = n;
            if (n % 3 == 0)
                heldNames.insert("Ticket " + std::to_string(n));
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(done[0]);

        // The cart in progress is the newest write when that changed the cart, and gone when
        // it was held; a ticket is whole and listed once.
        const auto current = held_->current("cashier-1");
        const std::int32_t stored = current ? writeOf(current->items) : 0;
        if (current) {
            ASSERT_GT(stored, 0) << "half-written cart at round " << round;
        }
        std::int32_t newest = stored;
        std::set<std::string> listed;
        for (const HeldCart &ticket : held_->listHeld("cashier-1")) {
            const std::int32_t n = writeOf(ticket.items);
            ASSERT_GT(n, 0) << "half-written ticket " << ticket.name;
            ASSERT_EQ(ticket.name, "Ticket " + std::to_string(n));
            ASSERT_TRUE(listed.insert(ticket.name).second) << ticket.name << " twice";
            newest = std::max(newest, n);
        }
        ASSERT_GE(newest, acknowledged) << "a finished write lost at round " << round;
        if (newest % 3 == 0) {
            ASSERT_FALSE(current) << "held and still in the cart at round " << round;
        } else {
            ASSERT_EQ(stored, newest) << "round " << round;
        }
        for (const std::string &name : heldNames)
            ASSERT_TRUE(listed.contains(name)) << name << " lost at round " << round;
        // What the child wrote past the last byte read is kept from now on too.
        heldNames = listed;
        acknowledged = newest;
    }
}

// A resumed ticket sold leaves the list in the sale's transaction, with the cart in progress:
// a second sale of it, a second click or another window, is refused and writes nothing.
TEST_F(HeldCartsTest, ATicketSoldOnceCannotBeSoldAgain)
{
    const Product rice = addProduct("Riz", 1500, 1000, 10);
    const HeldCart ticket = held_->hold({.businessId = kBusiness,
                                         .userId = "cashier-1",
                                         .name = "Ticket de 10:15",
                                         .note = "Awa",
                                         .items = {line(rice, 2)}});
    held_->saveCurrent({.businessId = kBusiness,
                        .userId = "cashier-1",
                        .kind = std::string(HeldCart::kCurrent),
                        .items = ticket.items,
                        .resumedFrom = ticket.id});
    ASSERT_EQ(held_->current("cashier-1")->resumedFrom, ticket.id);

    const Sale sold = useCase().execute(saleOf(ticket, ticket.id));
    EXPECT_EQ(sold.total(), 3000);
    EXPECT_FALSE(held_->findHeld(ticket.id));
    EXPECT_FALSE(held_->current("cashier-1"));
    EXPECT_EQ(stockOf(rice.id()), 8);

    try {
        useCase().execute(saleOf(ticket, ticket.id));
        ADD_FAILURE() << "sold twice";
    } catch (const ValidationError &error) {
        EXPECT_STREQ(error.what(), "Ce ticket a déjà été vendu ou supprimé");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales"), 1);
    EXPECT_EQ(stockOf(rice.id()), 8);
}

// A refused sale keeps the ticket and the cart in progress: nothing was sold.
TEST_F(HeldCartsTest, ARefusedSaleKeepsTheTicketAndTheCart)
{
    const Product rice = addProduct("Riz", 1500, 1000, 1);
    const HeldCart ticket = held_->hold(
        {.businessId = kBusiness, .userId = "cashier-1", .name = "T", .items = {line(rice, 3)}});
    held_->saveCurrent({.userId = "cashier-1",
                        .kind = std::string(HeldCart::kCurrent),
                        .items = ticket.items,
                        .resumedFrom = ticket.id});
    EXPECT_THROW(useCase().execute(saleOf(ticket, ticket.id)), std::runtime_error);
    EXPECT_TRUE(held_->findHeld(ticket.id));
    EXPECT_TRUE(held_->current("cashier-1"));
}

// Deleting keeps who, when and why with the ticket's lines and total; assigning moves the
// ticket to another user's list; the list is newest first.
TEST_F(HeldCartsTest, DeletionIsKeptAndAssignmentMovesTheTicket)
{
    const Product rice = addProduct("Riz", 1500, 1000, 10);
    const HeldCart first = held_->hold({.userId = "cashier-1",
                                        .name = "Premier",
                                        .items = {line(rice, 1)},
                                        .createdAt = common::parseIso("2027-01-01T08:00:00.000Z")});
    const HeldCart second
        = held_->hold({.userId = "cashier-1",
                       .name = "Second",
                       .items = {line(rice, 2)},
                       .createdAt = common::parseIso("2027-01-01T09:00:00.000Z")});
    const auto names = [this](const std::optional<std::string> &user) {
        std::vector<std::string> out;
        for (const HeldCart &t : held_->listHeld(user))
            out.push_back(t.name);
        return out;
    };
    EXPECT_EQ(names("cashier-1"), (std::vector<std::string>{"Second", "Premier"}));

    EXPECT_TRUE(held_->assign(first.id, "cashier-2"));
    EXPECT_EQ(names("cashier-1"), (std::vector<std::string>{"Second"}));
    EXPECT_EQ(names("cashier-2"), (std::vector<std::string>{"Premier"}));
    EXPECT_EQ(names(std::nullopt), (std::vector<std::string>{"Second", "Premier"}));

    EXPECT_TRUE(held_->remove(second.id, "admin-1", "Supprimé par l'utilisateur"));
    EXPECT_FALSE(held_->remove(second.id, "admin-1", "Supprimé par l'utilisateur"));
    EXPECT_FALSE(held_->assign(second.id, "cashier-2"));
    const auto deleted = held_->deletions();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].ticket.id, second.id);
    EXPECT_EQ(deleted[0].ticket.name, "Second");
    EXPECT_EQ(deleted[0].ticket.userId, "cashier-1");
    EXPECT_EQ(deleted[0].ticket.items, second.items);
    EXPECT_EQ(deleted[0].ticket.total(), 3000);
    EXPECT_EQ(deleted[0].deletedBy, "admin-1");
    EXPECT_EQ(deleted[0].reason, "Supprimé par l'utilisateur");
    // The journal tells the deletion from the record it left, with who deleted it and why.
    const Journal journal({heldTicketDeletionSource(held_)}, tills_,
                          std::make_shared<storage::CashierRepositoryLocalImpl>(database()));
    const std::vector<JournalEntry> told = journal.read({.businessId = kBusiness});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, "Ticket en attente supprimé");
    EXPECT_EQ(told[0].detail, "Second");
    EXPECT_EQ(told[0].amount, 3000);
    EXPECT_EQ(told[0].cashierId, "admin-1");
    EXPECT_EQ(told[0].reason, "Supprimé par l'utilisateur");
    EXPECT_EQ(told[0].tillCode, "C1");
    EXPECT_TRUE(journal.read({.businessId = kBusiness, .end = deleted[0].deletedAt}).empty());
    // The deletion's record is kept as written.
    EXPECT_THROW(database().execute("UPDATE held_cart_deletions SET reason = 'x'"), std::exception);
    EXPECT_THROW(database().execute("DELETE FROM held_cart_deletions"), std::exception);
    EXPECT_EQ(held_->deletions(), deleted);
    EXPECT_EQ(names(std::nullopt), (std::vector<std::string>{"Premier"}));
    // A deleted ticket cannot be sold afterwards either.
    EXPECT_THROW(useCase().execute(saleOf(second, second.id)), ValidationError);
}

// Closing the till touches neither the held tickets nor the cart in progress: a customer who
// went to fetch money finds the ticket in the next session.
TEST_F(HeldCartsTest, HeldTicketsAndTheCartInProgressSurviveAClose)
{
    const Product rice = addProduct("Riz", 1500, 1000, 10);
    const HeldCart ticket = held_->hold(
        {.businessId = kBusiness, .userId = "cashier-1", .name = "Awa", .items = {line(rice, 2)}});
    held_->saveCurrent({.businessId = kBusiness,
                        .userId = "cashier-1",
                        .kind = std::string(HeldCart::kCurrent),
                        .items = {line(rice, 1)}});
    const auto before = held_->listHeld(std::nullopt);
    const auto cartBefore = held_->current("cashier-1");

    CashUp cashUp(std::make_shared<storage::CashRepositoryLocalImpl>(database()), tills_,
                  std::make_shared<storage::CashierRepositoryLocalImpl>(database()), transactions_);
    cashUp.open({.openingFloat = 5000, .cashierId = "cashier-1", .businessId = kBusiness});
    cashUp.close({.countedCash = 5000, .cashierId = "cashier-1"});
    cashUp.open({.openingFloat = 5000, .cashierId = "cashier-1", .businessId = kBusiness});

    EXPECT_EQ(held_->listHeld(std::nullopt), before);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before.front().id, ticket.id);
    EXPECT_EQ(held_->current("cashier-1"), cartBefore);
    // And it is sold in the new session.
    EXPECT_NO_THROW(useCase().execute(saleOf(ticket, ticket.id)));
    EXPECT_TRUE(held_->listHeld(std::nullopt).empty());
}

} // namespace
} // namespace tilva::domain::test
