/*
 * Checks the text helpers for exported documents: short sale numbers counted in characters,
 * numbers with one decimal, and local times of day.
 */
#include "documents/ExportText.h"

#include <gtest/gtest.h>

namespace tilva::documents {
namespace {

TEST(ExportTextTest, ShortSaleNumberIsTheFirstEightCharacters)
{
    EXPECT_EQ(shortSaleNumber("sale_3f9c2b7e-1d4a-4c8e-9b2f-0a1b2c3d4e5f"), "sale_3f9");
    EXPECT_EQ(shortSaleNumber("abc"), "abc");
    EXPECT_EQ(shortSaleNumber("ééééééééé"), "éééééééé");
}

TEST(ExportTextTest, OneDecimalLikeToFixed)
{
    // Ties go away from zero on the exact binary value: 12.25 gives 12.3, while 1.45 is stored
    // just below the tie and gives 1.4. A negative that rounds to zero keeps its sign; negative
    // zero does not.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {100.0 / 3, "33.3"}, {-50, "-50.0"},   {0, "0.0"},    {12.25, "12.3"},
        {-12.25, "-12.3"},   {0.25, "0.3"},    {0.05, "0.1"}, {1.45, "1.4"},
        {-0.04, "-0.0"},     {99.95, "100.0"}, {-0.0, "0.0"}, {1e6 + 0.75, "1000000.8"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fixedOneDecimal(c.value), c.text) << c.value;
    }
}

TEST(ExportTextTest, TimeOfDayIsLocal)
{
    EXPECT_EQ(formatTimeOfDay(common::fromLocal(2026, 1, 5, 9, 7, 3)), "09:07:03");
    EXPECT_EQ(formatTimeOfDay(common::fromLocal(2026, 1, 5, 23, 59, 59, 999)), "23:59:59");
}

} // namespace
} // namespace tilva::documents
