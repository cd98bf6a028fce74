/*
 * Tests the Product record from construction to its JSON form. A ProductInit holds the raw fields,
 * and building a Product from it checks them and fills in those not given. Stock and price changes
 * check their argument first, so a refused change leaves the product as it was. JSON input goes
 * through the same defaults and rules, and ProductChanges carries the fields of a change, with
 * absent meaning untouched. Error texts and contexts are compared exactly.
 */
#include "domain/Product.h"
#include "domain/DomainError.h"
#include "domain/ProductChanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tilva::domain {
namespace {

using common::Instant;

const Instant kCreated = common::parseIso("2025-03-01T09:30:00.000Z");
// The half second makes sure that milliseconds survive the JSON form.
const Instant kUpdated = common::parseIso("2025-03-02T10:00:00.500Z");

// A valid product that tests copy and then alter in one or two fields.
ProductInit riz()
{
    return {.id = "prod_1", .name = "Riz", .price = 1500, .cost = 1000, .stock = 20};
}

// Runs the construction and answers the ValidationError it raised, if any.
std::optional<ValidationError> validationErrorOf(const ProductInit &init)
{
    // Construction is where the rules run, so the product itself can be dropped. Errors of other
    // types are not caught and fail the calling test.
    try {
        Product product(init);
        return std::nullopt;
    } catch (const ValidationError &e) {
        return e;
    }
}

TEST(Product, ValidatesInRuleOrderWithMessagesAndContexts)
{
    // Several cases break two rules at once to fix which error wins: a negative price is reported
    // before a blank name, and a negative cost before a negative stock. Zero and null numbers are
    // valid. A name made only of spaces counts as blank, even with no-break spaces or a tab.
    struct Case
    {
        const char *what;
        ProductInit init;
        const char *message; // nullptr: valid
        const char *context; // JSON; "null" for none
    } cases[] = {
        {"zeros and a name",
         {.id = "p", .name = "Sel", .price = 0, .cost = 0, .stock = 0},
         nullptr,
         ""},
        {"null numbers",
         {.id = "p", .name = "Sel", .price = nullptr, .cost = nullptr, .stock = nullptr},
         nullptr,
         ""},
        {"negative price before blank name",
         {.id = "p", .name = "", .price = -1},
         "Le prix ne peut pas être négatif",
         R"({"price":-1})"},
        {"negative cost before negative stock",
         {.id = "p", .name = "Sel", .cost = -0.5, .stock = -2},
         "Le coût ne peut pas être négatif",
         R"({"cost":-0.5})"},
        {"negative stock",
         {.id = "p", .name = "Sel", .stock = -2},
         "Le stock ne peut pas être négatif",
         R"({"stock":-2})"},
        {"three spaces", {.id = "p", .name = "   "}, "Le nom du produit est obligatoire", "null"},
        {"no-break spaces and a tab",
         {.id = "p", .name = "\u00A0\u202F\t"},
         "Le nom du produit est obligatoire",
         "null"},
        {"null name", {.id = "p", .name = nullptr}, "Le nom du produit est obligatoire", "null"},
        {"no name", {.id = "p"}, "Le nom du produit est obligatoire", "null"},
    };
    for (const auto &c : cases) {
        const auto error = validationErrorOf(c.init);
        if (!c.message) {
            // The text after << is evaluated only when the check fails, that is when an error
            // exists, so reading it here is fine.
            EXPECT_FALSE(error) << c.what << ": " << error->what();
            continue;
        }
        ASSERT_TRUE(error) << c.what;
        EXPECT_STREQ(error->what(), c.message) << c.what;
        // An error without context dumps as "null", which the table uses as its marker. Valid
        // cases never get this far.
        EXPECT_EQ(error->context().dump(), c.context) << c.what;
        EXPECT_EQ(error->hasContext(), std::string(c.context) != "null") << c.what;
    }
}

TEST(Product, DefaultsApplyOnlyToFieldsNotGiven)
{
    // A lower bound for the creation time, which defaults to the moment of construction.
    const Instant before = common::now();
    const Product plain({.id = "prod_1", .name = "Riz"});
    EXPECT_EQ(plain.price(), Field<double>(0));
    EXPECT_EQ(plain.cost(), Field<double>(0));
    EXPECT_EQ(plain.stock(), Field<double>(0));
    EXPECT_EQ(plain.category(), Field<std::string>("Autre"));
    EXPECT_EQ(plain.barcode(), Field<std::string>(""));
    EXPECT_EQ(plain.image(), Field<std::string>(""));
    EXPECT_EQ(plain.businessId(), Field<std::string>(""));
    EXPECT_EQ(plain.isDeleted(), Field<bool>(false));
    ASSERT_TRUE(plain.createdAt().hasValue());
    EXPECT_GE(*plain.createdAt(), before);
    // Both times must be the same instant, so two separate readings of the clock could fail this.
    EXPECT_EQ(plain.createdAt(), plain.updatedAt());

    // As read from a row whose category, barcode and image are NULL.
    const Product fromRow(
        {.id = "prod_2", .name = "Sel", .category = nullptr, .barcode = nullptr, .image = nullptr});
    // A null from the database stays null. Replacing it with "Autre" or empty text would lose the
    // difference.
    EXPECT_TRUE(fromRow.category().isNull());
    EXPECT_TRUE(fromRow.barcode().isNull());
    EXPECT_TRUE(fromRow.image().isNull());
}

TEST(Product, Figures)
{
    Product p(riz());
    EXPECT_EQ(p.margin(), 500);
    // The percentage is taken on the cost and not on the price: 500 / 1000 gives 50, while 500 /
    // 1500 would give about 33.
    EXPECT_EQ(p.marginPercentage(), 50);

    auto freeCost = riz();
    freeCost.cost = 0;
    // With no cost there is nothing to divide by, so the percentage is set to 0 although the
    // margin is the full 1500.
    EXPECT_EQ(Product(freeCost).marginPercentage(), 0);
    EXPECT_EQ(Product(freeCost).margin(), 1500);

    auto low = riz();
    // The limit is exclusive: 9 is low and 10 is not.
    low.stock = 9;
    EXPECT_TRUE(Product(low).isLowStock());
    low.stock = 10;
    EXPECT_FALSE(Product(low).isLowStock());
}

TEST(Product, DecreaseStockTakesOutAtMostTheStock)
{
    auto init = riz();
    init.stock = 5;
    init.updatedAt = kUpdated;
    Product p(init);
    // Taking out exactly what is left is allowed and ends at zero.
    p.decreaseStock(5);
    EXPECT_EQ(p.stock(), Field<double>(0));
    EXPECT_GT(*p.updatedAt(), kUpdated);

    Product q(init);
    try {
        q.decreaseStock(6);
        FAIL() << "took out more than the stock";
    } catch (const InsufficientStockError &e) {
        // The message names the product and both quantities, and the context repeats the figures
        // for programs to read.
        EXPECT_STREQ(e.what(), "Stock insuffisant pour Riz. Stock disponible: 5, demandé: 6");
        EXPECT_EQ(e.context().dump(), R"({"productId":"prod_1","available":5,"requested":6})");
        EXPECT_EQ(e.code(), "INSUFFICIENT_STOCK");
        EXPECT_EQ(e.name(), "InsufficientStockError");
        EXPECT_EQ(e.statusCode(), 400);
    }
    // A refused withdrawal must change neither the stock nor the update time.
    EXPECT_EQ(q.stock(), Field<double>(5));
    EXPECT_EQ(q.updatedAt(), Field<Instant>(kUpdated));

    // NaN is in the list because every ordered comparison with it is false, so a plain "quantity
    // <= 0" test would let it through and spoil the stock.
    for (double quantity : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        try {
            q.decreaseStock(quantity);
            FAIL() << "accepted quantity " << quantity;
        } catch (const ValidationError &e) {
            EXPECT_STREQ(e.what(), "La quantité doit être positive");
            // Only the key is checked, since the value differs from case to case.
            EXPECT_TRUE(e.context().contains("quantity"));
            EXPECT_EQ(e.code(), "VALIDATION_ERROR");
            EXPECT_EQ(e.name(), "ValidationError");
        }
    }
    EXPECT_EQ(q.stock(), Field<double>(5));
}

TEST(Product, IncreaseStockAndUpdatePrice)
{
    auto init = riz();
    init.updatedAt = kUpdated;
    Product p(init);
    p.increaseStock(3);
    EXPECT_EQ(p.stock(), Field<double>(23));
    // The update time was set in the past, so a later one proves that the change refreshed it.
    EXPECT_GT(*p.updatedAt(), kUpdated);

    try {
        p.updatePrice(-1);
        FAIL() << "accepted a negative price";
    } catch (const ValidationError &e) {
        EXPECT_STREQ(e.what(), "Le prix ne peut pas être négatif");
        // The key is "newPrice" here, while the constructor reports the same rule under "price".
        EXPECT_EQ(e.context().dump(), R"({"newPrice":-1})");
    }
    EXPECT_EQ(p.price(), Field<double>(1500));
    // Zero is a valid price, so only negative ones are refused.
    p.updatePrice(0);
    EXPECT_EQ(p.price(), Field<double>(0));
}

TEST(Product, JsonFormKeepsOrderWritesNullsAndNoDeletedFlag)
{
    // Every field is set, with a null category, an empty image and the deleted flag on, so that
    // the text below shows how each is written. The flag must not appear in it.
    const Product p({.id = "prod_1",
                     .name = "Riz",
                     .price = 1500,
                     .cost = 999.5,
                     .stock = 3,
                     .category = nullptr,
                     .barcode = "123",
                     .image = "",
                     .businessId = "bus_1",
                     .createdAt = kCreated,
                     .updatedAt = kUpdated,
                     .isDeleted = true});
    EXPECT_EQ(p.toJSON().dump(),
              R"({"id":"prod_1","name":"Riz","price":1500,"cost":999.5,"stock":3,"category":null,)"
              R"("barcode":"123","image":"","businessId":"bus_1",)"
              R"("createdAt":"2025-03-01T09:30:00.000Z","updatedAt":"2025-03-02T10:00:00.500Z"})");

    // Read back: the same fields, and never deleted.
    const Product back = Product::fromJSON(p.toJSON());
    // The JSON form does not carry the deleted flag, so the expected record is the original with
    // that flag cleared.
    auto expected = p.init();
    expected.isDeleted = false;
    const ProductInit got = back.init();
    EXPECT_EQ(got.id, expected.id);
    // Compares the fields that a change can carry in one step. The lines around it compare other
    // members one by one.
    EXPECT_EQ(ProductChanges::of(back), ProductChanges::of(p));
    EXPECT_EQ(got.businessId, expected.businessId);
    EXPECT_EQ(got.createdAt, expected.createdAt);
    EXPECT_EQ(got.updatedAt, expected.updatedAt);
    EXPECT_EQ(got.isDeleted, expected.isDeleted);
    EXPECT_EQ(back.toJSON(), p.toJSON());
}

TEST(Product, FromJsonAppliesDefaultsAndRefusesBadInput)
{
    // The price arrives as text and must become a number. The null barcode stays null, while the
    // missing category and image get their defaults.
    const Product p = Product::fromJSON(Json::parse(
        R"({"id":"prod_9","name":"Huile","price":"2500","barcode":null,"businessId":""})"));
    EXPECT_EQ(p.price(), Field<double>(2500));
    EXPECT_EQ(p.cost(), Field<double>(0));
    EXPECT_EQ(p.stock(), Field<double>(0));
    EXPECT_EQ(p.category(), Field<std::string>("Autre"));
    EXPECT_TRUE(p.barcode().isNull());
    EXPECT_EQ(p.image(), Field<std::string>(""));
    EXPECT_EQ(p.businessId(), Field<std::string>(""));
    EXPECT_TRUE(p.createdAt().hasValue());

    // A missing id and an empty one give the same error. The last case has a month 13, so it must
    // fail as a date even though its digits are laid out like one.
    struct Case
    {
        const char *json;
        const char *message;
    } cases[] = {
        {R"({"id":"p","name":"Huile","stock":-1})", "Le stock ne peut pas être négatif"},
        {R"({"id":"p","name":" "})", "Le nom du produit est obligatoire"},
        {R"({"name":"Huile"})", "L'identifiant du produit est obligatoire"},
        {R"({"id":"","name":"Huile"})", "L'identifiant du produit est obligatoire"},
        {R"({"id":"p","name":"Huile","createdAt":"2025-13-45"})", "Date invalide: 2025-13-45"},
    };
    for (const auto &c : cases) {
        try {
            Product::fromJSON(Json::parse(c.json));
            // Records the failure and goes on, so one accepted input does not hide the remaining
            // cases.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ValidationError &e) {
            EXPECT_STREQ(e.what(), c.message) << c.json;
        }
    }
}

TEST(ProductChanges, OfARecordGivesEveryFieldNullsIncluded)
{
    const Product p({.id = "prod_1", .name = "Riz", .price = 1500, .category = nullptr});
    const ProductChanges changes = ProductChanges::of(p);
    EXPECT_EQ(changes.name, Field<std::string>("Riz"));
    EXPECT_EQ(changes.price, Field<double>(1500));
    EXPECT_TRUE(changes.category.isNull());
    // The image was not given, but the product had already filled in its default. Changes taken
    // from a product therefore hold empty text and not an absent field.
    EXPECT_EQ(changes.image, Field<std::string>(""));

    // A partial change leaves the rest absent.
    const ProductChanges partial{.stock = 4, .image = nullptr};
    // Absent means "leave as it is", while the null image is a real change to null.
    EXPECT_TRUE(partial.name.isAbsent());
    EXPECT_TRUE(partial.image.isNull());
}

} // namespace
} // namespace tilva::domain
