// Discounts: a total discount spread over the lines in whole francs, the cap beyond which an
// administrator authorises, and every figure counting what was paid.
#include "domain/Discounts.h"
#include "domain/Permissions.h"
#include "domain/Sale.h"
#include "domain/SalesFigures.h"
#include "domain/SoldSales.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tilva::domain {
namespace {

// Checks a discount from its split over the lines to the sums reported afterwards. Tables of plain
// values go through spreadDiscount and decideDiscount; then sales are built from lines that carry
// a discount and handed to the profit and cash-up functions. In those sales a line's subtotal is
// already net of its discount, which is recorded beside it, so a figure that subtracted the
// discount again would count it twice. Each test builds its own data and shares no state with the
// others.
TEST(DiscountsTest, ATotalDiscountIsSpreadInWholeFrancsAndSumsExactly)
{
    struct Case
    {
        const char *name;
        std::vector<double> subtotals;
        double discount;
        std::vector<double> shares;
    };
    // In the second case the exact shares are 500.5, 333.7 and 166.8. Rounded down they make 999,
    // and the 2 francs left go to the 3000 and 2000 lines, although 166.8 has the largest
    // fraction. In the last case no line can take a whole franc, so the discount stays unspread
    // rather than looping or exceeding a subtotal.
    const Case cases[] = {
        // 1 000 × 1 500 / 4 500 = 333.3…: the franc left goes to the largest line.
        {"three equal lines", {1500, 1500, 1500}, 1000, {334, 333, 333}},
        {"in proportion, remainder to the largest first",
         {3000, 2000, 1000},
         1001,
         {501, 334, 166}},
        {"a discount in centimes is rounded to the franc", {700, 300}, 99.6, {70, 30}},
        {"no more than the lines hold", {500, 200}, 1000, {500, 200}},
        {"no discount", {500, 200}, 0, {0, 0}},
        {"lines below a franc each stop the spreading", {0.5, 0.5}, 1, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> shares = spreadDiscount(c.subtotals, c.discount);
        // Exact comparison of doubles works here because the shares are whole numbers.
        EXPECT_EQ(shares, c.shares);
        for (std::size_t i = 0; i < shares.size(); ++i) {
            EXPECT_EQ(shares[i], std::round(shares[i]));
            EXPECT_LE(shares[i], c.subtotals[i]);
        }
    }
    // Rounded down, the shares are 500, 251 and 125, or 876, so the sum reaches 877 only if the
    // last franc is handed out.
    const std::vector<double> three{4990, 2510, 1250};
    const std::vector<double> shares = spreadDiscount(three, 877);
    EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0.0), 877);
}

TEST(DiscountsTest, BeyondTheCapOrForFreeAnAdministratorAuthorises)
{
    const Permissions sells;
    Permissions edits;
    edits.canEditPrices = true;
    struct Case
    {
        const char *name;
        Rights rights;
        bool administrator;
        double discount;
        double gross;
        DiscountDecision decision;
    };
    // The cap is inclusive: 1000 of 10000 is exactly 10 % and passes. Without canEditPrices even 1
    // % needs approval, while a zero discount needs no right at all. The administrator passes at
    // 15 % with that permission left at its default.
    const Case cases[] = {
        {"15 % by a cashier", Rights::of("cashier", edits), false, 1500, 10000,
         DiscountDecision::NeedsApproval},
        {"10 % by a cashier", Rights::of("cashier", edits), false, 1000, 10000,
         DiscountDecision::Allowed},
        {"a cashier without canEditPrices", Rights::of("cashier", sells), false, 100, 10000,
         DiscountDecision::NeedsApproval},
        {"offert", Rights::of("cashier", edits), false, 500, 500, DiscountDecision::NeedsApproval},
        {"15 % by the administrator", Rights::of("admin", sells), true, 1500, 10000,
         DiscountDecision::Allowed},
        {"no discount", Rights::of("cashier", sells), false, 0, 10000, DiscountDecision::Allowed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            decideDiscount(c.rights, c.administrator, c.discount, c.gross, kDefaultDiscountCap),
            c.decision);
    }
    EXPECT_EQ(discountCapMessage(kDefaultDiscountCap),
              "Remise supérieure au maximum autorisé (10 %)");
}

