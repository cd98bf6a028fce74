// Refunds between tills through the reference remote service: a refund made on one till puts
// the stock back once on every till, and two tills that refund the same line apart are
// flagged, never reversed.
#include "SyncServiceTestSupport.h"

#include "SyncServerProcess.h"
#include "domain/DomainError.h"
#include "domain/RefundableSale.h"

#include <gmock/gmock.h>

using namespace tilva;
using namespace tilva::sync::test;

namespace {

constexpr const char *kShop = "bus_1700000000000";

class RefundSyncTest : public ::testing::Test
{
protected:
    RefundSyncTest()
        : storeDir_("server")
        , server_(TILVA_SYNC_SERVER_EXE, storeDir_.dir() / "remote.db")
    {}

    sync::ApiClient::Endpoint endpoint() const { return {server_.url(), {}, {}}; }

    // Two tills of one shop that both hold a sale of 3 made on the first.
    void openShop()
    {
        const auto admin = user("admin-1", "awa", kShop, "admin");
        a_.businesses.save(business(kShop, "Boutique Awa", "admin-1"));
        a_.cashiers.upsert(admin);
        a_.products.save(product("prod_riz", "Riz 5 kg", kShop, 1500, 10));
        a_.login(admin);
        passMillisecond();
        sale_ = a_.sell(*a_.products.findById("prod_riz"), 3, "admin-1");
        ASSERT_TRUE(a_.service.sync().success);
        ASSERT_TRUE(b_.service.sync().success);
        b_.login(admin);
        ASSERT_TRUE(b_.sales.findById(sale_->id()));
    }

    void syncBoth()
    {
        for (Workstation *till : {&a_, &b_, &a_, &b_}) {
            const auto result = till->service.sync();
            ASSERT_TRUE(result.success) << result.message;
        }
    }

    static domain::RefundBadge badgeOn(Workstation &till, const domain::Sale &sale)
    {
        return domain::RefundableSale(sale, till.refunds.findBySale(sale.id())).badge();
    }

    static double stockOn(Workstation &till)
    {
        return till.products.findById("prod_riz")->stock().valueOr(-1.0);
    }

    Workstation storeDir_;
    tilva::testing::SyncServerProcess server_;
    Workstation a_{"till-a", endpoint()};
    Workstation b_{"till-b", endpoint()};
    std::optional<domain::Sale> sale_;
};

TEST_F(RefundSyncTest, ARefundPulledFromAnotherTillPutsTheStockBackOnceAndShowsTheBadge)
{
    openShop();
    ASSERT_EQ(stockOn(b_), 7);
    passMillisecond();
    const domain::Refund refund = a_.refund(*sale_, "prod_riz", 1, "admin-1");
    syncBoth();
    syncBoth();

    const auto held = b_.refunds.findById(refund.id());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->toJSON(), refund.toJSON());
    EXPECT_EQ(stockOn(a_), 8);
    EXPECT_EQ(stockOn(b_), 8);
    EXPECT_EQ(badgeOn(b_, *sale_), domain::RefundBadge::PartlyRefunded);
    // The till that pulled it caps its own refunds by it.
    EXPECT_THROW(b_.refund(*sale_, "prod_riz", 3, "admin-1"), domain::ValidationError);
    EXPECT_NO_THROW(b_.refund(*sale_, "prod_riz", 2, "admin-1"));
    syncBoth();
    EXPECT_EQ(badgeOn(a_, *sale_), domain::RefundBadge::Refunded);
    EXPECT_EQ(stockOn(a_), 10);
}

// A till that never saw the other's refund gives back the same units: after the sync both hold
// both refunds, the sale is flagged, and the stock counts every unit put back.
TEST_F(RefundSyncTest, TwoTillsRefundingBeyondTheSaleApartAreFlaggedNotReversed)
{
    openShop();
    passMillisecond();
    const domain::Refund onA = a_.refund(*sale_, "prod_riz", 2, "admin-1");
    const domain::Refund onB = b_.refund(*sale_, "prod_riz", 2, "admin-1");
    syncBoth();
    for (Workstation *till : {&a_, &b_}) {
        EXPECT_EQ(till->refunds.findBySale(sale_->id()).size(), 2u);
        EXPECT_EQ(badgeOn(*till, *sale_), domain::RefundBadge::OverRefunded);
        EXPECT_EQ(stockOn(*till), 11);
        EXPECT_EQ(till->sales.findById(sale_->id())->total(), sale_->total());
    }
}

} // namespace
