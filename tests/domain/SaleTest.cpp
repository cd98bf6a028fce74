/*
 * Pins down the rules of a Sale without any database: what its constructor refuses, profit,
 * payment labels, the printed receipt and the JSON form. Lines built by a small helper go into a
 * SaleInit, and the Sale made from it is compared with exact texts and numbers, so a changed
 * accent, separator or key order fails a test. Validation is covered from both entrances, the
 * constructor and fromJSON, which report the same messages. The tests share no state and can run
 * in any order.
 */
#include "domain/Sale.h"
#include "domain/DomainError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tilva::domain {
namespace {

using common::Instant;

// The subtotal is derived here, so a test's total has to match the sum of quantity times price:
// line("a", 2, 30) brings 60 and line("b", 1, 40) brings 40, for a total of 100.
SaleLine line(const char *id, double quantity, double unitPrice)
{
    return {.productId = id,
            .productName = std::string("Produit ") + id,
            .quantity = quantity,
            .unitPrice = unitPrice,
            .subtotal = quantity * unitPrice};
}

// Turns the constructor's exception into a value that a table of cases can compare; nullopt means
// the sale was accepted. Another type of exception is not caught and fails the test that called.
std::optional<ValidationError> validationErrorOf(const SaleInit &init)
{
    try {
        // The variable needs its name: `Sale(init);` would be parsed as the declaration of a new
        // variable called init, and the input would not be checked.
        Sale sale(init);
        return std::nullopt;
    } catch (const ValidationError &e) {
        // Returned by copy, since the caught exception does not outlive its handler.
        return e;
    }
}

// The order shows in rows that break two rules at once. With no lines and a total of -5, the
// missing lines are reported; with lines summing to 100 and a total of -1, the sign is reported
// before the mismatch.
TEST(Sale, ValidatesInRuleOrderWithMessagesAndContexts)
{
    // Lines summing to exactly 100.
    const std::vector<SaleLine> hundred{line("a", 2, 30), line("b", 1, 40)};
    // NaN compares false with everything, so it passes a "below zero" check and must still be
    // refused by the comparison with the sum. JSON has no NaN, hence the null in the expected
    // context.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One cent of difference is accepted either way, two are not. As doubles, 100.01 - 100 and 100
    // - 99.99 both come out slightly above 0.01, so a bare "greater than 0.01" test would refuse
    // those two rows.
    struct Case
    {
        const char *what;
        SaleInit init;
        const char *message; // nullptr: valid
        // The error's context as dumped JSON, "null" when the rule attaches none; not read for
        // valid rows.
        const char *context;
    } cases[] = {
        {"exact total", {.id = "s", .items = hundred, .total = 100}, nullptr, ""},
        {"one cent over", {.id = "s", .items = hundred, .total = 100.01}, nullptr, ""},
        {"one cent under", {.id = "s", .items = hundred, .total = 99.99}, nullptr, ""},
        {"two cents over",
         {.id = "s", .items = hundred, .total = 100.02},
         "Le total ne correspond pas à la somme des articles",
         R"({"calculatedTotal":100,"providedTotal":100.02})"},
        {"no lines",
         {.id = "s", .items = std::vector<SaleLine>{}, .total = 0},
         "Une vente doit contenir au moins un article",
         "null"},
        {"no lines before negative total",
         {.id = "s", .total = -5},
         "Une vente doit contenir au moins un article",
         "null"},
        {"null lines",
         {.id = "s", .items = nullptr, .total = 0},
         "Une vente doit contenir au moins un article",
         "null"},
        {"negative total",
         {.id = "s", .items = hundred, .total = -1},
         "Le total ne peut pas être négatif",
         R"({"total":-1})"},
        {"total not a number",
         {.id = "s", .items = hundred, .total = nan},
         "Le total ne correspond pas à la somme des articles",
         R"({"calculatedTotal":100,"providedTotal":null})"},
        {"null total counts as 0",
         {.id = "s", .items = {line("a", 0, 10)}, .total = nullptr},
         nullptr,
         ""},
        // The lines themselves are not checked, only their sum.
        {"odd lines",
         {.id = "s", .items = {line("a", -1, 50), line("b", 3, 50)}, .total = 100},
         nullptr,
         ""},
    };
    for (const auto &c : cases) {
        const auto error = validationErrorOf(c.init);
        if (!c.message) {
            // The message after << is evaluated only when the expectation fails, so error is not
            // dereferenced while empty.
            EXPECT_FALSE(error) << c.what << ": " << error->what();
            continue;
        }
        // Fatal, unlike the checks after it, because they dereference error.
        ASSERT_TRUE(error) << c.what;
        EXPECT_STREQ(error->what(), c.message) << c.what;
        EXPECT_EQ(error->context().dump(), c.context) << c.what;
    }
}

TEST(Sale, CalculatesProfitOverKnownProductsOnly)
{
    const Sale sale(
        {.id = "s", .items = {line("p1", 2, 1500), line("gone", 1, 700)}, .total = 3700});
    // Two units at 1500 - 1000 give 1000. The line "gone" has no known cost and is skipped;
    // counting its cost as 0 would add 700.
    EXPECT_EQ(sale.calculateProfit({{"p1", 1000}}), 1000);
    EXPECT_EQ(sale.calculateProfit({}), 0);
    // With both costs known, 1000 + (700 - 200) = 1500.
    EXPECT_EQ(sale.calculateProfit({{"p1", 1000}, {"gone", 200}}), 1500);
}

// An unknown method, a null and a field never given all yield no label instead of a fallback text.
TEST(Sale, LabelsPaymentMethods)
{
    struct Case
    {
        Field<std::string> method;
        std::optional<std::string> label;
    } cases[] = {
        {"cash", "Espèces"},      {"mobile-money", "Mobile Money"}, {"card", "Carte"},
        {"cheque", std::nullopt}, {nullptr, std::nullopt},          {{}, std::nullopt},
    };
    for (const auto &c : cases) {
        const Sale sale(
            {.id = "s", .items = {line("a", 1, 10)}, .total = 10, .paymentMethod = c.method});
        EXPECT_EQ(sale.getPaymentMethodLabel(), c.label) << c.method.valueOr("(none)");
    }
}

TEST(Sale, GeneratesThePlainTextReceipt)
{
    // Built from local time because the receipt prints local time, so the expected text holds in
    // whatever time zone the test runs.
    const Instant at = common::fromLocal(2025, 3, 1, 9, 30, 5);
    const Sale sale({.id = "sale_0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d",
                     .items = {line("p1", 2, 1500), line("p2", 1, 12500.5)},
                     .total = 15500.5,
                     .paymentMethod = "mobile-money",
                     .customerName = "Awa",
                     .customerPhone = "+225 07 00 00 00",
                     .createdAt = at});
    const std::string rule = "━━━━━━━━━━━━━━━━━━━━━━━━━━";
    // The receipt number is the last eight characters of the id. Line amounts use a narrow
    // no-break space (U+202F) between thousands and a decimal comma, whereas the total is printed
    // plain, as 15500.5.
    EXPECT_EQ(sale.generateReceipt("Boutique Awa"),
              rule + "\nBoutique Awa\n" + rule + "\n\n"
                  + "Reçu N°: 1a2b3c4d\n"
                    "Date: 01/03/2025 09:30:05\n"
                    "\n"
                    "Client: Awa\n"
                    "Tél: +225 07 00 00 00\n"
                    "\n"
                    "Articles:\n"
                  + rule
                  + "\n"
                    "Produit p1\n"
                    "  2 x 1\u202F500 FCFA = 3\u202F000 FCFA\n"
                    "Produit p2\n"
                    "  1 x 12\u202F500,5 FCFA = 12\u202F500,5 FCFA\n"
                  + rule
                  + "\n"
                    "TOTAL: 15500.5 FCFA\n"
                    "Mode: Mobile Money\n"
                  + rule + "\n\nMerci de votre visite!\n");

    // Without a customer name the customer block is left out, phone or not; the default
    // business name is used.
    const Sale anonymous({.id = "s1",
                          .items = {line("p1", 1, 500)},
                          .total = 500,
                          .paymentMethod = "cash",
                          .customerName = "",
                          .customerPhone = "0700",
                          .createdAt = at});
    const std::string text = anonymous.generateReceipt();
    // rfind from position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(text.rfind(rule + "\nMon Commerce\n", 0), 0u);
    EXPECT_NE(text.find("Date: 01/03/2025 09:30:05\n\nArticles:\n"), std::string::npos);
    EXPECT_EQ(text.find("Tél"), std::string::npos);
    // An id shorter than eight characters is printed whole.
    EXPECT_NE(text.find("Reçu N°: s1\n"), std::string::npos);
    EXPECT_NE(text.find("Mode: Espèces\n"), std::string::npos);
}

TEST(Sale, JsonFormKeepsOrderWritesNullsAndLeavesOutFieldsNeverGiven)
{
    const Sale recorded({.id = "sale_1",
                         .items = {line("p1", 2, 1500)},
                         .total = 3000,
                         .paymentMethod = "cash",
                         .customerName = nullptr,
                         .cashierId = "u1",
                         .businessId = "bus_1",
                         .createdAt = common::parseIso("2025-03-01T09:30:00.000Z"),
                         .updatedAt = common::parseIso("2025-03-01T09:30:00.001Z")});
    // Compared as text, so key order counts too. customerName was given as null and is written;
    // customerPhone was never given and has no key.
    EXPECT_EQ(recorded.toJSON().dump(),
              R"({"id":"sale_1","items":[{"productId":"p1","productName":"Produit p1",)"
              R"("quantity":2,"unitPrice":1500,"subtotal":3000}],"total":3000,)"
              R"("paymentMethod":"cash","customerName":null,"cashierId":"u1","businessId":"bus_1",)"
              R"("createdAt":"2025-03-01T09:30:00.000Z","updatedAt":"2025-03-01T09:30:00.001Z",)"
              R"("isDeleted":false})");

    // Read back, a field never given stays absent and a null stays null.
    const Sale back = Sale::fromJSON(recorded.toJSON());
    EXPECT_TRUE(back.customerPhone().isAbsent());
    EXPECT_TRUE(back.mobileMoneyNumber().isAbsent());
    EXPECT_TRUE(back.customerName().isNull());
    EXPECT_EQ(back.toJSON(), recorded.toJSON());
}

// Covers both defaults and conversions: numeric strings become numbers, 1 becomes true, and an
// empty payment method or creation date is treated like a missing one.
TEST(Sale, FromJsonFillsWhatIsMissing)
{
    const Instant before = common::now();
    const Sale sale = Sale::fromJSON(Json::parse(R"({
        "items":[{"productId":"p1","productName":"Riz","quantity":"2","unitPrice":1500,
                  "subtotal":"3000","note":"kept"}],
        "total":"3000","paymentMethod":"","createdAt":"","isDeleted":1})"));
    EXPECT_EQ(sale.id().rfind("sale_", 0), 0u);
    // Skips the five characters of "sale_".
    const std::string digits = sale.id().substr(5);
    // Needed beside the next check, which an empty string would also pass.
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << sale.id();
    EXPECT_EQ(sale.paymentMethod(), Field<std::string>("cash"));
    EXPECT_EQ(sale.total(), Field<double>(3000));
    // Keys the line does not know, such as note, are kept and written after the known ones.
    EXPECT_EQ(
        sale.items()[0].toJSON().dump(),
        R"({"productId":"p1","productName":"Riz","quantity":2,"unitPrice":1500,"subtotal":3000,"note":"kept"})");
    EXPECT_EQ(sale.businessId(), Field<std::string>(""));
    EXPECT_GE(*sale.createdAt(), before);
    EXPECT_GE(*sale.updatedAt(), before);
    EXPECT_EQ(sale.isDeleted(), Field<bool>(true));
    EXPECT_EQ(sale.toJSON()["items"][0]["note"], "kept");

    const Sale plain = Sale::fromJSON(Json::parse(
        R"({"id":"sale_x","items":[{"productId":"p","productName":"n","quantity":1,"unitPrice":5,"subtotal":5}],"total":5})"));
    EXPECT_EQ(plain.id(), "sale_x");
    EXPECT_EQ(plain.paymentMethod(), Field<std::string>("cash"));
    EXPECT_EQ(plain.isDeleted(), Field<bool>(false));

    struct Case
    {
        const char *json;
        const char *message;
    } cases[] = {
        {R"({"id":"s","items":[],"total":0})", "Une vente doit contenir au moins un article"},
        {R"({"id":"s","total":0})", "Une vente doit contenir au moins un article"},
        // Without a total there is nothing the lines can match.
        {R"({"id":"s","items":[{"productId":"p","productName":"n","quantity":1,"unitPrice":5,"subtotal":5}]})",
         "Le total ne correspond pas à la somme des articles"},
        {R"({"id":"s","items":[{"productId":"p","productName":"n","quantity":1,"unitPrice":5}],"total":5})",
         "Le total ne correspond pas à la somme des articles"},
    };
    // In the last row quantity times price equals the total of 5, yet the sale is refused: a
    // missing subtotal is not recomputed from them.
    for (const auto &c : cases) {
        try {
            Sale::fromJSON(Json::parse(c.json));
            // Reached only if nothing was thrown; it is not fatal, so the remaining rows still
            // run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ValidationError &e) {
            EXPECT_STREQ(e.what(), c.message) << c.json;
        }
    }
}

} // namespace
} // namespace tilva::domain
