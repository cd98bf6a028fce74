/*
 * Tests Field, which keeps "not given", "null" and "a value" apart, and the helpers that move such
 * fields in and out of JSON. The static assertions fix at compile time which types may turn into a
 * field. The run-time tests follow the three states through defaults, writing and reading,
 * including the loose conversion of texts and flags to numbers. The last test covers the form of
 * generated ids.
 */
#include "domain/Field.h"
#include "domain/DomainError.h"
#include "domain/FieldJson.h"
#include "domain/Identifiers.h"
#include "domain/SaleLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

namespace tilva::domain {
namespace {

// A text or a pointer must not turn silently into a number or a flag.
static_assert(!std::is_constructible_v<Field<double>, const char *>);
// C++ converts between bool, int and double by itself, so these pairs must be blocked explicitly.
// Only int to double stays allowed.
static_assert(!std::is_constructible_v<Field<double>, bool>);
static_assert(!std::is_constructible_v<Field<bool>, const char *>);
static_assert(!std::is_constructible_v<Field<bool>, int>);
static_assert(std::is_constructible_v<Field<double>, int>);
static_assert(std::is_constructible_v<Field<std::string>, const char *>);
// Nor a number into a list through an explicit constructor.
static_assert(!std::is_constructible_v<Field<std::vector<SaleLine>>, int>);

TEST(Field, KeepsAbsentNullAndValueApart)
{
    const Field<double> absent;
    const Field<double> null = nullptr;
    // The literal 0 is also a null pointer constant, so this checks that it is taken as the number
    // and not as null.
    const Field<double> value = 0;
    EXPECT_TRUE(absent.isAbsent());
    EXPECT_FALSE(absent.isGiven());
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isGiven());
    EXPECT_TRUE(value.hasValue());
    EXPECT_EQ(*value, 0);
    EXPECT_NE(absent, null);
    EXPECT_NE(null, value);
    EXPECT_THROW((void)null.value(), std::bad_optional_access);

    // Only an absent field takes the default.
    EXPECT_EQ(absent.orDefault(7), Field<double>(7));
    // orDefault() leaves null alone, because null was given on purpose. valueOr() below replaces
    // null as well, so the two are not interchangeable.
    EXPECT_TRUE(null.orDefault(7).isNull());
    EXPECT_EQ(value.orDefault(7), Field<double>(0));
    EXPECT_EQ(null.valueOr(7), 7);
}

TEST(FieldJson, WritesValueAsItselfNullAsNullAndLeavesAbsentOut)
{
    Json out = Json::object();
    putField(out, "a", Field<std::string>("x"));
    putField(out, "b", Field<std::string>(nullptr));
    putField(out, "c", Field<std::string>());
    // A whole number is written without a decimal part, as 1500 and not 1500.0.
    putField(out, "d", Field<double>(1500));
    putField(out, "e", Field<double>(2.5));
    EXPECT_EQ(out.dump(), R"({"a":"x","b":null,"d":1500,"e":2.5})");
}

TEST(FieldJson, ReadsMembersIntoFields)
{
    const Json in = Json::parse(R"({"n":null,"num":12,"numText":" 3.5 ","bad":"abc","flag":1,
        "text":"t","textNum":5,"date":"2025-03-01T09:30:00.000Z"})");
    EXPECT_TRUE(numberField(in, "missing").isAbsent());
    EXPECT_TRUE(numberField(in, "n").isNull());
    EXPECT_EQ(numberField(in, "num"), Field<double>(12));
    EXPECT_EQ(numberField(in, "numText"), Field<double>(3.5));
    // Text that is no number gives a field holding NaN, not an absent or null one, so callers have
    // to test for it.
    EXPECT_TRUE(std::isnan(*numberField(in, "bad")));
    EXPECT_EQ(flagField(in, "flag"), Field<bool>(true));
    EXPECT_EQ(textField(in, "text"), Field<std::string>("t"));
    EXPECT_EQ(textField(in, "textNum"), Field<std::string>("5"));
    EXPECT_TRUE(textField(in, "n").isNull());
    EXPECT_EQ(common::toIso(*instantField(in, "date")), "2025-03-01T09:30:00.000Z");
    // Reading from something that is not an object gives an absent field and no error.
    EXPECT_TRUE(textField(Json("not an object"), "text").isAbsent());

    try {
        instantField(Json::parse(R"({"createdAt":"hier"})"), "createdAt");
        FAIL() << "a text that is not a date was read";
    } catch (const ValidationError &e) {
        // The message quotes the rejected text.
        EXPECT_STREQ(e.what(), "Date invalide: hier");
    }
}

TEST(FieldJson, ConvertsValuesToNumbersLikeTheRecordsRead)
{
    // Surrounding spaces are ignored, empty text and null count as 0, and the whole text must be a
    // number: "12abc" is not read as 12. "inf" is refused although the C library's parser accepts
    // it.
    struct Case
    {
        const char *json;
        double expected; // NAN for not a number
    } cases[] = {
        {"12", 12},         {"-0.5", -0.5},   {"true", 1},     {"false", 0},
        {"null", 0},        {"\"\"", 0},      {"\"  7 \"", 7}, {"\"1e3\"", 1000},
        {"\"12abc\"", NAN}, {"\"inf\"", NAN}, {"[1]", NAN},    {"{}", NAN},
    };
    for (const auto &c : cases) {
        const double n = toNumber(Json::parse(c.json));
        // NaN is unequal to itself, so EXPECT_EQ could not check it.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(n)) << c.json;
        } else {
            EXPECT_EQ(n, c.expected) << c.json;
        }
    }
}

TEST(Identifiers, PrefixAVersion4Uuid)
{
    // The third group starts with the version digit 4 and the fourth with the variant, one of 8,
    // 9, a or b. Capital letters do not match.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string product = newProductId();
    const std::string sale = newSaleId();
    EXPECT_EQ(product.rfind("prod_", 0), 0u);
    // Both prefixes are five characters long, and the match must cover all that follows.
    EXPECT_TRUE(std::regex_match(product.substr(5), uuid)) << product;
    EXPECT_EQ(sale.rfind("sale_", 0), 0u);
    EXPECT_TRUE(std::regex_match(sale.substr(5), uuid)) << sale;
    EXPECT_NE(newSaleId(), sale);
}

} // namespace
} // namespace tilva::domain
