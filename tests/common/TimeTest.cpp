/*
 * Fixes how instants are written to and read from ISO text, and where a local day begins. Expected
 * values are either absolute milliseconds or instants built with fromLocal, so the tests hold in
 * whatever zone they run.
 */
#include "common/Time.h"

#include <gtest/gtest.h>

using namespace tilva::common;

namespace {

TEST(Iso, WritesUtcWithMillisecondsAndZ)
{
    EXPECT_EQ(toIso(fromMillis(0)), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(toIso(fromMillis(1740821400123)), "2025-03-01T09:30:00.123Z");
    // One millisecond before the epoch must borrow from the second, giving .999 of the previous
    // day.
    EXPECT_EQ(toIso(fromMillis(-1)), "1969-12-31T23:59:59.999Z");
}

TEST(Iso, ReadsWhatItWritesAndCommonForms)
{
    // 10:30 at +01:00 is 09:30 UTC, a fourth fraction digit is cut off, and a date alone means
    // midnight UTC, unlike a date with a time but no zone.
    const struct
    {
        const char *text;
        std::int64_t millis;
    } cases[] = {
        {"2025-03-01T09:30:00.123Z", 1740821400123},
        {"2025-03-01T09:30:00Z", 1740821400000},
        {"2025-03-01T10:30:00.000+01:00", 1740821400000},
        {"2025-03-01T09:30:00.1234Z", 1740821400123},
        {"2025-03-01", 1740787200000},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(toMillis(parseIso(c.text)), c.millis) << c.text;
    }
}

TEST(Iso, TextWithoutZoneIsLocalTime)
{
    EXPECT_EQ(parseIso("2025-03-01 09:30:00"), fromLocal(2025, 3, 1, 9, 30));
    EXPECT_EQ(parseIso("2025-03-01T09:30"), fromLocal(2025, 3, 1, 9, 30));
}

TEST(Iso, RejectsWhatIsNotAnInstant)
{
    for (const char *bad : {"", "hier", "2025-13-01T00:00:00Z", "2025-02-30", "2025-03-01T25:00Z",
                            "2025-03-01T09:30:00.Z", "2025-03-01T09:30:00Zjunk", "1740821400000"}) {
        EXPECT_FALSE(tryParseIso(bad).has_value()) << bad;
        EXPECT_THROW(parseIso(bad), TimeParseError) << bad;
    }
}

TEST(LocalDay, StartsAtLocalMidnight)
{
    const Instant noon = fromLocal(2026, 6, 15, 12, 0);
    const Instant midnight = startOfLocalDay(noon);
    const LocalTime t = toLocal(midnight);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(startOfLocalDay(midnight), midnight);
    // Kinshasa's midnight is 23:00 UTC the day before; Abidjan's is 00:00 UTC.
    const auto offsetMs = toMillis(fromLocal(2026, 6, 15)) - toMillis(parseIso("2026-06-15"));
    // Adding a day keeps the remainder positive: at UTC+1 offsetMs is -3600000, which gives
    // 82800000, or 23:00 UTC.
    EXPECT_EQ(toMillis(midnight) % 86400000, (86400000 + offsetMs) % 86400000);
}

} // namespace
