/*
 * Checks two ways of writing a double as text: a plain form with the fewest digits that still
 * identify the value, and the French form with grouped thousands and a decimal comma.
 */
#include "domain/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tilva::domain {
namespace {

TEST(NumberText, WritesTheShortestPlainForm)
{
    // Plain digits are used up to 1e20 and down to 0.000001, and an exponent beyond either end.
    // Negative zero loses its sign.
    struct Case
    {
        double value;
        const char *text;
    } cases[] = {
        {1500, "1500"},
        {0, "0"},
        {-0.0, "0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-3, "-3"},
        {123456789012, "123456789012"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(numberToText(c.value), c.text) << c.text;
    }
}

TEST(NumberText, WritesTheFrenchNumberFormat)
{
    // At most three decimals are kept, rounded, and trailing zeros are dropped: 0.12351 gives
    // "0,124" and 2.0004 gives "2".
    struct Case
    {
        double value;
        const char *text;
    } cases[] = {
        {1500, "1\u202F500"}, {999, "999"},  {1234567.5, "1\u202F234\u202F567,5"},
        {0.12351, "0,124"},   {2.0004, "2"}, {-2500, "-2\u202F500"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(numberToLocaleText(c.value), c.text) << c.value;
    }
}

} // namespace
} // namespace tilva::domain