TEST(DiscountsTest, TheFiguresCountThePaidPrice)
{
    const Product rice(ProductInit{.id = "p1", .name = "Riz", .price = 1000.0, .cost = 600.0});
    SaleLine line{.productId = "p1",
                  .productName = "Riz",
                  .quantity = 3,
                  .unitPrice = 1000,
                  .subtotal = 2700};
    // Setting the discount leaves the subtotal alone: 3 × 1000 less 300 is the 2700 given above.
    line.setDiscount(300);
    // The member travels with the line and an older line reads as without one.
    const SaleLine read = SaleLine::fromJSON(line.toJSON());
    EXPECT_EQ(read.discount(), 300);
    // Comparing the whole text also fixes the order of the members and whole amounts written
    // without decimals.
    EXPECT_EQ(line.toJSON().dump(),
              R"({"productId":"p1","productName":"Riz","quantity":3,"unitPrice":1000,)"
              R"("subtotal":2700,"discount":300})");
    EXPECT_EQ(SaleLine::fromJSON(Json::parse(R"({"productId":"p1","quantity":1})")).discount(), 0);

    // The sale takes the line read back from JSON, so the figures below also depend on that round
    // trip.
    const Sale sale(SaleInit{.id = "s1",
                             .items = std::vector<SaleLine>{read},
                             .total = 2700.0,
                             .createdAt = common::fromMillis(1'700'000'000'000)});
    const std::vector<Product> products{rice};
    const ProductLookup lookup = lookupOf(products);
    const std::vector<Sale> sales{sale};
    const SoldSales sold(sales, lookup);
    const TimeRange period{common::fromMillis(0), common::fromMillis(1'800'000'000'000)};
    // Paid 2 700 for a cost of 1 800.
    EXPECT_EQ(periodFigures(sold.sales(), period),
              (PeriodStats{.sales = 2700, .profit = 900, .transactions = 1}));
    const SoldLine &soldLine = sold.sales().front().lines.front();
    EXPECT_EQ(storedPriceProfitOf(soldLine), 900);
    EXPECT_EQ(lineRevenueOf(soldLine), 2700);
    // This path takes unit costs by product id instead of the lookup: 2700 − 3 × 600 = 900.
    EXPECT_EQ(sale.calculateProfit({{"p1", 600}}), 900);
}

// For the cash-up: the discounts given, and Mobile Money per operator with the sales that lack a
// reference.
TEST(DiscountsTest, TheCashUpSumsOfDiscountsAndMobileMoney)
{
    // The id is made from the total, so two sales of equal total would share an id.
    const auto sale = [](const std::string &method, double total, Field<std::string> op,
                         Field<std::string> reference, double discount) {
        SaleLine line{.productId = "p1",
                      .productName = "Riz",
                      .quantity = 1,
                      .unitPrice = total + discount,
                      .subtotal = total};
        line.setDiscount(discount);
        return Sale(SaleInit{.id = "s" + std::to_string(total),
                             .items = std::vector<SaleLine>{line},
                             .total = total,
                             .paymentMethod = method,
                             .mobileMoneyOperator = std::move(op),
                             .mobileMoneyReference = std::move(reference)});
    };
    // An absent reference and an empty one are both present, as the two must count alike.
    const std::vector<Sale> sales = {
        sale("mobile-money", 1000, std::string("Wave"), std::string("W1234"), 100),
        sale("cash", 700, {}, {}, 50),
        sale("mobile-money", 2000, std::string("Orange Money"), {}, 0),
        sale("mobile-money", 500, std::string("Wave"), std::string(""), 0),
        sale("mobile-money", 300, {}, {}, 0),
    };
    EXPECT_EQ(discountsOf(sales), 150);
    const MobileMoneyTakings takings = mobileMoneyTakingsOf(sales);
    // Wave adds 1000 and 500. It comes before Orange Money despite the smaller sum, and the sale
    // without an operator keeps a group under the empty name.
    EXPECT_EQ(takings.operators, (std::vector<OperatorTakings>{
                                     {"Wave", 1500, 2}, {"Orange Money", 2000, 1}, {"", 300, 1}}));
    // The sales of 2000, 500 and 300 count; the cash sale has no reference either but is left out.
    EXPECT_EQ(takings.withoutReference, 3);
}

} // namespace
} // namespace tilva::domain
