/*
 * Pins the exact texts of the shared formatting functions: amounts, dates, references and plurals.
 * Amounts are compared after their special spaces are made visible, and dates are built from local
 * time so that the results hold in any zone. Each function is called directly, with no state
 * between tests.
 */
#include "common/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tilva::common;

namespace {

// U+202F written as "⍽" and U+00A0 as "·" so the expectations stay readable.
std::string visible(std::string s)
{
    for (auto [from, to] : {std::pair<std::string, std::string>{"\u202F", "⍽"}, {"\u00A0", "·"}}) {
        // The search resumes at the replaced position. It ends because neither replacement
        // contains the text being searched for.
        for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos)) {
            s.replace(pos, from.size(), to);
        }
    }
    return s;
}

TEST(FormatCurrency, MatchesTheFrenchCfaFormat)
{
    // Amounts round to whole francs, with halves going away from zero: 2.5 gives 3, -0.5 gives -1
    // and 1234567.5 gives 1 234 568. A value that is not a number prints as 0.
    const struct
    {
        double amount;
        const char *expected;
    } cases[] = {
        {12500, "12⍽500·F⍽CFA"},
        {-12500, "-12⍽500·F⍽CFA"},
        {0, "0·F⍽CFA"},
        {0.5, "1·F⍽CFA"},
        {-0.5, "-1·F⍽CFA"},
        {2.5, "3·F⍽CFA"},
        {1234567.5, "1⍽234⍽568·F⍽CFA"},
        {999.4999, "999·F⍽CFA"},
        {1e15, "1⍽000⍽000⍽000⍽000⍽000·F⍽CFA"},
        {999, "999·F⍽CFA"},
        {1000, "1⍽000·F⍽CFA"},
        {std::numeric_limits<double>::quiet_NaN(), "0·F⍽CFA"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(visible(formatCurrency(c.amount)), c.expected) << c.amount;
    }
}

TEST(FormatDate, WritesLocalDayMonthYearAndTime)
{
    const Instant morning = fromLocal(2026, 1, 5, 9, 7, 30);
    EXPECT_EQ(formatDate(morning), "05/01/2026 09:07");
    EXPECT_EQ(formatDateShort(morning), "05/01/2026");
    EXPECT_EQ(formatDate(toIso(morning)), "05/01/2026 09:07");
    EXPECT_EQ(formatDate(fromLocal(2026, 12, 31, 23, 59)), "31/12/2026 23:59");
}

TEST(FormatDate, FollowsTheLocalZoneAcrossMidnight)
{
    // 23:30 UTC is the same day in Abidjan and the next day in Kinshasa.
    const Instant lateUtc = parseIso("2026-03-01T23:30:00.000Z");
    const LocalTime local = toLocal(lateUtc);
    // The expected day follows the machine's zone: at UTC the time is still 23:30 on the 1st, at
    // UTC+1 it is 00:30 on the 2nd.
    const std::string expected = local.day == 1 ? "01/03/2026" : "02/03/2026";
    EXPECT_EQ(formatDateShort("2026-03-01T23:30:00.000Z"), expected);
    EXPECT_EQ(formatDate("pas une date"), "");
}

TEST(FormatReference, CapitalsAndLastTwelve)
{
    EXPECT_EQ(formatReference("sale_1f0e2d3c-aaaa-4bbb-8ccc-123456789abc"),
              "SALE_1F0E2D3C-AAAA-4BBB-8CCC-123456789ABC");
    EXPECT_EQ(formatReference("sale_abcdef0123456789"), "EF0123456789");
    EXPECT_EQ(formatReference("abc"), "ABC");
}

} // namespace

// French takes the singular for 0 and 1 and for any amount under 2.
TEST(PluralFor, SingularBelowTwo)
{
    // The size counts and not the sign: -1 takes the singular and -3 the plural. 1.5 is still
    // under 2.
    const std::pair<double, std::string_view> cases[] = {
        {0, "unité"},  {1, "unité"},   {1.5, "unité"}, {-1, "unité"},
        {2, "unités"}, {12, "unités"}, {-3, "unités"}, {1e6, "unités"},
    };
    for (const auto &[count, word] : cases)
        EXPECT_EQ(pluralFor(count, "unité", "unités"), word) << count;
}
